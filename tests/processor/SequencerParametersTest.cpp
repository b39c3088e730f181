/*
 * Checks the sequencer's parameter layer on UlkaAudioProcessor. It covers the 45 "SEQ "
 * parameters, their host bindings and order, and the defaults left after the first blocks. It also
 * covers how step, swing, rate, rhythm, reset, Set, Hold, On and Output changes reach the
 * sequencer caches and the voice allocator. The fixture prepares a fresh processor at 48 kHz with
 * 64-sample blocks and renders two blocks. Its set() writes a host value and renders three more so
 * that chained callbacks land. Tests then compare host values against the sequencer fields read
 * directly, and one test counts heap allocations inside processBlock.
 */
#include "processor/ProcessorTestSupport.h"

#include "engine/framework/SimpleParam.h"
#include "engine/voice/SimpleVoice.h"
#include "engine/voice/ulkavoice.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace
{
using ulka::test::makeProcessor;
using ulka::test::prepare;
using ulka::test::renderBlocks;
using ulka::test::setHostValue;
using ulka::test::hostValue;

// For example stepId (3, "Velo") gives "Sequencer3Velo" and stepId (3) gives "Sequencer3".
juce::String stepId (int step, const char* suffix = "")
{
    return "Sequencer" + juce::String (step) + suffix;
}

// Only even steps have a swing parameter. The tests below show that only Sequencer2Swing changes
// step lengths.
const juce::String swingIds[] { "Sequencer2Swing", "Sequencer4Swing", "Sequencer6Swing", "Sequencer8Swing" };

class SequencerParameters : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = makeProcessor();
        prepare (*processor, 48000.0, 64);
        // The two blocks run the first parameter callbacks, so each test starts from the state
        // they leave.
        renderBlocks (*processor, 2);
    }

    // A host edit, then the blocks that carry it (and any parameters its
    // callback sets in turn) through to the sequencer state.
    void set (const juce::String& id, float plainValue)
    {
        setHostValue (*processor, id, plainValue);
        renderBlocks (*processor, 3);
    }

    // A new processor for each test, so no edit or undo batch leaks between tests.
    std::unique_ptr<UlkaAudioProcessor> processor;
};
}

//==============================================================================
TEST (SequencerParameterList, FortyFiveParametersBoundToTheirHostParameters)
{
    auto p = makeProcessor();

    // A sample of name/ID pairs. "SEQ Gate" has an empty ID and so must have no host parameter.
    const std::vector<std::pair<const char*, const char*>> expected {
        { "SEQ On", "SequencerOn" }, { "SEQ Sync", "SequencerDawSync" },
        { "SEQ Note 1", "Sequencer1" }, { "SEQ Note 8", "Sequencer8" },
        { "SEQ Gate 1", "Sequencer1Gate" }, { "SEQ Velo 8", "Sequencer8Velo" },
        { "SEQ 2 Swing", "Sequencer2Swing" }, { "SEQ 8 Swing", "Sequencer8Swing" },
        { "SEQ Rate", "SequencerRate" }, { "SEQ Length", "SequencerSteps" },
        { "SEQ Start", "SequencerStart" }, { "SEQ Set", "SequencerSet" },
        { "SEQ Hold", "SequencerHold" }, { "SEQ Gate", "" },
        { "SEQ Output", "SequencerOutput" }, { "SEQ Start TAVO", "SequencerStartTavo" },
        { "SEQ Mode", "SequencerMode" }, { "SEQ Rhythm", "SequencerRhythm" },
        { "SEQ Octaves", "SequencerOctaves" }, { "SEQ Reset Gate", "SequencerGatesReset" },
        { "SEQ Reset Vel", "SequencerVelosReset" }, { "SEQ Reset Swing", "SequencerSwingReset" },
        { "SEQ Scale", "SequencerScale" },
    };

    int sequencerParams = 0;
    std::vector<std::string> order;
    // Walks the parameters in declaration order. rfind at position 0 is a prefix test that keeps
    // only "SEQ " names.
    for (auto* param : p->SimpleObject::parameters)
    {
        if (param->name.rfind ("SEQ ", 0) != 0)
            continue;
        ++sequencerParams;
        order.push_back (param->name);

        for (const auto& [name, id] : expected)
            if (param->name == name)
            {
                EXPECT_EQ (param->parameterID, juce::String (id)) << name;
                // A host parameter exists exactly when the expected ID is non-empty.
                EXPECT_EQ (param->hostParameter != nullptr, juce::String (id).isNotEmpty()) << name;
            }
    }

    // 45 = On and Sync, 8 notes, 8 gates, 8 velocities, 4 swings, and 15 global controls from Rate
    // to Scale.
    EXPECT_EQ (sequencerParams, 45);
    // Fatal, so that the indexed reads below never run past a short list.
    ASSERT_GE (order.size(), 45u);
    EXPECT_EQ (order.front(), "SEQ On");
    // The indices follow the count above: notes from 2, gates from 10, velocities from 18, swings
    // from 26, then Rate at 30 and Reset Swing at 43.
    EXPECT_EQ (order[2], "SEQ Note 1");
    EXPECT_EQ (order[10], "SEQ Gate 1");
    EXPECT_EQ (order[18], "SEQ Velo 1");
    EXPECT_EQ (order[26], "SEQ 2 Swing");
    EXPECT_EQ (order[30], "SEQ Rate");
    EXPECT_EQ (order[43], "SEQ Reset Swing");
    EXPECT_EQ (order.back(), "SEQ Scale");

    // Display texts of rate and mode.
    EXPECT_EQ (p->getSequencer().seqRateParam->optionTexts.size(), 16u);
    // Index 13 is the triplet rate that the step-increment test scales by 0.3333.
    EXPECT_EQ (p->getSequencer().seqRateParam->optionTexts[13], "1/8T");
    EXPECT_EQ (p->getSequencer().seqModeParam->optionTexts.at (2), "-><-");
}

