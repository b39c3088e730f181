#include "host/HostFixture.h"
#include "support/ParameterLayoutGolden.h"

namespace ulka::test
{
juce::File HostFixture::bundle()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("ULKA_VST3_BUNDLE", {});
    return juce::File (path);
}

juce::PluginDescription HostFixture::describe()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle().getFullPathName());

    if (found.size() != 1)
        ADD_FAILURE() << "expected one plug-in type in " << bundle().getFullPathName() << ", found " << found.size();

    return found.isEmpty() ? juce::PluginDescription() : *found.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> HostFixture::load (double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (describe(), sampleRate, blockSize, error);

    if (instance == nullptr)
        ADD_FAILURE() << "could not load the plug-in: " << error;

    return instance;
}

std::map<juce::String, int> HostFixture::hostIndices()
{
    std::map<juce::String, int> indices;
    for (const auto& row : readGoldenLayout (goldenLayoutFile (ULKA_TEST_DATA_DIR)))
        indices[row.id] = row.index;
    return indices;
}
}
