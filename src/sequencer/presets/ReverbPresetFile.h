#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The five reverb presets, installed as XML files in the machine-wide
// product folder's "ReverbPresets". A preset is a root element with one
// child per reverb parameter; a child names its parameter in the attribute
// "id", and its second attribute, whatever its name, holds the plain value.
class ReverbPresetFile
{
public:
    static constexpr int numPresets = 5;
    static constexpr int numParameters = 8;

    // File names in menu order, slapback to the largest room.
    static const std::array<juce::String, numPresets>& getFileNames();
    // The reverb parameters a preset sets, in the order they are applied.
    static const std::array<juce::String, numParameters>& getParameterIds();

    // The installed file of preset index 0-4; an empty File outside that.
    static juce::File getPresetFile (int index);

    // The preset index that ends a request such as "lrp,3": the number at
    // the end of the text, its sign included, so "lrp,-1" names no preset.
    // No number at the end gives 0.
    static int readIndex (const juce::String& request);

    // Applies preset index to the reverb parameters: each value is clamped
    // into its parameter's range and set with listeners and host notified,
    // without a gesture. An index outside 0-4, or a file that is missing,
    // empty or no XML, changes nothing and gives false. A value that reads
    // as no finite number counts as 0; a parameter the file does not name is
    // left as it is.
    static bool load (juce::AudioProcessorValueTreeState& state, int index);

    ReverbPresetFile() = delete;
};
