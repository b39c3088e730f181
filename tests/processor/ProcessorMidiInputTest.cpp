#include "processor/ProcessorTestSupport.h"

#include "engine/voice/SimpleVoice.h"
#include "engine/voice/ulkavoice.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using ulka::test::makeProcessor;
using ulka::test::prepare;
using ulka::test::setHostValue;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// Well above the engine's anti-denormal offsets, well below any note.
constexpr float audible = 1.0e-3f;

// A processor ready to play: an audible patch (the layout's default mixes
// are silent) on all eight modules, its values already handed to the voices.
class MidiInputTest : public ::testing::Test
{
protected:
    void SetUp() override { start(); }

    // A fresh processor; also for tests that need one per case.
    void start()
    {
        p = makeProcessor();
        prepare (*p, rate, blockSize);

        for (int m = 1; m <= 8; ++m)
            setHostValue (*p, "voice" + juce::String (m) + "vco1mix", 0.0f); // full saw

        // Polyphonic, so that every note of a chord gets a module of its own.
        setHostValue (*p, "KeyboardVoiceMode", 0.0f);

        output.setSize (2, blockSize);
        midi.clear();
        midi.ensureSize (16384);
        render (4);
    }

    // Renders whole blocks with the MIDI queued so far in the first of them;
    // returns the left channel of all blocks together.
    std::vector<float> render (int numBlocks = 1)
    {
        std::vector<float> left;

        for (int b = 0; b < numBlocks; ++b)
        {
            p->processBlock (output, midi);
            EXPECT_TRUE (midi.isEmpty()) << "MIDI input leaves the buffer empty";
            left.insert (left.end(), output.getReadPointer (0), output.getReadPointer (0) + blockSize);
        }

        return left;
    }

    void add (const juce::MidiMessage& message, int position = 0) { midi.addEvent (message, position); }

    ulkavoice& module (int number) { return *p->getVoices()[static_cast<size_t> (number - 1)]; }

    // The module now holding note, or null.
    ulkavoice* moduleWithNote (int noteNumber)
    {
        for (auto* voice : p->getVoices())
            if (voice->note == noteNumber)
                return voice;
        return nullptr;
    }

    static int firstAudible (const std::vector<float>& samples)
    {
        const auto it = std::find_if (samples.begin(), samples.end(),
                                      [] (float s) { return std::abs (s) > audible; });
        return it == samples.end() ? -1 : static_cast<int> (it - samples.begin());
    }

    static float peak (const std::vector<float>& samples, size_t from = 0)
    {
        float result = 0.0f;
        for (size_t i = from; i < samples.size(); ++i)
            result = std::max (result, std::abs (samples[i]));
        return result;
    }

    std::unique_ptr<UlkaAudioProcessor> p;
    juce::AudioBuffer<float> output;
    juce::MidiBuffer midi;
};
}

//==============================================================================
// The module's own path (pan delay, smoothing) puts a latency of about 600
// samples between a note's start and its first audible sample; a note placed
// later in the block is heard that much later. The tolerance covers the
// random oscillator phase and smoothing that runs from the block's start,
// well below the offsets compared.
TEST_F (MidiInputTest, NotesStartAtTheirSamplePosition)
{
    const auto onsetOfNoteAt = [this] (int position) {
        start();
        add (juce::MidiMessage::noteOn (1, 96, static_cast<juce::uint8> (127)), position);
        return firstAudible (render (4));
    };

    const int reference = onsetOfNoteAt (0);
    ASSERT_GE (reference, 0) << "the note is heard";

    for (const int position : { 100, 200, 384, 511 })
    {
        SCOPED_TRACE ("note at sample " + std::to_string (position));
        EXPECT_NEAR (onsetOfNoteAt (position) - reference, position, 32);
    }
}

TEST_F (MidiInputTest, PitchBendReachesOnlyModulesOfItsChannel)
{
    add (juce::MidiMessage::noteOn (5, 60, static_cast<juce::uint8> (100)));
    render();
    auto* played = moduleWithNote (60);
    ASSERT_NE (played, nullptr);
    ASSERT_EQ (played->midiChannel, 5);

    add (juce::MidiMessage::pitchWheel (6, 16383));
    render();
    for (auto* voice : p->getVoices())
        EXPECT_EQ (voice->pitch().pitchBendTarget, 1.0) << "module " << voice->moduleNumber();

    add (juce::MidiMessage::pitchWheel (5, 16383));
    render();
    for (auto* voice : p->getVoices())
        EXPECT_EQ (voice->pitch().pitchBendTarget, voice == played ? std::exp2 (2.0 / 12.0) : 1.0)
            << "module " << voice->moduleNumber();
}

