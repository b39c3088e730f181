// Presets of the earlier version in the patch folders: recognising them during
// library scans, and converting them into patch files on request.

#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/PatchFileName.h"
#include "patchstore/SafeXml.h"
#include "patchstore/ULKA_PatchManager.h"

#include <unordered_map>

namespace
{
const juce::String savedParamsTag { "savedParams" };
const juce::String convertedCollection { "User" };

// The earlier version wrote every parameter; a "savedParams" document with
// fewer children is something else and is left to the scan to judge.
constexpr int minimumLegacyChildren = 9;

bool hasExtension (const juce::File& file, const char* extension)
{
    return file.getFileExtension().equalsIgnoreCase (extension);
}

std::unique_ptr<juce::XmlElement> parseSavedParams (const juce::File& file)
{
    auto xml = SafeXml::parseFile (file);

    // Compared with its case: XML tags are case-sensitive.
    if (xml == nullptr || xml->getTagName() != savedParamsTag)
        return {};

    return xml;
}

// The closing rescan of a conversion reports its progress to the task but
// runs to its end: stopped halfway it would leave the library holding only
// the patches it had reached.
class RescanToTheEnd : public PatchLibrary::ScanTask
{
public:
    explicit RescanToTheEnd (PatchLibrary::ScanTask& taskToInform) : task (taskToInform) {}

    bool shouldStopScanning() override { return false; }
    void setScanProgress (double progress) override { task.setScanProgress (progress); }

private:
    PatchLibrary::ScanTask& task;
};
}

bool ULKA_PatchManager::isLegacyPresetFile (const juce::File& file)
{
    if (hasExtension (file, ".aupreset"))
        return LegacyStateConverter::holdsReadableRecords (file);

    if (hasExtension (file, ".xml"))
    {
        const auto xml = parseSavedParams (file);
        return xml != nullptr && xml->getNumChildElements() >= minimumLegacyChildren;
    }

    return false;
}

juce::ValueTree ULKA_PatchManager::readLegacyTree (const juce::File& file) const
{
    if (hasExtension (file, ".aupreset"))
        return legacyConverter.convertFromFile (file);

    // The number of children was judged by the scan that listed the file.
    if (hasExtension (file, ".xml"))
        if (const auto xml = parseSavedParams (file))
            return juce::ValueTree::fromXml (*xml);

    return {};
}

juce::Result ULKA_PatchManager::findFreePatchName (juce::ValueTree& metadata, const juce::String& folder,
                                                   const juce::String& name, juce::File& target)
{
    // Ends: the library and the folder hold only so many names.
    for (int number = 0;; ++number)
    {
        const auto candidate = number == 0 ? name : name + " (" + juce::String (number) + ")";
        juce::File file;

        // The name comes from a file the user may have got from anywhere; it
        // must make a file in folder and nowhere else.
        if (auto resolved = PatchFileName::resolve (folder, candidate, file); resolved.failed())
            return resolved;

        metadata.setProperty (BrowserIdentifiers::nameID, candidate, nullptr);

        if (! library->testForDuplicatePatch (metadata) && ! file.exists())
        {
            target = file;
            return juce::Result::ok();
        }
    }
}

KwJuce_UniversalPatchManager::LegacyConversion ULKA_PatchManager::convertLegacyPatches (PatchLibrary::ScanTask* task,
                                                                                        juce::String folder)
{
    LegacyConversion outcome;

    if (folder.isEmpty() && defaultPatchFolders.size() >= 2)
        folder = defaultPatchFolders[1].getFullPathName();

    // A copy: the list belongs to the library, and a scan finishing on the
    // message thread replaces it.
    const auto files = library->legacyFiles;
    const auto numFiles = static_cast<int> (files.size());

    // Where each parameter sits in a fresh template; every template has the
    // same order.
    std::unordered_map<juce::String, int> positionOfId;

    for (int i = 0; i < numFiles; ++i)
    {
        if (task != nullptr)
        {
            if (task->shouldStopScanning())
            {
                outcome.stopped = true;
                break;
            }

            task->setScanProgress (static_cast<double> (i + 1) / static_cast<double> (numFiles));
        }

        const auto& file = files[static_cast<size_t> (i)];
        const auto legacy = readLegacyTree (file);

        if (! legacy.isValid())
        {
            outcome.problems.add ("\"" + file.getFullPathName() + "\" no longer holds a preset of the earlier version.");
            continue;
        }

        auto patch = createPatchTemplateWithDefaultParameters();
        auto metadata = patch.getChildWithName (BrowserIdentifiers::metaDataID);
        auto data = patch.getChildWithName (BrowserIdentifiers::paramDataID);

        if (positionOfId.empty())
            for (int position = 0; position < data.getNumChildren(); ++position)
                positionOfId.emplace (data.getChild (position)[PatchTreeIds::id].toString(), position);

        metadata.setProperty (BrowserIdentifiers::collectionID, convertedCollection, nullptr);

        // Values for parameters this version no longer has are dropped.
        for (const auto& child : legacy)
            if (const auto found = positionOfId.find (child[PatchTreeIds::id].toString()); found != positionOfId.end())
                data.getChild (found->second).copyPropertiesFrom (child, nullptr);

        juce::File target;

        if (auto named = findFreePatchName (metadata, folder, file.getFileNameWithoutExtension(), target); named.failed())
        {
            outcome.problems.add ("\"" + file.getFullPathName() + "\" was not converted: " + named.getErrorMessage());
            continue;
        }

        if (! writePatchFile (patch, target))
        {
            outcome.problems.add ("\"" + target.getFullPathName() + "\" could not be written.");
            continue;
        }

        outcome.written.add (target);
    }

    if (task != nullptr)
    {
        RescanToTheEnd rescanTask (*task);
        library->rescanFromPatchFiles (&rescanTask, patchFolders, scanList, isLegacyFile);
    }
    else
    {
        library->rescanFromPatchFiles (nullptr, patchFolders, scanList, isLegacyFile);
    }

    return outcome;
}