TEST_F (SequencerParameters, FirstBlockLeavesEveryParameterAtItsDefault)
{
    auto& p = *processor;

    // Set and Hold, and the reset buttons, set other parameters from their
    // callbacks: none of that may move a default.
    const std::vector<std::pair<juce::String, float>> defaults {
        { "SequencerOn", 0 }, { "SequencerDawSync", 0 }, { "Sequencer1", 60 }, { "Sequencer8", 60 },
        { "Sequencer3Gate", 0.5f }, { "Sequencer5Velo", 64 }, { "Sequencer2Swing", 0.5f },
        { "Sequencer8Swing", 0.5f }, { "SequencerRate", 12 }, { "SequencerSteps", 8 },
        { "SequencerStart", 1 }, { "SequencerSet", 1 }, { "SequencerHold", 0 }, { "SequencerOutput", 0 },
        { "SequencerStartTavo", 1 }, { "SequencerMode", 0 }, { "SequencerRhythm", 0 },
        { "SequencerOctaves", 1 }, { "SequencerGatesReset", 0 }, { "SequencerVelosReset", 0 },
        { "SequencerSwingReset", 0 }, { "SequencerScale", 0 },
    };

    for (const auto& [id, value] : defaults)
        EXPECT_FLOAT_EQ (hostValue (p, id), value) << id;

    EXPECT_EQ (p.getSequencer().seqOn.load(), 0);
    EXPECT_EQ (p.getSequencer().seqLength, 8);
    // The cache is 0-based, so host Start 1 becomes 0. Output 0 means the pattern goes to module
    // 8.
    EXPECT_EQ (p.getSequencer().seqStart, 0);
    EXPECT_TRUE (p.getSequencer().seqToModule8);
    EXPECT_FALSE (p.getSequencer().seqNoteEntry);
    EXPECT_EQ (p.getSequencer().seqHold, 0);
    EXPECT_EQ (p.getSequencer().seqOctaves, 1);
    EXPECT_EQ (p.getSequencer().seqNotes, (std::array<int, 8> { 60, 60, 60, 60, 60, 60, 60, 60 }));
    EXPECT_EQ (p.getSequencer().seqVelocities, (std::array<int, 8> { 64, 64, 64, 64, 64, 64, 64, 64 }));
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_FLOAT_EQ (p.getSequencer().seqGates[static_cast<size_t> (i)], 0.5f);
        EXPECT_FLOAT_EQ (p.getSequencer().seqStepLengths[static_cast<size_t> (i)], 1.0f);
    }
    // The sequencer is off, so module 8 is not yet taken from the keyboard.
    EXPECT_EQ (p.getVoiceAllocator()->voiceCount, 8);
    EXPECT_FALSE (p.getVoiceAllocator()->sequencerTakesModule8);
}

