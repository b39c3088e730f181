#include "processor/PluginProcessor.h"

#include "engine/voice/SimpleVoice.h"
#include "engine/voice/ulkavoice.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int sustainController = 64;
constexpr int allNotesOffController = 123;

constexpr int bendCentre = 8192;
constexpr int bendSevenBitTop = 127 * 128; // 16256: a 7-bit wheel's highest value

// Wheel position -1..1 of a 14-bit pitch-bend value. The centre is exactly 0,
// so a released wheel leaves no bend behind; each half is scaled on its own
// so that 0 and the 7-bit top both reach a full range. Values above the 7-bit
// top (a 14-bit wheel's last 127 steps) stay at the full range.
double bendPosition (int value) noexcept
{
    if (value <= bendCentre)
        return static_cast<double> (value - bendCentre) / static_cast<double> (bendCentre);

    return std::min (1.0, static_cast<double> (value - bendCentre)
                              / static_cast<double> (bendSevenBitTop - bendCentre));
}

// Pressure 0..1 from a 7-bit value, on a square curve for finer control at
// light pressure.
float pressureAmount (int value) noexcept
{
    const float t = static_cast<float> (value) / 127.0f;
    return t * t;
}
}

//==============================================================================
// Audio thread. Reads every event from its raw bytes: building a message
// object for a long system-exclusive event would allocate.
void UlkaAudioProcessor::processMidi (juce::MidiBuffer& midiMessages, int numSamples)
{
    // Notes played on the on-screen keyboard join the block (under the
    // keyboard state's own lock), and the keyboard learns which keys the
    // host holds. A block without samples still takes the keyboard's
    // notes, at its start, rather than losing them.
    keyboardState.processNextMidiBuffer (midiMessages, 0, std::max (1, numSamples), true);

    // The browser's audition key, at the start of the block like the
    // on-screen keyboard's notes.
    AuditionNoteQueue::Note audition;

    while (auditionNotes.pop (audition))
    {
        if (audition.velocity > 0)
            handleNoteOn (audition.channel, audition.noteNumber & 0x7f, audition.velocity, 0);
        else
            handleNoteOff (audition.noteNumber & 0x7f, 0);
    }

    const int lastPosition = std::max (0, numSamples - 1);

    // Every event in position order; every channel alike.
    for (const auto metadata : midiMessages)
    {
        const int numBytes = metadata.numBytes;

        if (numBytes < 2)
            continue;

        const auto* bytes = metadata.data;
        const int statusByte = bytes[0];

        // Running data without a status, and system messages, play no part.
        if (statusByte < 0x80 || statusByte >= 0xf0)
            continue;

        const int status = statusByte & 0xf0;
        const int channel = (statusByte & 0x0f) + 1;
        const int data1 = bytes[1] & 0x7f;
        const int data2 = numBytes >= 3 ? (bytes[2] & 0x7f) : -1;
        const int position = juce::jlimit (0, lastPosition, metadata.samplePosition);

        switch (status)
        {
            case 0x90:
                if (data2 > 0)
                    handleNoteOn (channel, data1, data2, position);
                else if (data2 == 0)
                    handleNoteOff (data1, position);
                break;

            case 0x80:
                if (data2 >= 0)
                    handleNoteOff (data1, position);
                break;

            case 0xa0:
                if (data2 >= 0)
                    handlePolyPressure (channel, data1, data2);
                break;

            case 0xb0:
                if (data2 >= 0)
                    handleController (channel, data1, data2);
                break;

            case 0xd0:
                handleChannelPressure (channel, data1);
                break;

            case 0xe0:
                if (data2 >= 0)
                    handlePitchBend (channel, data2 * 128 + data1);
                break;

            default: // program change
                break;
        }
    }

    // Notes that the module panels played on single modules.
    playEditorNotes();

    midiMessages.clear();
}

