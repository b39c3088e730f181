#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <map>

// Turns the decoded records of an older ".aupreset" file into the
// "savedParams" tree that the preset import applies: the same tree, node for
// node, as LegacyStateConverter::getValueTreeFromKeyValuePairs gives for the
// same records. Holds no data.
class AUPresetConverter
{
public:
    // Appends "PARAM" {"id" = id, "value" = value as a double} as the last
    // child of `tree`, without undo; the node is dropped when `tree` is invalid.
    static void createNode (const juce::String& id, float value, juce::ValueTree& tree);

    static juce::ValueTree getValueTreeFromKeyValuePairs (std::map<int, float> records);

    AUPresetConverter() = delete;
};