// The wheel's centre leaves no bend; both 7-bit extremes reach exactly one
// range, and each half is linear in between.
TEST_F (MidiInputTest, PitchBendIsScaledByTheBendRange)
{
    struct Case { int value; double position; };
    const Case cases[] = {
        { 8192, 0.0 }, { 0, -1.0 }, { 16256, 1.0 }, { 16383, 1.0 },
        { 4096, -0.5 }, { 8192 + 4032, 0.5 }, { 8191, -1.0 / 8192.0 },
    };

    for (const int range : { 2, 12, 24, 48 })
    {
        setHostValue (*p, "GlobalBendRange", static_cast<float> (range));
        render();

        add (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)));
        render();
        auto* played = moduleWithNote (60);
        ASSERT_NE (played, nullptr);
        ASSERT_EQ (played->pitch().bendRangeSemitones, range);

        for (const auto& c : cases)
        {
            SCOPED_TRACE ("range " + std::to_string (range) + ", bend " + std::to_string (c.value));
            add (juce::MidiMessage::pitchWheel (1, c.value));
            render();
            EXPECT_DOUBLE_EQ (played->pitch().pitchBendTarget, std::exp2 (range * c.position / 12.0));
        }

        // Exactly, not merely close: a released wheel must leave the pitch alone.
        add (juce::MidiMessage::pitchWheel (1, 8192));
        render();
        EXPECT_EQ (played->pitch().pitchBendTarget, 1.0);
        add (juce::MidiMessage::pitchWheel (1, 0));
        render();
        EXPECT_EQ (played->pitch().pitchBendTarget, std::exp2 (-range / 12.0));

        add (juce::MidiMessage::noteOff (1, 60));
        add (juce::MidiMessage::pitchWheel (1, 8192));
        render();
    }
}

// A bend range of 0 takes the wheel out of play, even at full travel and
// right after a wider range bent the note.
TEST_F (MidiInputTest, BendRangeZeroLeavesThePitchAlone)
{
    setHostValue (*p, "GlobalBendRange", 12.0f);
    render();
    add (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)));
    add (juce::MidiMessage::pitchWheel (1, 16383));
    render();
    auto* played = moduleWithNote (60);
    ASSERT_NE (played, nullptr);
    ASSERT_EQ (played->pitch().pitchBendTarget, 2.0);

    setHostValue (*p, "GlobalBendRange", 0.0f);
    render();
    for (const int wheel : { 16383, 0 })
    {
        add (juce::MidiMessage::pitchWheel (1, wheel));
        render();
        EXPECT_EQ (played->pitch().pitchBendTarget, 1.0) << "wheel " << wheel;
    }
}

// The layout's keyboard mode is monophonic: there the pedal holds the one
// sounding module through key releases and a change of note, and lifting it
// releases that module.
TEST_F (MidiInputTest, SustainPedalHoldsTheMonophonicNoteUntilItIsLifted)
{
    setHostValue (*p, "KeyboardVoiceMode", 1.0f);
    render();
    auto sounding = [this]
    {
        int count = 0;
        for (auto* voice : p->getVoices())
            count += voice->note != -1 ? 1 : 0;
        return count;
    };

    add (juce::MidiMessage::controllerEvent (1, 64, 127));
    add (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (127)));
    render();
    add (juce::MidiMessage::noteOff (1, 60));
    auto held = render (8);
    EXPECT_EQ (module (1).note, 60) << "the pedal holds the released key";
    EXPECT_GT (peak (held, held.size() - blockSize), 0.05f);

    add (juce::MidiMessage::noteOn (1, 64, static_cast<juce::uint8> (127)));
    render();
    EXPECT_EQ (module (1).note, 64) << "a new key takes over the same module";
    EXPECT_EQ (sounding(), 1);

    add (juce::MidiMessage::noteOff (1, 64));
    held = render (8);
    EXPECT_EQ (module (1).note, 64);
    EXPECT_GT (peak (held, held.size() - blockSize), 0.05f);

    add (juce::MidiMessage::controllerEvent (1, 64, 0));
    render();
    EXPECT_EQ (sounding(), 0);
    for (auto* voice : p->getVoices())
        EXPECT_FALSE (voice->notes().sustained) << "module " << voice->moduleNumber();
}

