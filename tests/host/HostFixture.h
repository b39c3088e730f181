#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>

namespace ulka::test
{
// Loads the built Ulka.vst3 through JUCE's VST3 hosting, as a host would.
// The bundle path comes from ULKA_VST3_BUNDLE (set by CTest).
class HostFixture : public ::testing::Test
{
protected:
    static juce::File bundle();
    static juce::PluginDescription describe();
    static std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate, int blockSize);
    // load(), then a host restore of a state that holds every layout
    // parameter at its default, so that the test starts from the layout's
    // sound whatever the machine holds: with the factory content installed a
    // new instance starts on the start-up patch instead.
    static std::unique_ptr<juce::AudioPluginInstance> loadAtLayoutDefaults (double sampleRate, int blockSize);
    // Host index of each parameter ID, from the golden layout.
    static std::map<juce::String, int> hostIndices();
};
}