//==============================================================================
void UlkaAudioProcessor::handleNoteOn (int channel, int noteNumber, int noteVelocity, int position)
{
    trackHeldKey (noteNumber, true);

    // The allocator passes the channel to the modules it starts.
    voiceAllocator->noteChannel = channel;

    if (! sequencer.takesKeyDown (noteNumber, noteVelocity))
        voiceAllocator->on (noteNumber, noteVelocity, position);
}

void UlkaAudioProcessor::handleNoteOff (int noteNumber, int position)
{
    trackHeldKey (noteNumber, false);

    if (! sequencer.takesKeyUp (noteNumber))
        voiceAllocator->off (noteNumber, position);
}

void UlkaAudioProcessor::trackHeldKey (int noteNumber, bool down) noexcept
{
    auto& isDown = keysDown[static_cast<size_t> (noteNumber & 0x7f)];

    // A repeated note-on or a stray note-off changes nothing.
    if (isDown == down)
        return;

    isDown = down;

    if (down)
    {
        if (keysDownCount++ == 0)
            heldKey.store (noteNumber);
    }
    else if (--keysDownCount == 0)
    {
        heldKey.store (-1);
    }
}

void UlkaAudioProcessor::releaseHeldKeys() noexcept
{
    keysDown.fill (false);
    keysDownCount = 0;
    heldKey.store (-1);
}

void UlkaAudioProcessor::handlePolyPressure (int channel, int noteNumber, int value)
{
    const float amount = pressureAmount (value);

    for (auto* voice : voices)
        if (voice->midiChannel == channel && voice->note == noteNumber)
            voice->setPressure (amount);
}

void UlkaAudioProcessor::handleChannelPressure (int channel, int value)
{
    const float amount = pressureAmount (value);

    for (auto* voice : voices)
        if (voice->midiChannel == channel)
            voice->setPressure (amount);
}

void UlkaAudioProcessor::handlePitchBend (int channel, int value)
{
    const double position = bendPosition (value);

    for (auto* voice : voices)
        if (voice->midiChannel == channel)
            voice->bendPitchTo (position);
}

void UlkaAudioProcessor::handleController (int channel, int controller, int value)
{
    if (controller == sustainController)
    {
        setSustainPedal (value >= 64);
        return;
    }

    if (controller == allNotesOffController)
    {
        // Every channel alike, as for every other message. The pedal still
        // holds what it holds, as it would for the single note-offs.
        sequencer.allNotesOff();
        voiceAllocator->off (-1, 0);
        // No note-offs follow for the keys it ends.
        releaseHeldKeys();
        return;
    }

    handleMappedController (channel, controller, value);
}

void UlkaAudioProcessor::setSustainPedal (bool down)
{
    voiceAllocator->sustain = down;

    // While the sequencer plays module 8 by itself, the pedal leaves it alone.
    const bool moduleEightIsSequencers = voiceAllocator->sequencerTakesModule8;

    for (size_t i = 0; i < voices.size(); ++i)
    {
        if (i == 7 && moduleEightIsSequencers)
            continue;

        auto* voice = voices[i];
        voice->setSustained (down);

        // A key let go while the pedal was down is released now.
        if (! down && voice->velocity == 0 && voice->note != -1)
            voice->off (0, 0);
    }
}

void UlkaAudioProcessor::playEditorNotes()
{
    // A failed pop means the head entry is still being written; it waits for
    // the next block.
    std::pair<int, juce::MidiMessage> entry;

    while (tavoNoteQueue.getNumReady() > 0 && tavoNoteQueue.pop (entry))
    {
        const int moduleNumber = entry.first;

        if (moduleNumber < 1 || moduleNumber > static_cast<int> (voices.size()))
            continue;

        auto* voice = voices[static_cast<size_t> (moduleNumber - 1)];
        const auto& message = entry.second;

        if (message.isNoteOn())
            voice->on (message.getNoteNumber(), message.getVelocity(), 0);
        else if (message.isNoteOff())
            voice->off (message.getNoteNumber(), 0);
    }
}

//==============================================================================
// The sequencer's keyboard functions: StepSequencerKeyboard.cpp;
// controller assignments: ProcessorMidiCC.cpp.