TEST_F (MidiInputTest, SustainPedalHoldsReleasedKeysUntilItIsLifted)
{
    add (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (127)));
    add (juce::MidiMessage::controllerEvent (1, 64, 64));
    render();
    auto* played = moduleWithNote (60);
    ASSERT_NE (played, nullptr);
    EXPECT_TRUE (p->getVoiceAllocator()->sustain);
    for (auto* voice : p->getVoices())
        EXPECT_TRUE (voice->notes().sustained) << "module " << voice->moduleNumber();

    // The key goes up; the note sounds on at full level.
    add (juce::MidiMessage::noteOff (1, 60));
    const auto held = render (8);
    EXPECT_EQ (played->note, 60);
    EXPECT_EQ (played->velocity, 0);
    EXPECT_GT (peak (held, held.size() - blockSize), 0.05f);

    // A value below 64 lifts the pedal: the held note is released.
    add (juce::MidiMessage::controllerEvent (1, 64, 63));
    render();
    EXPECT_FALSE (p->getVoiceAllocator()->sustain);
    EXPECT_EQ (played->note, -1);
    for (auto* voice : p->getVoices())
        EXPECT_FALSE (voice->notes().sustained) << "module " << voice->moduleNumber();
}

TEST_F (MidiInputTest, LiftingThePedalKeepsNotesWhoseKeysAreDown)
{
    add (juce::MidiMessage::controllerEvent (3, 64, 127));
    add (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (127)));
    add (juce::MidiMessage::noteOn (1, 64, static_cast<juce::uint8> (127)));
    render();
    add (juce::MidiMessage::noteOff (1, 60));
    render();
    add (juce::MidiMessage::controllerEvent (3, 64, 0));
    render();

    EXPECT_EQ (moduleWithNote (60), nullptr) << "the released key ends with the pedal";
    ASSERT_NE (moduleWithNote (64), nullptr) << "the held key plays on";
    EXPECT_EQ (moduleWithNote (64)->velocity, 127);
}

// While the sequencer plays module 8 by itself, the pedal neither holds nor
// releases it.
TEST_F (MidiInputTest, PedalLeavesModuleEightToTheSequencer)
{
    for (const bool reserved : { false, true })
    {
        SCOPED_TRACE (reserved ? "module 8 reserved" : "module 8 free");
        start();
        p->getVoiceAllocator()->setSequencerTakesModule8 (reserved);
        module (8).setSustained (false);

        add (juce::MidiMessage::controllerEvent (1, 64, 127));
        render();
        EXPECT_EQ (module (8).notes().sustained, ! reserved);
        EXPECT_TRUE (module (7).notes().sustained);

        module (8).setSustained (true);
        add (juce::MidiMessage::controllerEvent (1, 64, 0));
        render();
        EXPECT_EQ (module (8).notes().sustained, reserved);
        EXPECT_FALSE (module (7).notes().sustained);
    }
}

TEST_F (MidiInputTest, PressureReachesOnlyModulesOfItsChannel)
{
    add (juce::MidiMessage::noteOn (2, 60, static_cast<juce::uint8> (100)));
    add (juce::MidiMessage::noteOn (3, 64, static_cast<juce::uint8> (100)));
    add (juce::MidiMessage::noteOn (3, 67, static_cast<juce::uint8> (100)));
    render();
    auto* onTwo = moduleWithNote (60);
    auto* onThree = moduleWithNote (64);
    auto* alsoOnThree = moduleWithNote (67);
    ASSERT_TRUE (onTwo != nullptr && onThree != nullptr && alsoOnThree != nullptr);

    const auto squared = [] (int v) { const float t = static_cast<float> (v) / 127.0f; return t * t; };
    const auto pressures = [this] {
        std::vector<float> result;
        for (auto* voice : p->getVoices())
            result.push_back (voice->tuning().pressure);
        return result;
    };

    // Channel pressure: every module of the channel, no other.
    add (juce::MidiMessage::channelPressureChange (3, 100));
    render();
    for (auto* voice : p->getVoices())
        EXPECT_EQ (voice->tuning().pressure, (voice == onThree || voice == alsoOnThree) ? squared (100) : 0.0f)
            << "module " << voice->moduleNumber();

    // Polyphonic pressure: only the module of that channel holding that note.
    add (juce::MidiMessage::aftertouchChange (3, 67, 127));
    render();
    EXPECT_EQ (alsoOnThree->tuning().pressure, 1.0f);
    EXPECT_EQ (onThree->tuning().pressure, squared (100));
    EXPECT_EQ (onTwo->tuning().pressure, 0.0f);

    // The note exists, but on another channel; or the channel, with another note.
    const auto before = pressures();
    add (juce::MidiMessage::aftertouchChange (2, 67, 20));
    add (juce::MidiMessage::aftertouchChange (3, 60, 20));
    render();
    EXPECT_EQ (pressures(), before);
}

