#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <optional>

// The sequencer preset ".seq": the step pattern and the sequencer's settings
// as 38 plain values (each parameter's value in its own range), every one
// followed by ",", on one line with nothing else. Shares its number form
// with the module preset ".tavo".
class SequencerPresetFile
{
public:
    static constexpr int numValues = 38;

    // A ".seq" file is a few hundred bytes; anything this large is not one.
    static constexpr juce::int64 maxFileBytes = 64 * 1024;

    using Values = std::array<double, numValues>;

    // The parameter IDs in file order: step notes, gates and velocities, the
    // four swings, then output, rate, steps, start, start module, octaves,
    // mode, scale, hold and set. Run state, host sync, rhythm and the reset
    // switches are not stored: a preset is a pattern, not a transport.
    static const std::array<juce::String, numValues>& getParameterIds();

    // The file text for the state's current values. A parameter the state
    // does not hold is written as "0," so the other fields keep their places.
    static juce::String createText (juce::AudioProcessorValueTreeState& state);

    // The values of ".seq" text, or nothing when the text is not a sequencer
    // preset: fewer than 38 fields, or a field that is not a finite number.
    // A partial pattern would otherwise zero whatever the file lacks. Text
    // after the 38th field is ignored.
    static std::optional<Values> parseText (const juce::String& text);

    // Writes the state's values to file, replacing it whole or not at all;
    // nothing is created when the write fails, and the result says why.
    static juce::Result save (juce::AudioProcessorValueTreeState& state, const juce::File& file);

    // Reads file and sets the 38 parameters in file order, each clamped into
    // its range, listeners and host notified, no gesture. A missing file, a
    // folder or a file that is not a sequencer preset changes nothing and
    // gives false.
    static bool load (juce::AudioProcessorValueTreeState& state, const juce::File& file);

    SequencerPresetFile() = delete;
};
