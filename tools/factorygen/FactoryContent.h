#pragma once

#include "processor/PluginProcessor.h"
#include "support/BareProcessor.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace ulka::factory
{
// One file of the factory content: its path below the master folder and its
// complete text.
struct FactoryFile
{
    juce::String relativePath;
    juce::String text;
};

// A parameter state built from the instrument's layout, owned by a processor
// that does nothing.
struct LayoutState
{
    ulka::test::BareProcessor processor;
    juce::AudioProcessorValueTreeState state { processor, nullptr, "savedParams", UlkaAudioProcessor::createParameterLayout() };
};

// The patch folder's place of the four slot patches, below the master folder.
inline const juce::String alphaCollectionFolder { "Presets/Alpha Patches V2" };
// The collection and folder of the "Mono" and "Poly" starting patches.
inline const juce::String startingPointsCollection { "Starting Points" };
inline const juce::String startingPointsFolder { "Presets/" + startingPointsCollection };

// Everything the instrument ships in its master folder: the four slot
// patches and the "Mono" and "Poly" starting patches (every parameter, at
// the layout's default unless the design says otherwise) and the five
// reverb presets. Built from the parameter layout,
// so a parameter added to the layout reaches every patch at its default.
class FactoryContent
{
public:
    static std::vector<FactoryFile> generateAll();

    // Writes the files under masterFolder; files whose text is already right
    // are left untouched. Returns the number of files written, or -1 when a
    // write failed.
    static int writeAll (const juce::File& masterFolder);
};
}