TEST_F (MidiInputTest, EditorNotesPlayOnTheirModuleAlone)
{
    ASSERT_TRUE (p->getModuleNoteQueue().push ({ 3, juce::MidiMessage::noteOn (1, 57, static_cast<juce::uint8> (127)) }));
    const auto sounding = render (2);

    for (int m = 1; m <= 8; ++m)
    {
        EXPECT_EQ (module (m).isFinished(), m != 3) << "module " << m;
        EXPECT_EQ (module (m).note, m == 3 ? 57 : -1) << "module " << m;
    }
    EXPECT_GT (peak (sounding), 0.05f);
    EXPECT_TRUE (p->getVoiceAllocator()->lowerHeldNotes.empty()) << "the allocator never saw the note";

    // A note-on of velocity 0 releases it like a note-off.
    ASSERT_TRUE (p->getModuleNoteQueue().push ({ 3, juce::MidiMessage::noteOn (1, 57, static_cast<juce::uint8> (0)) }));
    render();
    EXPECT_EQ (module (3).note, -1);
    EXPECT_EQ (p->getModuleNoteQueue().getNumReady(), 0);
}

TEST_F (MidiInputTest, EditorEntriesOutsideTheModulesOrNotNotesAreDropped)
{
    for (const int moduleNumber : { 0, 9, -1 })
        ASSERT_TRUE (p->getModuleNoteQueue().push ({ moduleNumber, juce::MidiMessage::noteOn (1, 57, static_cast<juce::uint8> (127)) }));
    ASSERT_TRUE (p->getModuleNoteQueue().push ({ 2, juce::MidiMessage::controllerEvent (1, 7, 100) }));
    ASSERT_TRUE (p->getModuleNoteQueue().push ({ 2, juce::MidiMessage::pitchWheel (1, 0) }));

    const auto left = render (2);
    EXPECT_EQ (p->getModuleNoteQueue().getNumReady(), 0);
    for (auto* voice : p->getVoices())
    {
        EXPECT_TRUE (voice->isFinished()) << "module " << voice->moduleNumber();
        EXPECT_EQ (voice->pitch().pitchBendTarget, 1.0);
    }
    EXPECT_LT (peak (left), audible);
}

TEST_F (MidiInputTest, OnScreenKeyboardNotesPlayAndHostNotesShowOnIt)
{
    p->getKeyboardState().noteOn (1, 62, 1.0f);
    add (juce::MidiMessage::noteOn (4, 65, static_cast<juce::uint8> (90)), 10);
    const auto left = render (2);

    EXPECT_NE (moduleWithNote (62), nullptr);
    EXPECT_NE (moduleWithNote (65), nullptr);
    EXPECT_TRUE (p->getKeyboardState().isNoteOn (4, 65));
    EXPECT_GT (peak (left), 0.05f);

    p->getKeyboardState().noteOff (1, 62, 0.0f);
    render();
    EXPECT_EQ (moduleWithNote (62), nullptr);
    EXPECT_NE (moduleWithNote (65), nullptr);
}

// The browser's "Audition" presses a key of the patch manager's own keyboard:
// half velocity on channel 1, sounding until the button is let go, taken
// into the block without allocating. A release for a key it never pressed
// (the pointer merely passing over the button) leaves the host's same note
// alone.
TEST_F (MidiInputTest, TheAuditionKeySoundsUntilReleased)
{
    auto& audition = p->getPatchManager().auditionKeyboardState;
    add (juce::MidiMessage::noteOn (1, 67, static_cast<juce::uint8> (100)));
    render();

    audition.noteOn (1, 60, 0.5f);
    std::vector<float> held;
    {
        ulka::test::AllocationCounter counter;
        p->processBlock (output, midi);
        EXPECT_EQ (counter.count(), 0u);
        held.assign (output.getReadPointer (0), output.getReadPointer (0) + blockSize);
    }
    const auto more = render (8);
    held.insert (held.end(), more.begin(), more.end());

    auto* auditioned = moduleWithNote (60);
    ASSERT_NE (auditioned, nullptr);
    EXPECT_EQ (auditioned->velocity, 64); // 0.5 of 127, rounded
    EXPECT_EQ (auditioned->midiChannel, 1);
    EXPECT_GT (peak (held, held.size() - blockSize), 0.05f) << "still sounding while held";

    audition.noteOff (1, 67, 0.5f);
    render();
    EXPECT_NE (moduleWithNote (67), nullptr);
    EXPECT_NE (moduleWithNote (60), nullptr);

    audition.noteOff (1, 60, 0.5f);
    render();
    EXPECT_EQ (moduleWithNote (60), nullptr);
    EXPECT_NE (moduleWithNote (67), nullptr);
}

