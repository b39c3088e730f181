#include "processor/SequencerTestSupport.h"

#include "engine/framework/EngineRandom.h"
#include "engine/voice/SimpleVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace
{
using ulka::test::SequencerRig;

// Step n (1-8) plays note 60 + n, so a recorded note names its step.
const std::array<int, 8> numberedSteps { 61, 62, 63, 64, 65, 66, 67, 68 };

// At rate 15 ("1/32") a step is an eighth of a quarter note: 2048 samples.
constexpr float rate32nd = 15.0f;
constexpr long samplesPer32nd = 2048;
// At rate 12 ("1/8"): 8192 samples.
constexpr float rate8th = 12.0f;

std::vector<int> stepsOf (const std::vector<SequencerRig::NoteOn>& ons, size_t count)
{
    std::vector<int> steps;
    for (size_t i = 0; i < ons.size() && i < count; ++i)
        steps.push_back (ons[i].note - 60);
    return steps;
}

std::string describe (const std::vector<int>& values)
{
    std::string text;
    for (int v : values)
        text += std::to_string (v) + " ";
    return text;
}

int drainEvents (UlkaAudioProcessor& p, int kind)
{
    int count = 0, event = 0;
    while (p.seqEventQueue.getNumReady() > 0 && p.seqEventQueue.pop (event))
        count += event == kind ? 1 : 0;
    return count;
}
}

//==============================================================================
// Which steps each play mode plays, on module 8 with the clock running free.
TEST (SequencerClock, PlayModesWalkThePatternInTheirOrder)
{
    struct Case
    {
        const char* what;
        int mode, start, length, octaves;
        std::vector<int> expected; // steps 1-8, or notes when octaves > 1
    };

    const std::vector<Case> cases {
        { "->", 0, 1, 8, 1, { 1, 2, 3, 4, 5, 6, 7, 8, 1, 2 } },
        { "-> from step 8 wraps", 0, 8, 8, 1, { 8, 1, 2, 3, 4, 5, 6, 7, 8 } },
        { "<- from step 3 over 4", 1, 3, 4, 1, { 6, 5, 4, 3, 6, 5 } },
        { "-><- over 4: end steps twice", 2, 1, 4, 1, { 1, 2, 3, 4, 4, 3, 2, 1, 1, 2 } },
        { "chord on module 8 plays single steps", 4, 1, 3, 1, { 1, 2, 3, 1, 2 } },
        { "length 1, ->", 0, 5, 1, 1, { 5, 5, 5 } },
        { "length 1, <-", 1, 5, 1, 1, { 5, 5, 5 } },
        { "length 1, -><-", 2, 5, 1, 1, { 5, 5, 5 } },
        { "length 1, random", 3, 5, 1, 1, { 5, 5, 5 } },
        { "length 1, chord", 4, 5, 1, 1, { 5, 5, 5 } },
        // Notes, not steps: one pattern per octave, then back to +0.
        { "-> with 3 octaves", 0, 1, 2, 3, { 61, 62, 73, 74, 85, 86, 61, 62 } },
        { "chord on module 8 keeps its octave", 4, 1, 2, 3, { 61, 62, 61, 62 } },
    };

    for (const auto& c : cases)
    {
        SequencerRig rig;
        rig.setPattern (numberedSteps);
        rig.set ({
            { "SequencerRate", rate32nd },
            { "SequencerMode", static_cast<float> (c.mode) },
            { "SequencerStart", static_cast<float> (c.start) },
            { "SequencerSteps", static_cast<float> (c.length) },
            { "SequencerOctaves", static_cast<float> (c.octaves) },
        });
        rig.start();

        const auto ons = rig.run (static_cast<long> (c.expected.size() + 1) * samplesPer32nd);
        for (const auto& on : ons)
            EXPECT_EQ (on.module, 8) << c.what;

        auto got = c.octaves > 1 ? SequencerRig::notesOf (ons) : stepsOf (ons, ons.size());
        got.resize (std::min (got.size(), c.expected.size()));
        EXPECT_EQ (got, c.expected) << c.what << ": got " << describe (got);
    }
}