TEST_F (SequencerParameters, StepParametersFillThePatternCaches)
{
    auto& p = *processor;

    set (stepId (3), 72.0f);
    set (stepId (8, "Velo"), 0.0f);
    set (stepId (2, "Gate"), 0.25f);

    // Host step 3 lands at index 2, and step 8's velocity at index 7.
    EXPECT_EQ (p.getSequencer().seqNotes[2], 72);
    EXPECT_EQ (p.getSequencer().seqVelocities[7], 0);

    // A gate glides, one ramp step per block, and lands on its value.
    EXPECT_GT (p.getSequencer().seqGates[1], 0.25f);
    EXPECT_LT (p.getSequencer().seqGates[1], 0.5f);
    renderBlocks (p, 60);
    EXPECT_FLOAT_EQ (p.getSequencer().seqGates[1], 0.25f);

    set ("SequencerSteps", 3.0f);
    set ("SequencerStart", 8.0f);
    set ("SequencerStartTavo", 5.0f);
    set ("SequencerOctaves", 4.0f);
    EXPECT_EQ (p.getSequencer().seqLength, 3);
    // Start 8 and Start TAVO 5 are stored 0-based. Octaves is stored as given.
    EXPECT_EQ (p.getSequencer().seqStart, 7);
    EXPECT_EQ (p.getSequencer().seqStartTavo, 4);
    EXPECT_EQ (p.getSequencer().seqOctaves, 4);

    // Forced here so the test can see the mode change clear it.
    p.getSequencer().seqBackward = true;
    set ("SequencerMode", 3.0f);
    EXPECT_EQ (p.getSequencer().seqMode, 3);
    EXPECT_FALSE (p.getSequencer().seqBackward) << "a new mode starts forward";
}

TEST_F (SequencerParameters, SecondSwingSetsTheStepLengths)
{
    auto& p = *processor;

    struct Case { float swing; float odd; float even; };
    // Odd steps get 0.1 + 1.8 * swing and even steps 2 minus that, so each pair sums to 2. For
    // example, swing 0.75 gives 1.45 and 0.55.
    for (const auto& c : { Case { 0.0f, 0.1f, 1.9f }, Case { 1.0f, 1.9f, 0.1f }, Case { 0.5f, 1.0f, 1.0f },
                           Case { 0.75f, 1.45f, 0.55f } })
    {
        set ("Sequencer2Swing", c.swing);

        for (size_t step = 0; step < 8; ++step)
            EXPECT_NEAR (p.getSequencer().seqStepLengths[step], step % 2 == 0 ? c.odd : c.even, 1.0e-6f)
                << "swing " << c.swing << ", step " << step + 1;
    }

    // The other three swings shape nothing.
    set ("Sequencer4Swing", 0.0f);
    set ("Sequencer8Swing", 1.0f);
    // Still the lengths from the last case, swing 0.75.
    EXPECT_NEAR (p.getSequencer().seqStepLengths[0], 1.45f, 1.0e-6f);
    EXPECT_NEAR (p.getSequencer().seqStepLengths[3], 0.55f, 1.0e-6f);
}

TEST_F (SequencerParameters, RateTempoAndSampleRateGiveTheStepIncrement)
{
    auto& p = *processor;

    // 120 bpm at 48 kHz: a quarter note is 24000 samples.
    struct Case { int rate; double samplesPerStep; };
    // Samples per step at 120 bpm, 48 kHz: rate 12 is an eighth (12000), 0 is 16 quarters
    // (384000), 10 a quarter (24000), 13 a quarter times 0.3333 in float, and 15 a 32nd (3000).
    for (const auto& c : { Case { 12, 12000.0 }, Case { 0, 384000.0 }, Case { 10, 24000.0 },
                           Case { 13, static_cast<double> (24000.0f * 0.3333f) }, Case { 15, 3000.0 } })
    {
        set ("SequencerRate", static_cast<float> (c.rate));
        EXPECT_EQ (p.getSequencer().seqRateIndex, c.rate);
        // seqIncrement is steps per sample, so its inverse is samples per step. The tolerance is
        // relative.
        EXPECT_NEAR (1.0 / p.getSequencer().seqIncrement, c.samplesPerStep, 1.0e-6 * c.samplesPerStep) << "rate " << c.rate;
    }

    set ("SequencerRate", 12.0f);
    // Halving the tempo doubles rate 12's 12000 samples to 24000.
    p.globalTempoCallback (60.0f);
    EXPECT_NEAR (1.0 / p.getSequencer().seqIncrement, 24000.0, 1.0e-6);

    prepare (p, 96000.0, 64);
    // Doubling the sample rate at 60 bpm doubles 24000 to 48000.
    EXPECT_NEAR (1.0 / p.getSequencer().seqIncrement, 48000.0, 1.0e-6);

    // A tempo of 0 stops the clock instead of dividing by zero.
    p.globalTempoCallback (0.0f);
    EXPECT_EQ (p.getSequencer().seqIncrement, 0.0);
}