TEST_F (MidiInputTest, AllNotesOffReleasesEveryChannel)
{
    add (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)));
    add (juce::MidiMessage::noteOn (9, 64, static_cast<juce::uint8> (100)));
    render();
    ASSERT_TRUE (moduleWithNote (60) != nullptr && moduleWithNote (64) != nullptr);

    add (juce::MidiMessage::allNotesOff (16));
    render();
    EXPECT_EQ (moduleWithNote (60), nullptr);
    EXPECT_EQ (moduleWithNote (64), nullptr);
}

// Messages that play no part: nothing starts, stops or bends.
TEST_F (MidiInputTest, ProgramChangesSystemMessagesAndTruncatedEventsAreIgnored)
{
    add (juce::MidiMessage::noteOn (1, 60, static_cast<juce::uint8> (100)));
    render();
    auto* played = moduleWithNote (60);
    ASSERT_NE (played, nullptr);

    const juce::uint8 sysex[] = { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0xf7 };
    const juce::uint8 shortNoteOff[] = { 0x80, 60 };
    const juce::uint8 shortBend[] = { 0xe0, 0x00 };
    const juce::uint8 dataOnly[] = { 60, 100, 0 };

    add (juce::MidiMessage::programChange (1, 5));
    midi.addEvent (sysex, static_cast<int> (sizeof (sysex)), 3);
    midi.addEvent (shortNoteOff, 2, 4);
    midi.addEvent (shortBend, 2, 5);
    midi.addEvent (dataOnly, 3, 6);
    add (juce::MidiMessage::midiClock(), 7);
    render();

    EXPECT_EQ (moduleWithNote (60), played);
    EXPECT_EQ (played->velocity, 100);
    EXPECT_EQ (played->pitch().pitchBendTarget, 1.0);
}

TEST_F (MidiInputTest, AHeavyMidiBlockDoesNotAllocate)
{
    // The host's buffer has room for what the keyboard adds, as hosts give it.
    p->getKeyboardState().noteOn (1, 48, 0.5f);

    for (int i = 0; i < 100; ++i)
    {
        const int position = (i * 5) % blockSize;
        add (juce::MidiMessage::noteOn (1 + i % 16, 40 + i % 40, static_cast<juce::uint8> (1 + i)), position);
        add (juce::MidiMessage::pitchWheel (1 + i % 16, (i * 163) % 16384), position);
        add (juce::MidiMessage::channelPressureChange (1 + i % 16, i), position);
        add (juce::MidiMessage::aftertouchChange (1 + i % 16, 40 + i % 40, i), position);
        add (juce::MidiMessage::controllerEvent (1, 64, (i % 2) * 127), position);
        add (juce::MidiMessage::noteOff (1 + i % 16, 40 + (i + 7) % 40), position);
    }
    for (int m = 0; m <= 9; ++m)
        p->getModuleNoteQueue().push ({ m, juce::MidiMessage::noteOn (1, 50 + m, static_cast<juce::uint8> (100)) });

    ulka::test::AllocationCounter counter;
    p->processBlock (output, midi);
    EXPECT_EQ (counter.count(), 0u);
    EXPECT_TRUE (midi.isEmpty());
}

TEST_F (MidiInputTest, HeldKeyIsTheFirstKeyDownUntilAllAreUp)
{
    const auto on = [] (int note) { return juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)); };
    const auto off = [] (int note) { return juce::MidiMessage::noteOff (1, note); };

    struct Step { juce::MidiMessage message; int expected; };
    const Step steps[] {
        { on (64), 64 }, { on (67), 64 }, { off (64), 64 }, { off (67), -1 },
        // A repeated note-on is one key; a note-on of velocity 0 lets it go.
        { on (50), 50 }, { on (50), 50 }, { juce::MidiMessage::noteOn (1, 50, static_cast<juce::uint8> (0)), -1 },
        // A stray note-off changes nothing.
        { on (40), 40 }, { off (41), 40 },
        // All notes off leaves no key down.
        { juce::MidiMessage::controllerEvent (1, 123, 0), -1 }, { off (40), -1 }, { on (45), 45 }, { off (45), -1 },
    };

    EXPECT_EQ (p->getHeldKey().load(), -1);

    for (const auto& s : steps)
    {
        add (s.message);
        render();
        EXPECT_EQ (p->getHeldKey().load(), s.expected) << s.message.getDescription();
    }
}