TEST (SequencerClock, RandomModeStaysInsideThePatternAndMayRepeat)
{
    kestrow::EngineRandom::reseed (1234);

    SequencerRig rig;
    rig.setPattern (numberedSteps);
    rig.set ({
        { "SequencerRate", rate32nd },
        { "SequencerMode", 3.0f },
        { "SequencerStart", 7.0f },
    });
    rig.set ("SequencerSteps", 4.0f); // steps 7, 8, 1, 2
    rig.start();

    const auto steps = stepsOf (rig.run (60 * samplesPer32nd), 60);
    ASSERT_GE (steps.size(), 55u);

    const std::set<int> allowed { 7, 8, 1, 2 };
    std::set<int> seen;
    bool repeated = false;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        EXPECT_TRUE (allowed.count (steps[i]) == 1) << "step " << steps[i];
        seen.insert (steps[i]);
        repeated = repeated || (i > 0 && steps[i] == steps[i - 1]);
    }
    EXPECT_EQ (seen.size(), 4u);
    EXPECT_TRUE (repeated);
}

//==============================================================================
TEST (SequencerClock, StepsAndGatesFallOnTheirSamples)
{
    SequencerRig rig;
    rig.setPattern (numberedSteps);
    rig.set ("SequencerRate", rate32nd);
    rig.start();

    const auto ons = rig.run (5 * samplesPer32nd);
    ASSERT_GE (ons.size(), 4u);

    // From a phase of 0 the first step starts when a whole step has passed,
    // the others one step apart; each gate of one half ends half a step in.
    EXPECT_EQ (ons[0].sample, samplesPer32nd - 1);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ (ons[i].sample - ons[i - 1].sample, samplesPer32nd) << i;

    ASSERT_GE (rig.offs.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (rig.offs[i].sample - ons[i].sample, samplesPer32nd / 2) << i;
        EXPECT_EQ (rig.offs[i].note, ons[i].note);
    }
}

TEST (SequencerClock, SwingLengthensAndShortensAlternateSteps)
{
    SequencerRig rig;
    rig.setPattern (numberedSteps);
    rig.set ("SequencerRate", rate32nd);
    rig.set ("Sequencer2Swing", 0.0f); // odd steps 0.1, even steps 1.9
    rig.start();

    const auto ons = rig.run (6 * samplesPer32nd);
    ASSERT_GE (ons.size(), 5u);

    // 0.1 and 1.9 steps of 2048 samples, each rounded up to the sample in
    // which the phase reaches it.
    for (size_t i = 1; i < 5; ++i)
    {
        const bool afterOddStep = ons[i - 1].note % 2 == 1;
        EXPECT_EQ (ons[i].sample - ons[i - 1].sample, afterOddStep ? 205 : 3892) << "after step " << ons[i - 1].note - 60;
    }
}

