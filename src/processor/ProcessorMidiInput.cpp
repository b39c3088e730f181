#include "processor/PluginProcessor.h"

#include "engine/simplevoice.h"

// Minimal MIDI input: notes to the allocator. Pitch bend, pressure, the
// sustain pedal, controllers, the on-screen keyboard and single-module notes
// join here with the full MIDI handling.
void UlkaAudioProcessor::processMidi (juce::MidiBuffer& midiMessages, int numSamples)
{
    for (const auto metadata : midiMessages)
    {
        // Read from the raw bytes: building a message object for a long
        // system-exclusive event would allocate.
        if (metadata.numBytes < 3)
            continue;

        const auto* bytes = metadata.data;
        const int status = bytes[0] & 0xf0;
        const int noteNumber = bytes[1] & 0x7f;
        const int noteVelocity = bytes[2] & 0x7f;
        const int samplePosition = juce::jlimit (0, juce::jmax (0, numSamples - 1), metadata.samplePosition);

        if (status == 0x90 && noteVelocity > 0)
        {
            voiceAllocator->noteChannel = (bytes[0] & 0x0f) + 1;
            voiceAllocator->on (noteNumber, noteVelocity, samplePosition);
        }
        else if (status == 0x80 || status == 0x90)
        {
            voiceAllocator->off (noteNumber, samplePosition);
        }
    }
}
