#include "processor/PluginProcessor.h"

#include "params/LegacyKeyLayout.h"
#include "patchstore/AUPresetConverter.h"
#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/LegacyStateConverter.h"
#include "patchstore/SafeXml.h"

namespace
{
const juce::Identifier presetBrowserNode { "PresetBrowser" };
const juce::Identifier presetRecordNode { "Patch" };
const juce::Identifier presetPathProperty { "path" };
const juce::Identifier presetNameProperty { "name" };

// The "savedParams" tree of an older preset file, or an invalid tree when the
// file is not one. The extension is compared with its letter case.
juce::ValueTree readOlderPreset (const juce::File& file, const juce::Identifier& stateType)
{
    const auto extension = file.getFileExtension();

    if (extension == ".xml")
    {
        const auto xml = SafeXml::parseFile (file);

        if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType.toString()))
            return {};

        return juce::ValueTree::fromXml (*xml);
    }

    if (extension == ".aupreset")
    {
        const auto records = LegacyStateConverter::readPresetRecords (file);

        // Without one record of a known key the file holds no preset.
        if (records.lower_bound (0) == records.lower_bound (LegacyKeyLayout::numKeys))
            return {};

        return AUPresetConverter::getValueTreeFromKeyValuePairs (records);
    }

    return {};
}
}

void UlkaAudioProcessor::loadPresetFromXml (juce::File& file)
{
    // The read-out shows the preset's name rather than every value it changes.
    showPatchName.store (true);

    const auto tree = readOlderPreset (file, parameters.state.getType());

    if (! tree.isValid())
        return;

    // Applied as a patch: parameters the preset does not name take their
    // defaults, and locked modules and sections keep their values.
    auto patch = patchManager.createPatchTemplate();
    patch.getChildWithName (BrowserIdentifiers::metaDataID)
         .setProperty (BrowserIdentifiers::nameID, file.getFileNameWithoutExtension(), nullptr);
    auto parameterData = patch.getChildWithName (BrowserIdentifiers::paramDataID);

    bool namesAParameter = false;

    for (const auto& child : tree)
    {
        if (! child.hasType (PatchTreeIds::param) || ! child.hasProperty (PatchTreeIds::value))
            continue;

        const auto id = child.getProperty (PatchTreeIds::id).toString();

        if (parameters.getParameter (id) == nullptr)
            continue;

        namesAParameter = true;
        parameterData.appendChild (juce::ValueTree (PatchTreeIds::param, { { PatchTreeIds::id, id },
                                                                           { PatchTreeIds::value, child.getProperty (PatchTreeIds::value) } }),
                                   nullptr);
    }

    // Applying nothing would reset the whole instrument to its defaults.
    if (! namesAParameter)
        return;

    patchManager.restoreState (patch);

    // Recorded only now that the values are in: a failed import must not
    // pass for the current preset.
    auto record = parameters.state.getChildWithName (presetBrowserNode).getChildWithName (presetRecordNode);

    if (record.isValid())
    {
        record.setProperty (presetPathProperty, file.getFullPathName(), nullptr);
        record.setProperty (presetNameProperty, file.getFileNameWithoutExtension(), nullptr);
    }

    // Presets that never set a tempo store 0; they play at 120 bpm.
    replaceZeroTempo();
}