TEST (SequencerClock, FullGateHandsOverInOneSampleAndZeroGateLastsOne)
{
    {
        // Every step the same note at gate 1: the note-off of a step comes
        // before the next note-on, so module 8 never falls silent.
        SequencerRig rig;
        rig.set ("SequencerRate", rate32nd);
        for (int step = 1; step <= 8; ++step)
            rig.set ("Sequencer" + juce::String (step) + "Gate", 1.0f);
        rig.settle();
        for (int i = 0; i < 60; ++i)
            rig.settle(); // let the gates' ramps land
        rig.start();

        const auto ons = rig.run (5 * samplesPer32nd);
        EXPECT_EQ (ons.size(), 1u);
        EXPECT_TRUE (rig.offs.empty());
        EXPECT_EQ (rig.p().voices[7]->note, 60);
    }
    {
        SequencerRig rig;
        rig.set ("SequencerRate", rate32nd);
        for (int step = 1; step <= 8; ++step)
            rig.set ("Sequencer" + juce::String (step) + "Gate", 0.0f);
        for (int i = 0; i < 60; ++i)
            rig.settle();
        rig.start();

        const auto ons = rig.run (3 * samplesPer32nd + 1);
        ASSERT_EQ (ons.size(), 3u);
        ASSERT_EQ (rig.offs.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ (rig.offs[i].sample, ons[i].sample + 1);
    }
}

TEST (SequencerClock, RestsAndMissingKeysStaySilentWhileTheStepLightMoves)
{
    struct Case { const char* what; bool throughAllocator; int hold; std::vector<int> expectedSteps; };

    for (const auto& c : { Case { "step 2 is a rest", false, 0, { 1, 3, 4 } },
                           Case { "hold 2 without a key", true, 2, {} } })
    {
        SequencerRig rig;
        auto& p = rig.p();
        p.editorOpen.store (true);
        rig.setPattern (numberedSteps);
        rig.set ({
            { "SequencerRate", rate32nd },
            { "Sequencer2Velo", 0.0f },
            { "SequencerOutput", c.throughAllocator ? 1.0f : 0.0f },
            { "SequencerHold", static_cast<float> (c.hold) },
        });
        drainEvents (p, 8);
        rig.start();

        const auto ons = rig.run (4 * samplesPer32nd);
        EXPECT_EQ (stepsOf (ons, 3), c.expectedSteps) << c.what;
        EXPECT_EQ (drainEvents (p, 8), 4) << c.what << ": each advance lights its step";
        EXPECT_EQ (p.seqCurrentStep.load(), 3) << c.what;
    }
}

TEST (SequencerClock, NotesPushedOutOfRangeAreSkipped)
{
    {
        // Two octaves over 120 and 60: 132 does not exist and is not sent.
        SequencerRig rig;
        rig.setPattern ({ 120, 60, 60, 60, 60, 60, 60, 60 });
        rig.set ({
            { "SequencerRate", rate32nd },
            { "SequencerSteps", 2.0f },
            { "SequencerOctaves", 2.0f },
        });
        rig.start();

        const auto notes = SequencerRig::notesOf (rig.run (7 * samplesPer32nd));
        EXPECT_EQ (notes, (std::vector<int> { 120, 60, 72, 120, 60 }));
    }
    {
        // Transposed far down through the allocator, in chord mode: the notes
        // below 0 are dropped, never read as "every note", and the chord's
        // playable notes still sound.
        SequencerRig rig;
        rig.setPattern ({ 100, 30, 110, 60, 60, 60, 60, 60 });
        rig.set ({
            { "SequencerRate", rate32nd },
            { "SequencerOutput", 1.0f },
            { "SequencerHold", 1.0f },
            { "SequencerMode", 4.0f },
            { "SequencerSteps", 3.0f },
            { "SequencerOn", 1.0f },
        });
        rig.key (true, 20); // transpose by 20 - 100 = -80
        const auto ons = rig.run (samplesPer32nd); // one chord

        std::multiset<int> notes;
        for (const auto& on : ons)
            notes.insert (on.note);
        EXPECT_EQ (notes, (std::multiset<int> { 20, 30 })) << "30 - 80 is skipped";
        EXPECT_EQ (rig.p().seqPlayingNotes[1], -1);
    }
}

TEST (SequencerClock, ChordThroughTheAllocatorRaisesTheOctaveAfterEachChord)
{
    SequencerRig rig;
    rig.setPattern ({ 60, 64, 67, 70, 70, 70, 70, 70 });
    rig.set ({
        { "SequencerRate", rate32nd },
        { "SequencerOutput", 1.0f },
        { "SequencerMode", 4.0f },
        { "SequencerSteps", 3.0f },
        { "SequencerOctaves", 2.0f },
    });
    rig.start();

    const auto ons = rig.run (3 * samplesPer32nd);
    ASSERT_EQ (ons.size(), 9u);

    const std::vector<std::multiset<int>> chords { { 60, 64, 67 }, { 72, 76, 79 }, { 60, 64, 67 } };
    for (size_t c = 0; c < 3; ++c)
    {
        std::multiset<int> notes;
        for (size_t i = 0; i < 3; ++i)
        {
            notes.insert (ons[c * 3 + i].note);
            EXPECT_EQ (ons[c * 3 + i].sample, ons[c * 3].sample) << "one chord starts in one sample";
        }
        EXPECT_EQ (notes, chords[c]) << "chord " << c + 1;
    }
}

TEST (SequencerClock, ContinuousCyclingSendsEachStepToItsModule)
{
    SequencerRig rig;
    rig.setPattern (numberedSteps);
    rig.set ({
        { "SequencerRate", rate32nd },
        { "SequencerOutput", 1.0f },
        { "KeyboardPolyCycle", 1.0f },
        { "SequencerStartTavo", 3.0f },
    });
    rig.start();

    const auto ons = rig.run (9 * samplesPer32nd);
    ASSERT_GE (ons.size(), 8u);

    std::vector<int> modules;
    for (size_t i = 0; i < 8; ++i)
        modules.push_back (ons[i].module);
    EXPECT_EQ (modules, (std::vector<int> { 3, 4, 5, 6, 7, 8, 1, 2 }));
}

TEST (SequencerClock, ShorterLengthWhilePlayingStartsThePatternAgain)
{
    SequencerRig rig;
    rig.setPattern (numberedSteps);
    rig.set ("SequencerRate", rate32nd);
    rig.start();

    auto ons = rig.run (6 * samplesPer32nd); // steps 1-6 started
    ASSERT_EQ (stepsOf (ons, 6).back(), 6);

    rig.set ("SequencerSteps", 4.0f);
    EXPECT_EQ (rig.p().voices[7]->note, -1) << "all notes released at once";
    ons = rig.run (3 * samplesPer32nd);
    EXPECT_EQ (stepsOf (ons, 3), (std::vector<int> { 1, 2, 3 }));
}

// The clock draws a random value every sample, running or not; a still clock
// takes its draws at once, and must take exactly as many, so that whatever
// draws next (a module's reset, a glide length) gets the value it always had.
TEST (SequencerClock, AStillClockTakesOneDrawPerSample)
{
    auto p = ulka::test::makeProcessor();
    ulka::test::prepare (*p, 48000.0, 512);
    ulka::test::renderBlocks (*p, 2, 512); // whatever the set-up queued has landed

    for (const int blockSize : { 1, 2, 64, 256, 300, 512 })
    {
        kestrow::EngineRandom::reseed (555);
        for (int i = 0; i < blockSize; ++i)
            kestrow::EngineRandom::nextInt();
        const auto expected = kestrow::EngineRandom::nextInt();

        kestrow::EngineRandom::reseed (555);
        ulka::test::renderBlocks (*p, 1, blockSize);
        EXPECT_EQ (kestrow::EngineRandom::nextInt(), expected) << "block of " << blockSize;
    }
}

//==============================================================================
// With "SEQ Sync" the clock follows the host's position.
TEST (SequencerHostSync, TheFirstStepStartsInTheFirstSampleOfPlay)
{
    SequencerRig rig;
    rig.attachPlayHead();
    rig.setPattern (numberedSteps);
    rig.set ({
        { "SequencerRate", rate32nd },
        { "SequencerDawSync", 1.0f },
        { "SequencerOn", 1.0f },
    });

    EXPECT_TRUE (rig.run (3 * samplesPer32nd).empty()) << "the host is stopped: the clock waits";

    rig.playHead->playing = true;
    rig.clock = 0;
    const auto ons = rig.run (3 * samplesPer32nd);
    ASSERT_GE (ons.size(), 3u);
    EXPECT_EQ (ons[0].sample, 0);
    EXPECT_EQ (ons[0].note, 61);

    // Later steps follow the host's step boundaries. The clock's phase is set
    // from the host position at each block start and advanced within the
    // sample, so a boundary inside a block may fall one sample early.
    EXPECT_NEAR (static_cast<double> (ons[1].sample), static_cast<double> (samplesPer32nd), 1.0);
    EXPECT_NEAR (static_cast<double> (ons[2].sample), static_cast<double> (2 * samplesPer32nd), 1.0);
    EXPECT_EQ (ons[1].note, 62);
    EXPECT_EQ (ons[2].note, 63);
}

TEST (SequencerHostSync, StartingMidPatternContinuesInsideTheRightStep)
{
    // At rate "1/8" a step is half a quarter note (8192 samples); the host
    // starts at 1.25 quarter notes, 2.5 unswung steps in.
    struct Case { const char* what; float swing; int mode; int length; double position; int firstStep; long firstSample; };

    for (const auto& c : {
             // Inside step 3; step 4 begins at 3 steps, half a step on.
             Case { "unswung", 0.5f, 0, 8, 1.25, 4, 4096 },
             // Steps 0.1, 1.9, 0.1, 1.9: 2.5 lies in step 4, which ends at 4.0.
             Case { "swing 0", 0.0f, 0, 8, 1.25, 5, 12288 },
             // Second pass of four steps runs backward: 2.25 quarter notes is
             // half a step into step 4 going down; step 3 follows.
             Case { "-><- second pass", 0.5f, 2, 4, 2.25, 3, 4096 },
         })
    {
        SequencerRig rig;
        rig.attachPlayHead();
        rig.setPattern (numberedSteps);
        rig.set ({
            { "SequencerRate", rate8th },
            { "Sequencer2Swing", c.swing },
            { "SequencerMode", static_cast<float> (c.mode) },
            { "SequencerSteps", static_cast<float> (c.length) },
            { "SequencerDawSync", 1.0f },
            { "SequencerOn", 1.0f },
        });

        rig.playHead->ppq = c.position;
        rig.playHead->playing = true;
        rig.clock = 0;
        const auto ons = rig.run (c.firstSample + 100);

        ASSERT_FALSE (ons.empty()) << c.what;
        EXPECT_EQ (ons[0].note - 60, c.firstStep) << c.what << ": the step holding the position is not restarted";
        EXPECT_NEAR (static_cast<double> (ons[0].sample), static_cast<double> (c.firstSample), 1.0) << c.what;
    }
}

TEST (SequencerHostSync, HostStopHaltsTheClockReleasesNotesAndTellsTheEditorOnce)
{
    SequencerRig rig;
    auto& p = rig.p();
    rig.attachPlayHead();
    rig.setPattern (numberedSteps);
    rig.set ({
        { "SequencerRate", rate32nd },
        { "SequencerDawSync", 1.0f },
        { "SequencerOn", 1.0f },
    });
    // Tail-off off: the sequencer's own notes are released anyway.
    p.userSettings->setProperty ("allowTailOffOnTransportStop", false, nullptr);
    ASSERT_FALSE (p.tailOffOnTransportStop.load());

    rig.playHead->playing = true;
    rig.run (samplesPer32nd / 4); // step 1 sounds
    ASSERT_EQ (p.voices[7]->note, 61);

    p.editorOpen.store (true);
    drainEvents (p, 9);
    rig.playHead->playing = false;
    const auto ons = rig.run (3 * samplesPer32nd);

    EXPECT_TRUE (ons.empty()) << "no step while the host is stopped";
    EXPECT_EQ (p.voices[7]->note, -1) << "released on the stop, tail-off or not";
    EXPECT_EQ (drainEvents (p, 9), 1);
}

TEST (SequencerHostSync, FreeRunningClockRestartsOnTransportChangesAndWaitsOutPreRoll)
{
    SequencerRig rig;
    rig.attachPlayHead();
    rig.setPattern (numberedSteps);
    rig.set ("SequencerRate", rate32nd);
    rig.start();

    // Free running: the stopped host does not hold it.
    auto ons = rig.run (3 * samplesPer32nd);
    ASSERT_EQ (stepsOf (ons, 3), (std::vector<int> { 1, 2, 3 }));

    // The host starts in a pre-roll a quarter note before 0: the pattern
    // starts again from step 1, but only once the position reaches 0.
    rig.playHead->ppq = -0.25;
    rig.playHead->playing = true;
    rig.clock = 0;
    ons = rig.run (2 * SequencerRig::samplesPerBeat);
    ASSERT_FALSE (ons.empty());
    EXPECT_GE (ons[0].sample, SequencerRig::samplesPerBeat / 4) << "nothing during the pre-roll";
    EXPECT_EQ (ons[0].note, 61);
}

TEST (SequencerHostSync, TransportEdgesPlaceTheCycleAtTheStartModuleEvenWhenOff)
{
    SequencerRig rig;
    auto& p = rig.p();
    rig.attachPlayHead();
    rig.set ({ { "SequencerOutput", 1.0f }, { "SequencerStartTavo", 4.0f } });
    ASSERT_EQ (p.seqOn.load(), 0);

    for (const bool playing : { true, false })
    {
        p.voiceAllocator->lowerCycleIndex = 0;
        rig.playHead->playing = playing;
        rig.run (1);
        EXPECT_EQ (p.voiceAllocator->lowerCycleIndex, 3) << (playing ? "start" : "stop");
    }

    // With module 8 as the output the allocator's cycle is the keyboard's.
    rig.set ("SequencerOutput", 0.0f);
    p.voiceAllocator->lowerCycleIndex = 0;
    rig.playHead->playing = true;
    rig.run (1);
    EXPECT_EQ (p.voiceAllocator->lowerCycleIndex, 0);
}