TEST_F (SequencerParameters, RhythmPresetRewritesVelocitiesAndSwingsOnce)
{
    auto& p = *processor;

    // Preset 6 writes the host velocity and swing parameters. Their callbacks then fill the
    // caches.
    set ("SequencerRhythm", 6.0f);

    const std::array<float, 8> velocities { 127, 127, 127, 127, 0, 127, 127, 0 };
    const std::array<float, 4> swings { 0.75f, 0.75f, 0.5f, 0.5f };

    for (int step = 1; step <= 8; ++step)
        EXPECT_FLOAT_EQ (hostValue (p, stepId (step, "Velo")), velocities[static_cast<size_t> (step - 1)]) << step;
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR (hostValue (p, swingIds[i]), swings[i], 0.01f) << swingIds[i];

    // ... and the caches follow through the step callbacks.
    EXPECT_EQ (p.getSequencer().seqVelocities[4], 0);
    EXPECT_EQ (p.getSequencer().seqVelocities[5], 127);
    // Step 1's length is 0.1 + 1.8 * 0.75 = 1.45. The tolerance is wider because the swing is only
    // matched to 0.01.
    EXPECT_NEAR (p.getSequencer().seqStepLengths[0], 0.75f * 1.8f + 0.1f, 0.02f);

    // The same preset again changes nothing the user has edited since.
    set (stepId (1, "Velo"), 10.0f);
    set ("SequencerRhythm", 6.0f);
    EXPECT_FLOAT_EQ (hostValue (p, stepId (1, "Velo")), 10.0f);

    // Another preset does.
    set ("SequencerRhythm", 10.0f);
    // Preset 10 writes velocity 0 to step 1 and 127 to step 2, so its values differ from both the
    // edit and preset 6.
    EXPECT_FLOAT_EQ (hostValue (p, stepId (1, "Velo")), 0.0f);
    EXPECT_FLOAT_EQ (hostValue (p, stepId (2, "Velo")), 127.0f);
}

TEST_F (SequencerParameters, ResetButtonsRestoreTheirGroupAndReturnToZero)
{
    auto& p = *processor;

    // Every gate, velocity and swing is moved off its default first, so each reset has something
    // to restore.
    for (int step = 1; step <= 8; ++step)
    {
        set (stepId (step, "Gate"), 0.9f);
        set (stepId (step, "Velo"), 100.0f);
    }
    for (const auto& id : swingIds)
        set (id, 0.0f);

    struct Case { const char* button; const char* batch; };
    for (const auto& c : { Case { "SequencerGatesReset", "Seq Reset Gate" },
                           Case { "SequencerVelosReset", "Seq Reset Vel" },
                           Case { "SequencerSwingReset", "Seq Reset Swing" } })
    {
        // One button per round. Each round restores its own group: gates to 0.5, velocities to 64,
        // swings to 0.5.
        set (c.button, 1.0f);
        EXPECT_EQ (hostValue (p, c.button), 0.0f) << c.button << " returns to 0 after acting";
        ASSERT_FALSE (p.getSimpleUndo().batches.empty());
        // Each reset is recorded as one named undo batch.
        EXPECT_EQ (p.getSimpleUndo().batches.back().name, c.batch);
    }

    for (int step = 1; step <= 8; ++step)
    {
        EXPECT_NEAR (hostValue (p, stepId (step, "Gate")), 0.5f, 0.01f);
        EXPECT_FLOAT_EQ (hostValue (p, stepId (step, "Velo")), 64.0f);
    }
    for (const auto& id : swingIds)
        EXPECT_NEAR (hostValue (p, id), 0.5f, 0.01f) << id;
    EXPECT_EQ (p.getSequencer().seqVelocities[3], 64);
    // Swing 0.5 restores step 1 to length 1.
    EXPECT_FLOAT_EQ (p.getSequencer().seqStepLengths[0], 1.0f);

    // Swing reset works a second time without first being switched off.
    set ("Sequencer2Swing", 1.0f);
    set ("SequencerSwingReset", 1.0f);
    EXPECT_NEAR (hostValue (p, "Sequencer2Swing"), 0.5f, 0.01f);
}

