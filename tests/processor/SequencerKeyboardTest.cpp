/*
 * Tests how the sequencer answers keyboard MIDI through SequencerRig: transposing by a held key,
 * the two "SEQ Hold" modes, scale direction from the last key, keys playing other modules when the
 * pattern goes to module 8, step entry, length entry and all-notes-off. Each test builds a fresh
 * rig and sets host parameters. It then sends key events and runs whole steps of samples. Finally
 * it checks the collected note-ons or the sequencer's fields.
 */
#include "processor/SequencerTestSupport.h"

#include "engine/voice/SimpleVoice.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using ulka::test::SequencerRig;
using ulka::test::hostValue;

constexpr float rate32nd = 15.0f; // 2048 samples a step
// Must match the step length that rate32nd gives the rig, so that running n * samplesPerStep
// collects exactly n note-ons.
constexpr long samplesPerStep = 2048;

// Step 1 is 60, so a held key's offset from the pattern is the key minus 60 unless a test rewrites
// Sequencer1.
const std::array<int, 8> rising { 60, 62, 64, 65, 67, 69, 71, 72 };

// Sequencer on, playing through the allocator.
void throughAllocator (SequencerRig& rig)
{
    rig.setPattern (rising);
    // "SequencerOutput" 1 keeps the pattern off module 8 and plays it through the voice allocator.
    rig.set ({
        { "SequencerRate", rate32nd },
        { "SequencerOutput", 1.0f },
        { "SequencerOn", 1.0f },
    });
}
}

TEST (SequencerKeyboard, HeldKeyTransposesThePatternAndStaysAfterRelease)
{
    // The key moves step 1's note to itself, whatever that note is.
    struct Case { int step1; std::vector<int> whileHeld, afterRelease; };

    // Key 64 against step 1 at 60 gives +4, so steps 60, 62, 64 become 64, 66, 68 and steps 4-5
    // (65, 67) become 69, 71. With step 1 at 55 the offset is +9: 55, 62, 64 become 64, 71, 73.
    for (const auto& c : { Case { 60, { 64, 66, 68 }, { 69, 71 } },      // +4
                           Case { 55, { 64, 71, 73 }, { 74, 76 } } })     // +9
    {
        SequencerRig rig;
        throughAllocator (rig);
        // "SEQ Hold" 1 keeps the transpose after the key is released.
        rig.set ({ { "Sequencer1", static_cast<float> (c.step1) }, { "SequencerHold", 1.0f } });

        rig.key (true, 64);
        auto ons = rig.run (3 * samplesPerStep);
        EXPECT_EQ (SequencerRig::notesOf (ons), c.whileHeld) << "step 1 at " << c.step1 << "; the key itself does not sound";

        rig.key (false, 64);
        ons = rig.run (2 * samplesPerStep);
        EXPECT_EQ (SequencerRig::notesOf (ons), c.afterRelease) << "step 1 at " << c.step1;
        // The released key is still the transposing key.
        EXPECT_EQ (rig.p().getSequencer().seqTransposeKey.load(), 64);
    }
}

TEST (SequencerKeyboard, HoldTwoRestartsOnEachKeyAndFallsSilentWithoutOne)
{
    SequencerRig rig;
    throughAllocator (rig);
    rig.set ("SequencerHold", 2.0f);

    // Offset +2 from step 1 at 60 turns 60, 62, 64 into 62, 64, 66.
    rig.key (true, 62); // +2
    auto ons = rig.run (3 * samplesPerStep);
    EXPECT_EQ (SequencerRig::notesOf (ons), (std::vector<int> { 62, 64, 66 }));

    // A new key: the pattern starts again at step 1.
    rig.key (true, 60);
    ons = rig.run (2 * samplesPerStep);
    // Key 60 gives offset 0, and the count starts again from step 1.
    EXPECT_EQ (SequencerRig::notesOf (ons), (std::vector<int> { 60, 62 }));

    // Releasing the transposing key clears it: nothing sounds.
    rig.key (false, 60);
    ons = rig.run (3 * samplesPerStep);
    EXPECT_TRUE (ons.empty());
    EXPECT_EQ (rig.p().getSequencer().seqTransposeKey.load(), -1);
}

TEST (SequencerKeyboard, LastKeyDecidesTheScaleDirectionWithoutTransposing)
{
    SequencerRig rig;
    // 61 lies outside C major, so the only thing that decides the output is which way it is
    // rounded.
    rig.setPattern ({ 61, 61, 61, 61, 61, 61, 61, 61 });
    rig.set ("SequencerRate", rate32nd);
    rig.set ("SequencerScale", 1.0f); // C major
    rig.set ({
        { "SequencerOutput", 1.0f },
        { "SequencerOn", 1.0f },
    });

    auto ons = rig.run (samplesPerStep);
    // With no key held, 61 rounds down to 60.
    EXPECT_EQ (SequencerRig::notesOf (ons), (std::vector<int> { 60 })) << "no key: down";

    rig.key (true, 48); // class 0: up, and "SEQ Hold" 0 does not transpose
    ons = rig.run (samplesPerStep);
    // 61 rounds up to 62, and is not shifted by 48 - 61.
    EXPECT_EQ (SequencerRig::notesOf (ons), (std::vector<int> { 62 }));
}

