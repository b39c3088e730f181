#pragma once

#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/KwJuce_UniversalPatchManager.h"
#include "patchstore/Paths.h"
#include "processor/ProcessorTestSupport.h"

#include <initializer_list>
#include <map>
#include <utility>

namespace ulka::test
{
// A fresh factory patch folder holding the given patches (every parameter at
// its default but the values named), and no library, settings or slot file,
// so a processor made afterwards starts with no current patch and finds them
// all. Everything is removed again at the end.
class FactoryPatchFolder
{
public:
    using Values = std::map<juce::String, double>;

    FactoryPatchFolder (std::initializer_list<std::pair<juce::String, Values>> patches)
    {
        removeUserFiles();
        folder.deleteRecursively();
        folder.createDirectory();

        {
            auto maker = makeProcessor();

            for (const auto& [name, values] : patches)
                allWritten = writePatch (*maker, name, values) && allWritten;
        }

        // The processor above wrote its slot file when it closed.
        removeUserFiles();
    }

    ~FactoryPatchFolder()
    {
        removeUserFiles();
        folder.deleteRecursively();
    }

    juce::File patchFile (const juce::String& name) const { return folder.getChildFile (name + ".xml"); }

    static juce::File slotFile() { return juce::File (Paths::getPathToMButtonPresetStateFile()); }

    static void removeUserFiles()
    {
        const auto userFolder = juce::File (Paths::getPathToUserSettingsFile()).getParentDirectory();
        userFolder.getChildFile ("ZUZ_md_lib.xml").deleteFile();
        juce::File (Paths::getPathToUserSettingsFile()).deleteFile();
        slotFile().deleteFile();
    }

    const juce::File folder { Paths::getPathToPresetsFolder() };
    bool allWritten = true;

private:
    bool writePatch (UlkaAudioProcessor& maker, const juce::String& name, const Values& values) const
    {
        namespace BI = BrowserIdentifiers;
        auto patch = maker.getPatchManager().createPatchTemplateWithDefaultParameters();
        auto metadata = patch.getChildWithName (BI::metaDataID);
        metadata.setProperty (BI::nameID, name, nullptr);
        metadata.setProperty (BI::authorID, "Kestrow", nullptr);
        metadata.setProperty (BI::collectionID, "Factory", nullptr);

        for (auto param : patch.getChildWithName (BI::paramDataID))
            if (const auto found = values.find (param["id"].toString()); found != values.end())
                param.setProperty ("value", found->second, nullptr);

        return KwJuce_UniversalPatchManager::writePatchFile (patch, patchFile (name));
    }
};
}