TEST_F (SequencerParameters, ResetHistoryStaysBoundedAndTheCallbacksNeverAllocate)
{
    auto& p = *processor;

    // Every sequencer parameter changed at once; the drain then runs every
    // callback, those that set other parameters included.
    const auto changeEverything = [&] (int round)
    {
        // flip alternates 0 and 1, so every toggle and reset button changes each round.
        const float flip = static_cast<float> (round % 2);
        for (const char* id : { "SequencerOn", "SequencerDawSync", "SequencerOutput", "SequencerGatesReset",
                                "SequencerVelosReset", "SequencerSwingReset" })
            setHostValue (p, id, flip);
        // The moduli keep each value within its range: 15 rhythm presets, 3 Set and Hold values,
        // 16 rates, lengths 1-8 and 5 modes.
        setHostValue (p, "SequencerRhythm", static_cast<float> (round % 15));
        setHostValue (p, "SequencerSet", static_cast<float> (round % 3));
        setHostValue (p, "SequencerHold", static_cast<float> ((round + 1) % 3));
        setHostValue (p, "SequencerRate", static_cast<float> (round % 16));
        setHostValue (p, "SequencerSteps", static_cast<float> (1 + round % 8));
        setHostValue (p, "SequencerMode", static_cast<float> (round % 5));
        setHostValue (p, "Sequencer2Swing", 0.1f * static_cast<float> (round % 10));
        for (int step = 1; step <= 8; ++step)
        {
            setHostValue (p, stepId (step), static_cast<float> (40 + round));
            setHostValue (p, stepId (step, "Gate"), flip);
        }
    };

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    std::size_t allocations = 0;

    for (int round = 0; round < 200; ++round)
    {
        changeEverything (round);
        // Built after the host edits, so it counts only what happens during the three blocks.
        const ulka::test::AllocationCounter counter;
        for (int i = 0; i < 3; ++i)
            p.processBlock (buffer, midi);
        allocations += counter.count();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_LE (p.getSimpleUndo().batches.size(), p.getSimpleUndo().batches.capacity());
    // Reset buttons fired in many rounds, so the history holds batches.
    EXPECT_FALSE (p.getSimpleUndo().batches.empty());
}

TEST_F (SequencerParameters, SetAndHoldExcludeEachOther)
{
    auto& p = *processor;

    set ("SequencerSet", 0.0f);
    EXPECT_TRUE (p.getSequencer().seqNoteEntry);
    // Set 0 enters notes but does not set the length.
    EXPECT_FALSE (p.getSequencer().seqEntrySetsLength);

    set ("SequencerHold", 1.0f);
    EXPECT_EQ (p.getSequencer().seqHold, 1);
    // Hold 1 pushes Set back to 1, which ends note entry.
    EXPECT_EQ (hostValue (p, "SequencerSet"), 1.0f);
    EXPECT_FALSE (p.getSequencer().seqNoteEntry);

    set ("SequencerHold", 2.0f);
    set ("SequencerSet", 2.0f);
    // Set 2 in turn pushes Hold back to 0.
    EXPECT_EQ (hostValue (p, "SequencerHold"), 0.0f);
    EXPECT_EQ (p.getSequencer().seqHold, 0);
    EXPECT_TRUE (p.getSequencer().seqNoteEntry);
    EXPECT_TRUE (p.getSequencer().seqEntrySetsLength);

    // A change of Set forgets a length set by held keys and restarts entry.
    p.getSequencer().seqLength = 3;
    p.getSequencer().seqEntryPosition = 5;
    set ("SequencerSet", 1.0f);
    EXPECT_EQ (p.getSequencer().seqLength, 8);
    EXPECT_EQ (p.getSequencer().seqEntryPosition, 0);
}

TEST_F (SequencerParameters, OnAndOutputHandTheAllocatorOver)
{
    auto& p = *processor;
    // Polyphonic, so each played note takes its own module.
    setHostValue (p, "KeyboardVoiceMode", 0.0f); // polyphonic
    renderBlocks (p, 2);

    // All note-ons go into one 64-sample block at offset 0. soundingModules counts voices whose
    // note is 0 or more.
    const auto play = [&] (std::initializer_list<int> notes)
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        for (int note : notes)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)), 0);
        p.processBlock (buffer, midi);
    };
    const auto soundingModules = [&]
    {
        int count = 0;
        for (auto* voice : p.getVoices())
            count += voice->note >= 0 ? 1 : 0;
        return count;
    };

    // Output changed while off: only the routing flag moves.
    set ("SequencerOutput", 1.0f);
    // Output 1 means not to module 8. The allocator keeps all eight voices while the sequencer is
    // off.
    EXPECT_FALSE (p.getSequencer().seqToModule8);
    EXPECT_EQ (p.getVoiceAllocator()->voiceCount, 8);

    set ("SequencerOutput", 0.0f);
    play ({ 60, 62, 64 });
    ASSERT_EQ (soundingModules(), 3);

    // On, to module 8: every voice released, seven left for the keyboard.
    set ("SequencerOn", 1.0f);
    EXPECT_EQ (soundingModules(), 0);
    EXPECT_TRUE (p.getVoiceAllocator()->sequencerTakesModule8);
    // Module 8 is reserved for the pattern, leaving seven voices for keys.
    EXPECT_EQ (p.getVoiceAllocator()->voiceCount, 7);

    // Output switched while on: released again, all eight back.
    play ({ 60, 62 });
    ASSERT_EQ (soundingModules(), 2);
    // Switching Output while on releases the voices again, and module 8 goes back to the keyboard.
    set ("SequencerOutput", 1.0f);
    EXPECT_EQ (soundingModules(), 0);
    EXPECT_FALSE (p.getVoiceAllocator()->sequencerTakesModule8);
    EXPECT_EQ (p.getVoiceAllocator()->voiceCount, 8);

    // Off: all eight modules, nothing sounding.
    set ("SequencerOutput", 0.0f);
    set ("SequencerOn", 0.0f);
    EXPECT_EQ (p.getSequencer().seqOn.load(), 0);
    EXPECT_EQ (p.getVoiceAllocator()->voiceCount, 8);
    EXPECT_FALSE (p.getVoiceAllocator()->sequencerTakesModule8);
}