TEST (SequencerKeyboard, WithModule8OutputKeysPlayTheOtherModules)
{
    SequencerRig rig;
    rig.setPattern (rising);
    // "SequencerOutput" is left at 0, so the pattern plays on module 8 while keys go to the
    // allocator.
    rig.set ({
        { "SequencerRate", rate32nd },
        { "SequencerHold", 1.0f },
        { "SequencerOn", 1.0f },
    });

    rig.key (true, 50);
    const auto ons = rig.run (2 * samplesPerStep);

    int keyModules = 0;
    for (const auto& on : ons)
    {
        if (on.note == 50)
        {
            ++keyModules;
            EXPECT_LT (on.module, 8);
        }
        else
        {
            EXPECT_EQ (on.module, 8);
        }
    }
    EXPECT_EQ (keyModules, 1);
    EXPECT_EQ (rig.p().getSequencer().seqTransposeKey.load(), -1);
    // 62 is step 2 unchanged, although Hold is 1 and key 50 is down.
    EXPECT_EQ (SequencerRig::notesOf (ons).back(), 62) << "the pattern is not transposed";
}

TEST (SequencerKeyboard, NoteEntryWritesStepsInTurnAndWraps)
{
    SequencerRig rig;
    auto& p = rig.p();
    throughAllocator (rig);
    // "SequencerSet" 0 is plain note entry; it does not set the length.
    rig.set ("SequencerSet", 0.0f);

    for (int i = 0; i < 9; ++i)
    {
        // Key i writes note 40 + i with velocity 10 + i. The run of one sample after each pair
        // lets the block take both events.
        rig.key (true, 40 + i, 10 + i);
        rig.key (false, 40 + i);
        rig.run (1);
    }

    // Nine keys: steps 1-8, then step 1 again.
    EXPECT_FLOAT_EQ (hostValue (p, "Sequencer1"), 48.0f);
    // The ninth key (48, velocity 18) wraps and overwrites step 1.
    EXPECT_FLOAT_EQ (hostValue (p, "Sequencer1Velo"), 18.0f);
    for (int step = 2; step <= 8; ++step)
    {
        EXPECT_FLOAT_EQ (hostValue (p, "Sequencer" + juce::String (step)), static_cast<float> (40 + step - 1)) << step;
        EXPECT_FLOAT_EQ (hostValue (p, "Sequencer" + juce::String (step) + "Velo"), static_cast<float> (10 + step - 1)) << step;
    }
    // The position after the wrap points at the second step.
    EXPECT_EQ (p.getSequencer().seqEntryPosition, 1);
    EXPECT_EQ (p.getSequencer().seqTransposeKey.load(), 48) << "the key entered into step 1";

    rig.settle();
    // After settling, the cache reads the host value, so step 2 holds 41.
    EXPECT_EQ (p.getSequencer().seqNotes[1], 41) << "the step callbacks follow the host parameters";
}

TEST (SequencerKeyboard, HeldKeysSetTheLengthInEntryModeTwo)
{
    SequencerRig rig;
    auto& p = rig.p();
    throughAllocator (rig);
    rig.set ({
        { "SequencerStart", 3.0f },
        { "SequencerSet", 2.0f },
    });

    rig.key (true, 50);
    rig.run (1);
    EXPECT_EQ (p.getSequencer().seqLength, 1);
    EXPECT_EQ (p.getSequencer().seqEntryPosition, 3) << "the first key writes the start step";
    EXPECT_FLOAT_EQ (hostValue (p, "Sequencer3"), 50.0f);

    rig.key (true, 52);
    rig.key (true, 53);
    rig.run (1);
    EXPECT_EQ (p.getSequencer().seqLength, 3);
    // Changing the length resets the counter, so the pattern starts again.
    EXPECT_EQ (p.getSequencer().seqCounter, -1);

    for (int i = 0; i < 6; ++i)
        rig.key (true, 60 + i);
    rig.run (1);
    // The nine keys here are 50, 52, 53 and 60-65.
    EXPECT_EQ (p.getSequencer().seqLength, 8) << "nine keys still make eight steps";

    // All keys up: the transpose key goes.
    for (int note : { 50, 52, 53, 60, 61, 62, 63, 64, 65 })
        rig.key (false, note);
    rig.run (1);
    EXPECT_TRUE (p.getSequencer().seqHeldNotes.empty());
    EXPECT_EQ (p.getSequencer().seqTransposeKey.load(), -1);
}

TEST (SequencerKeyboard, AllNotesOffForgetsTheHeldAndTransposingKeys)
{
    SequencerRig rig;
    auto& p = rig.p();
    throughAllocator (rig);
    rig.set ("SequencerHold", 1.0f);

    rig.key (true, 64);
    rig.key (true, 67);
    rig.run (1);
    ASSERT_EQ (p.getSequencer().seqHeldNotes.size(), 2u);

    juce::AudioBuffer<float> buffer (2, 1);
    juce::MidiBuffer midi;
    // Sent on channel 3 straight into processBlock, with Hold 1 still on.
    midi.addEvent (juce::MidiMessage::allNotesOff (3), 0);
    p.processBlock (buffer, midi);

    EXPECT_TRUE (p.getSequencer().seqHeldNotes.empty());
    EXPECT_EQ (p.getSequencer().seqTransposeKey.load(), -1);
}
