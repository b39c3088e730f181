/*
 * Node creation is handed to LegacyStateConverter unchanged, and tree building uses a key table
 * made on the first call and shared by every later call.
 */
#include "patchstore/AUPresetConverter.h"

#include "patchstore/LegacyStateConverter.h"

void AUPresetConverter::createNode (const juce::String& id, float value, juce::ValueTree& tree)
{
    LegacyStateConverter::createNode (id, value, tree);
}

juce::ValueTree AUPresetConverter::getValueTreeFromKeyValuePairs (std::map<int, float> records)
{
    // Built on first use, read-only afterwards.
    static const auto keyTable = LegacyStateConverter::makeKeyTable();
    return LegacyStateConverter::buildTree (records, keyTable, &AUPresetConverter::createNode);
}