TEST_F (SequencerParameters, SwitchingOnThroughTheAllocatorPlacesTheCycleAtTheStartModule)
{
    auto& p = *processor;
    setHostValue (p, "KeyboardVoiceMode", 0.0f);
    // Output 1 routes the pattern through the allocator, which is the case where switching on sets
    // the cycle.
    set ("SequencerOutput", 1.0f);

    struct Case { bool split; int startTavo; int lower; int upper; };
    // Start TAVO 3 gives lower index 2 and TAVO 8 gives 7, whether split or not. With split on,
    // TAVO 6 leaves lower at 0 and sets upper to 1.
    for (const auto& c : { Case { false, 3, 2, 0 }, Case { false, 8, 7, 0 }, Case { true, 3, 2, 0 }, Case { true, 6, 0, 1 } })
    {
        set ("KeyboardSplit", c.split ? 1.0f : 0.0f);
        set ("SequencerStartTavo", static_cast<float> (c.startTavo));
        set ("SequencerOn", 1.0f);
        EXPECT_EQ (p.getVoiceAllocator()->lowerCycleIndex, c.lower) << c.split << " " << c.startTavo;
        EXPECT_EQ (p.getVoiceAllocator()->upperCycleIndex, c.upper) << c.split << " " << c.startTavo;
        // Every switch-on resets the counter.
        EXPECT_EQ (p.getSequencer().seqCounter, -1);
        set ("SequencerOn", 0.0f);
    }

    // In full unison there is no cycle to place.
    setHostValue (p, "KeyboardUnison", 1.0f);
    set ("SequencerStartTavo", 4.0f);
    set ("SequencerOn", 1.0f);
    EXPECT_EQ (p.getVoiceAllocator()->lowerCycleIndex, 0);
}
