/*
 * Finds the built bundle through the ULKA_VST3_BUNDLE environment variable, describes it, and
 * loads it with JUCE's VST3 format. loadAtLayoutDefaults then restores a host state built from the
 * golden layout, so every parameter starts at its default. hostIndices reads the same golden table
 * to map parameter IDs to host indices. Failures are reported through gtest, and the methods still
 * return, so callers must check for an empty description or a null instance.
 */
#include "host/HostFixture.h"
#include "support/ParameterLayoutGolden.h"

#include <cmath>

namespace ulka::test
{
juce::File HostFixture::bundle()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("ULKA_VST3_BUNDLE", {});
    return juce::File (path);
}

// Reports a failure unless the bundle holds exactly one type; with several, the first is used.
juce::PluginDescription HostFixture::describe()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle().getFullPathName());

    if (found.size() != 1)
        ADD_FAILURE() << "expected one plug-in type in " << bundle().getFullPathName() << ", found " << found.size();

    // With nothing found, a default description is returned so the caller still gets a value after
    // the failure.
    return found.isEmpty() ? juce::PluginDescription() : *found.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> HostFixture::load (double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (describe(), sampleRate, blockSize, error);

    // The instance is returned null after the failure, which is why every caller checks it.
    if (instance == nullptr)
        ADD_FAILURE() << "could not load the plug-in: " << error;

    return instance;
}

namespace
{
// The instrument's own state chunk: magic, the text's length (little-endian),
// single-line XML, a zero byte. Every parameter at the layout's default,
// under a patch of its own name.
juce::MemoryBlock layoutDefaultsChunk()
{
    juce::XmlElement state ("STATE");
    auto* patch = state.createNewChildElement ("patch");
    patch->createNewChildElement ("metadata")->setAttribute ("name", "Layout defaults");
    auto* parameterData = patch->createNewChildElement ("parameter_data");

    for (const auto& row : readGoldenLayout (goldenLayoutFile (ULKA_TEST_DATA_DIR)))
    {
        auto* param = parameterData->createNewChildElement ("PARAM");
        param->setAttribute ("id", row.id);
        param->setAttribute ("value", row.defaultValue);
    }

    const auto text = state.toString (juce::XmlElement::TextFormat().singleLine());
    // The length counts UTF-8 bytes, not characters, because those are the bytes written after it.
    const auto length = static_cast<juce::uint32> (text.getNumBytesAsUTF8());

    juce::MemoryOutputStream chunk;
    chunk.write ("\x56\x43\x32\x21", 4);
    chunk.writeInt (static_cast<int> (length));
    chunk.write (text.toRawUTF8(), length);
    chunk.writeByte (0);
    return chunk.getMemoryBlock();
}
}

std::unique_ptr<juce::AudioPluginInstance> HostFixture::loadAtLayoutDefaults (double sampleRate, int blockSize)
{
    auto instance = load (sampleRate, blockSize);

    if (instance == nullptr)
        return nullptr;

    // JUCE's VST3 hosting keeps a plug-in's state as the component's stream,
    // base64 in its own XML; the component's stream is our chunk.
    juce::XmlElement hostState ("VST3PluginState");
    hostState.createNewChildElement ("IComponent")->addTextElement (layoutDefaultsChunk().toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (hostState, block);
    instance->setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    // The test relies on it: every layout parameter now reads its default.
    const auto& params = instance->getParameters();
    int away = 0;

    // The && short-circuits, so away grows only on a mismatch, and only the first three mismatches
    // add failures.
    for (int i = 0; i < 753 && i < params.size(); ++i)
        if (std::abs (params[i]->getValue() - params[i]->getDefaultValue()) > 1.0e-6f && ++away <= 3)
            ADD_FAILURE() << "after restoring the defaults, host index " << i << " (" << params[i]->getName (64)
                          << ") is at " << params[i]->getValue() << ", its default " << params[i]->getDefaultValue();

    return instance;
}

std::map<juce::String, int> HostFixture::hostIndices()
{
    std::map<juce::String, int> indices;
    // A duplicate ID keeps the index of its last row.
    for (const auto& row : readGoldenLayout (goldenLayoutFile (ULKA_TEST_DATA_DIR)))
        indices[row.id] = row.index;
    return indices;
}
}
