#include "processor/SequencerTestSupport.h"

#include "engine/framework/EngineRandom.h"
#include "engine/voice/SimpleVoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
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

// Real hosts' block sizes: powers of two, an odd size, and a mixture that
// puts block starts anywhere.
const std::vector<std::vector<int>> blockSizeCases { { 1 }, { 64 }, { 512 }, { 333 }, { 1, 7, 512, 64, 100, 31 } };

std::string describeSizes (const std::vector<int>& sizes)
{
    return "blocks of " + describe (sizes);
}

using NoteEvent = SequencerRig::NoteEvent;

std::vector<int> notesOfEvents (const std::vector<NoteEvent>& events)
{
    std::vector<int> notes;
    for (const auto& e : events)
        notes.push_back (e.note);
    return notes;
}

// Samples from a step's start until the phase, growing by 1/2048 per
// sample, reaches fraction (a step of "1/32" at 32768 Hz is 2048 samples).
long samplesUntil (float fraction)
{
    return static_cast<long> (std::ceil (static_cast<double> (fraction) * 2048.0));
}

int drainEvents (UlkaAudioProcessor& p, int kind)
{
    int count = 0, event = 0;
    while (p.getSequencerEvents().getNumReady() > 0 && p.getSequencerEvents().pop (event))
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

    for (const auto& sizes : blockSizeCases)
    {
        for (const auto& c : cases)
        {
            SequencerRig rig;
            rig.blockSizes = sizes;
            rig.setPattern (numberedSteps);
            rig.set ({
                { "SequencerRate", rate32nd },
                { "SequencerMode", static_cast<float> (c.mode) },
                { "SequencerStart", static_cast<float> (c.start) },
                { "SequencerSteps", static_cast<float> (c.length) },
                { "SequencerOctaves", static_cast<float> (c.octaves) },
            });
            rig.start();

            rig.run (static_cast<long> (c.expected.size() + 1) * samplesPer32nd);
            const auto ons = rig.eventsOf (true);
            for (const auto& on : ons)
                EXPECT_TRUE (on.toModule8) << c.what;

            auto got = notesOfEvents (ons);
            if (c.octaves == 1)
                for (auto& note : got)
                    note -= 60;
            got.resize (std::min (got.size(), c.expected.size()));
            EXPECT_EQ (got, c.expected) << c.what << ", " << describeSizes (sizes) << ": got " << describe (got);
        }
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
    // From a phase of 0 the first step starts when a whole step has passed
    // (in the 2048th sample), the others one step apart, each with the
    // default velocity 64; each gate of one half ends half a step in. The
    // same whatever the block sizes.
    std::vector<NoteEvent> expected;
    for (int i = 0; i < 4; ++i)
    {
        const long start = samplesPer32nd - 1 + i * samplesPer32nd;
        expected.push_back ({ start, true, 61 + i, 64, true });
        expected.push_back ({ start + samplesPer32nd / 2, false, 61 + i, 0, true });
    }

    for (const auto& sizes : blockSizeCases)
    {
        SequencerRig rig;
        rig.blockSizes = sizes;
        rig.setPattern (numberedSteps);
        rig.set ("SequencerRate", rate32nd);
        rig.start();

        rig.run (5 * samplesPer32nd - 1);
        EXPECT_EQ (rig.events, expected) << describeSizes (sizes);
    }
}

// Each step's gate, velocity and length are those of the step played, in
// every direction; swing 0 makes odd steps 0.1 and even steps 1.9 long.
TEST (SequencerClock, StepSettingsFollowTheStepPlayedInEveryDirection)
{
    const std::array<float, 4> gates { 0.25f, 0.5f, 0.75f, 1.0f };
    const std::array<int, 4> velocities { 10, 20, 30, 40 };
    const auto lengthOf = [] (int step) { return step % 2 == 1 ? 0.1f : 2.0f - 0.1f; };

    struct Case { const char* what; int mode; std::vector<int> steps; };

    for (const auto& c : { Case { "->", 0, { 1, 2, 3, 4, 1, 2 } },
                           Case { "<-", 1, { 4, 3, 2, 1, 4, 3 } },
                           Case { "-><-", 2, { 1, 2, 3, 4, 4, 3, 2, 1 } } })
    {
        for (const auto& sizes : { std::vector<int> { 1 }, std::vector<int> { 333 }, std::vector<int> { 64, 7, 512 } })
        {
            SequencerRig rig;
            rig.blockSizes = sizes;
            rig.setPattern (numberedSteps);
            rig.set ({
                { "SequencerRate", rate32nd },
                { "SequencerSteps", 4.0f },
                { "SequencerMode", static_cast<float> (c.mode) },
                { "Sequencer2Swing", 0.0f },
            });
            for (int step = 1; step <= 4; ++step)
                rig.set ({ { ("Sequencer" + juce::String (step) + "Gate").toRawUTF8(), gates[static_cast<size_t> (step - 1)] },
                           { ("Sequencer" + juce::String (step) + "Velo").toRawUTF8(), static_cast<float> (velocities[static_cast<size_t> (step - 1)]) } });
            for (int i = 0; i < 60; ++i)
                rig.settle(); // let the gates' ramps land
            rig.start();

            rig.run (20 * samplesPer32nd);

            // Expected from the step list alone: each next step starts when
            // the phase reaches the played step's length, its note ends when
            // the phase reaches gate x length.
            std::vector<NoteEvent> expected;
            long start = samplesPer32nd - 1; // the first step follows a whole unswung step
            for (const int step : c.steps)
            {
                const auto index = static_cast<size_t> (step - 1);
                expected.push_back ({ start, true, 60 + step, velocities[index], true });
                expected.push_back ({ start + samplesUntil (gates[index] * lengthOf (step)), false, 60 + step, 0, true });
                start += samplesUntil (lengthOf (step));
            }

            // A gate of 1 ends in the sample the next step starts, before it.
            std::vector<NoteEvent> got (rig.events.begin(), rig.events.begin() + static_cast<long> (std::min (rig.events.size(), expected.size())));
            std::stable_sort (got.begin(), got.end(), [] (const NoteEvent& a, const NoteEvent& b) { return a.sample < b.sample; });
            std::stable_sort (expected.begin(), expected.end(), [] (const NoteEvent& a, const NoteEvent& b) { return a.sample < b.sample; });
            ASSERT_EQ (got.size(), expected.size()) << c.what;
            for (size_t i = 0; i < expected.size(); ++i)
                EXPECT_EQ (got[i], expected[i]) << c.what << ", " << describeSizes (sizes) << ", event " << i << ": note "
                                                << got[i].note << (got[i].on ? " on" : " off") << " at " << got[i].sample
                                                << ", expected note " << expected[i].note << " at " << expected[i].sample;
        }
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
        EXPECT_EQ (rig.p().getVoices()[7]->note, 60);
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
        p.setEditorOpen (true);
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
        EXPECT_EQ (p.getSequencer().seqCurrentStep.load(), 3) << c.what;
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
        EXPECT_EQ (rig.p().getSequencer().seqPlayingNotes[1], -1);
    }
}

// Chords through the allocator: each starts in one sample and ends at its
// gate, and the octave rises after each chord. One whose current step's note
// lies out of range ends like any other: nothing hangs, and the next chord
// does not stack on it.
TEST (SequencerClock, ChordsEndAtTheirGateAndRiseAnOctaveEach)
{
    struct Case { const char* what; std::array<int, 8> pattern; std::vector<std::multiset<int>> chords; };

    const Case cases[] {
        { "in range", { 60, 64, 67, 70, 70, 70, 70, 70 }, { { 60, 64, 67 }, { 72, 76, 79 }, { 60, 64, 67 }, { 72, 76, 79 } } },
        // 120 + 12 does not exist: the second chord has two notes.
        { "step 1 an octave out of range", { 120, 60, 64, 70, 70, 70, 70, 70 }, { { 120, 60, 64 }, { 72, 76 }, { 120, 60, 64 }, { 72, 76 } } },
    };

    for (const auto& c : cases)
    {
        for (const auto& sizes : blockSizeCases)
        {
            const auto where = std::string (c.what) + ", " + describeSizes (sizes);
            SequencerRig rig;
            rig.blockSizes = sizes;
            rig.setPattern (c.pattern);
            rig.set ({
                { "SequencerRate", rate32nd },
                { "SequencerOutput", 1.0f },
                { "SequencerMode", 4.0f },
                { "SequencerSteps", 3.0f },
                { "SequencerOctaves", 2.0f },
            });
            rig.start();
            rig.run (4 * samplesPer32nd + samplesPer32nd / 2);

            // Replay the record: the notes started in one sample make one
            // chord; an off of -1 releases everything.
            std::multiset<int> sounding;
            std::vector<std::multiset<int>> chords;
            long chordSample = -1;
            for (const auto& e : rig.events)
            {
                EXPECT_FALSE (e.toModule8) << where;
                if (e.on)
                {
                    if (e.sample != chordSample)
                    {
                        EXPECT_TRUE (sounding.empty()) << where << ": a chord still sounds when the next starts at " << e.sample;
                        chords.emplace_back();
                        chordSample = e.sample;
                    }
                    chords.back().insert (e.note);
                    sounding.insert (e.note);
                }
                else if (e.note < 0)
                {
                    sounding.clear();
                }
                else if (sounding.count (e.note) > 0)
                {
                    sounding.erase (sounding.find (e.note));
                }
            }

            EXPECT_EQ (chords, c.chords) << where;
            EXPECT_TRUE (sounding.empty()) << where << ": the last chord's gate has ended";
            for (const auto* module : rig.p().getVoices())
                EXPECT_EQ (module->note, -1) << where;
        }
    }
}

TEST (SequencerClock, ContinuousCyclingSendsEachStepToItsModule)
{
    // The module follows the step played, counted from "SEQ Start TAVO".
    struct Case { float startStep, startModule; std::vector<int> modules; };

    for (const auto& c : { Case { 1.0f, 3.0f, { 3, 4, 5, 6, 7, 8, 1, 2 } },
                           Case { 3.0f, 1.0f, { 3, 4, 5, 6, 7, 8, 1, 2 } },
                           Case { 3.0f, 3.0f, { 5, 6, 7, 8, 1, 2, 3, 4 } },
                           Case { 6.0f, 5.0f, { 2, 3, 4, 5, 6, 7, 8, 1 } } })
    {
        SequencerRig rig;
        rig.setPattern (numberedSteps);
        rig.set ({
            { "SequencerRate", rate32nd },
            { "SequencerOutput", 1.0f },
            { "KeyboardPolyCycle", 1.0f },
            { "SequencerStart", c.startStep },
            { "SequencerStartTavo", c.startModule },
        });
        rig.start();

        const auto ons = rig.run (9 * samplesPer32nd);
        ASSERT_GE (ons.size(), 8u);

        std::vector<int> modules;
        for (size_t i = 0; i < 8; ++i)
            modules.push_back (ons[i].module);
        EXPECT_EQ (modules, c.modules) << "start step " << c.startStep << ", start module " << c.startModule;
    }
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
    EXPECT_EQ (rig.p().getVoices()[7]->note, -1) << "all notes released at once";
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
namespace
{
using Edits = std::initializer_list<std::pair<const char*, float>>;

// The numbered pattern at the rate given, with more settings, then "SEQ Sync"
// and "SEQ On"; the host stopped at 0.
void followHost (SequencerRig& rig, const std::vector<int>& blockSizes, float rate, Edits more = {})
{
    rig.blockSizes = blockSizes;
    rig.attachPlayHead();
    rig.setPattern (numberedSteps);
    rig.set ("SequencerRate", rate);
    if (more.size() > 0)
        rig.set (more);
    rig.set ({ { "SequencerDawSync", 1.0f }, { "SequencerOn", 1.0f } });
}

// The host starts playing at position; the rig's time counts from there.
void playFrom (SequencerRig& rig, double position)
{
    rig.playHead->ppq = position;
    rig.playHead->playing = true;
    rig.clock = 0;
}
}

// Step 1 starts in the sample in which the host reaches the start: at once
// from 0, and after a pre-roll exactly when the position reaches 0, wherever
// blocks begin (not at the next block, and not skipped because the block
// that crossed 0 was held). Later steps fall on their boundaries.
TEST (SequencerHostSync, StepOneStartsWhenTheHostReachesTheStart)
{
    struct Case { const char* what; double position; long firstSample; };

    for (const auto& c : { Case { "from 0", 0.0, 0 }, Case { "a sixteenth of pre-roll", -0.25, 4096 } })
    {
        for (const auto& sizes : blockSizeCases)
        {
            SequencerRig rig;
            followHost (rig, sizes, rate32nd);

            rig.run (3 * samplesPer32nd);
            EXPECT_TRUE (rig.events.empty()) << "the host is stopped: the clock waits";

            playFrom (rig, c.position);
            rig.run (c.firstSample + 2 * samplesPer32nd + 1);
            const auto ons = rig.eventsOf (true);
            ASSERT_EQ (ons.size(), 3u) << c.what << ", " << describeSizes (sizes);
            for (size_t i = 0; i < 3; ++i)
            {
                EXPECT_EQ (ons[i].sample, c.firstSample + static_cast<long> (i) * samplesPer32nd) << c.what << ", " << describeSizes (sizes);
                EXPECT_EQ (ons[i].note, 61 + static_cast<int> (i)) << c.what << ", " << describeSizes (sizes);
            }
        }
    }
}

// At 48 kHz and 120 bpm a "1/16" step is 6000 samples: step boundaries fall
// inside blocks and, with 480- or 1000-sample blocks, on block starts. Each
// step starts exactly once, on its grid sample, and ends half a step later.
TEST (SequencerHostSync, EveryStepStartsOnceOnItsGridSample)
{
    constexpr float rate16th = 14.0f;
    constexpr long samplesPerStep = 6000;
    constexpr int steps = 160;

    for (const auto& sizes : { std::vector<int> { 480 }, std::vector<int> { 1000 }, std::vector<int> { 512 },
                               std::vector<int> { 333 }, std::vector<int> { 64, 1000, 7, 480 } })
    {
        SequencerRig rig (48000.0);
        followHost (rig, sizes, rate16th);
        playFrom (rig, 0.0);
        rig.run (steps * samplesPerStep - 1);

        std::vector<NoteEvent> expected;
        for (int i = 0; i < steps; ++i)
        {
            const long start = i * samplesPerStep;
            expected.push_back ({ start, true, 61 + i % 8, 64, true });
            expected.push_back ({ start + samplesPerStep / 2, false, 61 + i % 8, 0, true });
        }

        ASSERT_EQ (rig.events.size(), expected.size()) << describeSizes (sizes);
        int wrong = 0;
        for (size_t i = 0; i < expected.size() && wrong < 5; ++i)
            if (! (rig.events[i] == expected[i]))
                ADD_FAILURE() << describeSizes (sizes) << ", event " << i << ": note " << rig.events[i].note
                              << (rig.events[i].on ? " on" : " off") << " at " << rig.events[i].sample << ", expected at "
                              << expected[i].sample << " (" << ++wrong << ")";
    }
}

// Rates and tempi whose step boundaries mostly fall between two samples.
// Each step starts once, in the first sample at or after its boundary, and
// its gate ends in the first sample at or after the gate's end, whatever the
// block sizes: also when a boundary falls less than a sample before a
// block's first sample, which the block before never reached. The gates are
// ones that a rounding to a fraction of a step would move. The grid is
// worked out here from the rate, the tempo and the host's start alone.
TEST (SequencerHostSync, EveryStepStartsInTheFirstSampleAtOrAfterItsBoundary)
{
    constexpr float rate16th = 14.0f;             // a quarter of a quarter note
    const std::array<float, 8> gates { 0.3f, 0.62f, 0.97f, 0.5f, 0.97f, 0.3f, 0.62f, 0.5f };
    struct Grid { double sampleRate, bpm, start; };

    for (const auto& grid : { Grid { 44100.0, 120.0, 0.0 }, Grid { 48000.0, 97.3, 0.0 }, Grid { 96000.0, 133.0, -0.1 } })
    {
        const double samplesPerQuarter = grid.sampleRate * 60.0 / grid.bpm;
        const double samplesPerStep = samplesPerQuarter / 4.0;
        const double firstBoundary = -grid.start * samplesPerQuarter;

        for (const auto& sizes : { std::vector<int> { 1 }, std::vector<int> { 2 }, std::vector<int> { 64 },
                                   std::vector<int> { 333 }, std::vector<int> { 512 },
                                   std::vector<int> { 1, 7, 512, 64, 100, 31 } })
        {
            const auto what = std::to_string (grid.sampleRate) + " Hz, " + std::to_string (grid.bpm) + " bpm, "
                              + describeSizes (sizes);
            const int steps = sizes.size() == 1 && sizes[0] <= 2 ? 24 : 96;

            SequencerRig rig (grid.sampleRate);
            rig.blockSizes = sizes;
            rig.attachPlayHead();
            rig.playHead->bpm = grid.bpm;
            rig.setPattern (numberedSteps);
            for (size_t step = 0; step < gates.size(); ++step)
                ulka::test::setHostValue (rig.p(), "Sequencer" + juce::String (step + 1) + "Gate", gates[step]);
            for (int i = 0; i < 60; ++i)
                rig.settle(); // let the gates' ramps land
            for (size_t step = 0; step < gates.size(); ++step)
                ASSERT_NEAR (rig.p().getSequencer().seqGates[step], gates[step], 1.0e-6f) << "step " << step + 1;
            rig.set ({ { "SequencerRate", rate16th }, { "SequencerDawSync", 1.0f }, { "SequencerOn", 1.0f } });

            playFrom (rig, grid.start);
            rig.run (static_cast<long> (std::ceil (firstBoundary + steps * samplesPerStep - 0.01)));

            // Something due at time t (in samples) happens in the first
            // sample at or after t; a thousandth of a sample early counts as
            // on time, as the clock adds up its increments in floating point.
            struct Due { long earliest, latest; bool on; int note; };
            const auto dueAt = [] (double t, bool on, int note)
            { return Due { static_cast<long> (std::ceil (t - 1.0e-3)), static_cast<long> (std::ceil (t)), on, note }; };

            std::vector<Due> expected;
            for (int i = 0; i < steps; ++i)
            {
                const double boundary = firstBoundary + i * samplesPerStep;
                // The gate's share of its step is the stored gate value.
                const double gate = static_cast<double> (gates[static_cast<size_t> (i % 8)]);
                expected.push_back (dueAt (boundary, true, 61 + i % 8));
                expected.push_back (dueAt (boundary + gate * samplesPerStep, false, 61 + i % 8));
            }

            int starts = 0;
            for (const auto& e : rig.events)
                starts += e.on ? 1 : 0;
            EXPECT_EQ (starts, steps) << what << ": steps started";
            if (rig.events.size() != expected.size())
            {
                ADD_FAILURE() << what << ": " << rig.events.size() << " notes sent, expected " << expected.size();
                continue;
            }

            int wrong = 0;
            for (size_t i = 0; i < expected.size() && wrong < 5; ++i)
            {
                const auto& got = rig.events[i];
                const auto& due = expected[i];
                if (got.on != due.on || got.note != due.note || got.sample < due.earliest || got.sample > due.latest)
                    ADD_FAILURE() << what << ", event " << i << ": note " << got.note << (got.on ? " on" : " off")
                                  << " at " << got.sample << ", expected note " << due.note << (due.on ? " on" : " off")
                                  << " at " << due.latest << " (" << ++wrong << ")";
            }
        }
    }
}

// A four-step pattern high up the keyboard, host-synced at 120 bpm on
// module 8, is heard whole at the block sizes hosts use. At 44.1 kHz its
// sixteenth steps are 5512.5 samples long, and the fourth pass's last step
// begins half a sample before sample 82688, where blocks of 64, 128 and 256
// begin but blocks of 512 do not: that note went missing, and the one
// before it sounded on, at every block size but 512.
TEST (SequencerHostSync, AHighFourStepPatternIsHeardWholeAtEveryBlockSize)
{
    constexpr float rate16th = 14.0f;
    const std::array<int, 4> pattern { 96, 100, 103, 108 };
    constexpr int steps = 32;

    for (const double sampleRate : { 44100.0, 48000.0 })
    {
        const double samplesPerStep = sampleRate / 8.0; // 120 bpm: a sixteenth is an eighth of a second

        for (const int size : { 64, 128, 256, 512 })
        {
            const auto what = std::to_string (sampleRate) + " Hz, blocks of " + std::to_string (size);

            SequencerRig rig (sampleRate);
            rig.blockSizes = { size };
            rig.attachPlayHead();
            rig.setPattern ({ 96, 100, 103, 108, 60, 60, 60, 60 });
            rig.set ({ { "SequencerRate", rate16th }, { "SequencerSteps", 4.0f },
                       { "SequencerDawSync", 1.0f }, { "SequencerOn", 1.0f } });
            playFrom (rig, 0.0);
            const auto ons = rig.run (static_cast<long> (steps * samplesPerStep));

            // Module 8 takes up each note in turn, and nothing else plays.
            std::vector<int> expected;
            for (int i = 0; i < steps; ++i)
                expected.push_back (pattern[static_cast<size_t> (i % 4)]);
            std::vector<int> heard;
            for (const auto& on : ons)
            {
                EXPECT_EQ (on.module, 8) << what;
                heard.push_back (on.note);
            }
            EXPECT_EQ (heard, expected) << what << ": got " << describe (heard);
        }
    }
}

// Far into a song the host's position is still resolved to the sample: at
// 3960 quarter notes (33 minutes at 120 bpm) and at 100,000.
TEST (SequencerHostSync, StepsStayOnTheGridFarIntoASong)
{
    constexpr float rate16th = 14.0f;
    constexpr long samplesPerStep = 6000;       // a quarter of a quarter note
    constexpr long samplesPerQuarter = 24000;

    for (const double songStart : { 3960.0, 100000.0 })
    {
        SequencerRig rig (48000.0);
        followHost (rig, { 480 }, rate16th);

        // Both starts are whole patterns of two quarter notes; the host
        // starts 0.1 quarter notes in, inside step 1, so step 2 begins
        // 0.15 quarter notes later.
        playFrom (rig, songStart + 0.1);
        rig.run (20 * samplesPerStep);

        const auto ons = rig.eventsOf (true);
        ASSERT_GE (ons.size(), 16u) << songStart;
        for (size_t i = 0; i < 16; ++i)
        {
            const long expected = samplesPerQuarter * 15 / 100 + static_cast<long> (i) * samplesPerStep;
            EXPECT_EQ (ons[i].sample, expected) << "at " << songStart << ", step " << i;
            EXPECT_EQ (ons[i].note, 61 + static_cast<int> (i + 1) % 8) << "at " << songStart; // steps 2, 3, .. 8, 1, ..
        }
    }
}

// The octave follows the pattern passes the host has played, in "->" one
// octave per pass and in "Chord" one per chord.
TEST (SequencerHostSync, AlignmentPutsTheOctaveOfThePass)
{
    // At "1/32" eight steps make a quarter note.
    struct Case { const char* what; int mode; int octaves; double position; std::vector<int> notes; };
    const auto isChord = [] (const Case& c) { return c.mode == 4; };

    for (const auto& c : {
             Case { "2nd pass of 2, step 7", 0, 2, 1.75, { 79, 80, 61, 62 } },
             Case { "3rd pass of 3, step 8", 0, 3, 2.875, { 92, 61, 62 } },
             Case { "5th pass of 3 begins", 0, 3, 4.0, { 73, 74 } },
             Case { "4th pass of 2 begins", 0, 2, 3.0, { 73, 74 } },
             // Chords of three steps, eight to a quarter note, through the
             // allocator: 0.875 quarter notes is the start of the third
             // pass's chord 2, in the second octave; the octave rises after
             // each chord and starts again with each pass.
             Case { "chords", 4, 2, 0.875, { 73, 74, 75, 61, 62, 63, 61, 62, 63, 73, 74, 75 } },
         })
    {
        for (const auto& sizes : { std::vector<int> { 1 }, std::vector<int> { 100 }, std::vector<int> { 64, 333 } })
        {
            SequencerRig rig;
            followHost (rig, sizes, rate32nd, {
                { "SequencerMode", static_cast<float> (c.mode) },
                { "SequencerOctaves", static_cast<float> (c.octaves) },
                { "SequencerSteps", isChord (c) ? 3.0f : 8.0f },
                { "SequencerOutput", isChord (c) ? 1.0f : 0.0f },
            });
            playFrom (rig, c.position);
            rig.run (static_cast<long> (isChord (c) ? c.notes.size() / 3 : c.notes.size()) * samplesPer32nd - 1);

            const auto ons = rig.eventsOf (true);
            ASSERT_FALSE (ons.empty()) << c.what;
            EXPECT_EQ (ons.front().sample, 0) << c.what;
            auto notes = notesOfEvents (ons);
            notes.resize (std::min (notes.size(), c.notes.size()));
            EXPECT_EQ (notes, c.notes) << c.what << ", " << describeSizes (sizes) << ": got " << describe (notes);
        }
    }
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
        for (const auto& sizes : blockSizeCases)
        {
            SequencerRig rig;
            followHost (rig, sizes, rate8th, {
                { "Sequencer2Swing", c.swing },
                { "SequencerMode", static_cast<float> (c.mode) },
                { "SequencerSteps", static_cast<float> (c.length) },
            });
            playFrom (rig, c.position);
            rig.run (c.firstSample + 100);

            const auto ons = rig.eventsOf (true);
            ASSERT_FALSE (ons.empty()) << c.what;
            EXPECT_EQ (ons[0].note - 60, c.firstStep) << c.what << ": the step holding the position is not restarted";
            EXPECT_EQ (ons[0].sample, c.firstSample) << c.what << ", " << describeSizes (sizes);
        }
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
    p.getUserSettings()->setProperty ("allowTailOffOnTransportStop", false, nullptr);
    ASSERT_FALSE (p.isTailOffOnTransportStop());

    rig.playHead->playing = true;
    rig.run (samplesPer32nd / 4); // step 1 sounds
    ASSERT_EQ (p.getVoices()[7]->note, 61);

    p.setEditorOpen (true);
    drainEvents (p, 9);
    rig.playHead->playing = false;
    const auto ons = rig.run (3 * samplesPer32nd);

    EXPECT_TRUE (ons.empty()) << "no step while the host is stopped";
    EXPECT_EQ (p.getVoices()[7]->note, -1) << "released on the stop, tail-off or not";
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
    ASSERT_EQ (p.getSequencer().seqOn.load(), 0);

    for (const bool playing : { true, false })
    {
        p.getVoiceAllocator()->lowerCycleIndex = 0;
        rig.playHead->playing = playing;
        rig.run (1);
        EXPECT_EQ (p.getVoiceAllocator()->lowerCycleIndex, 3) << (playing ? "start" : "stop");
    }

    // With module 8 as the output the allocator's cycle is the keyboard's.
    rig.set ("SequencerOutput", 0.0f);
    p.getVoiceAllocator()->lowerCycleIndex = 0;
    rig.playHead->playing = true;
    rig.run (1);
    EXPECT_EQ (p.getVoiceAllocator()->lowerCycleIndex, 0);
}
