/*
 * Every location is built from two roots: the per-user application-data folder that JUCE reports,
 * and the machine-wide one, which a test may replace. The replacement is a function-local static
 * File guarded by a function-local static mutex, so both exist from first use and a test's set
 * cannot race a lookup. Per-user files append the product folder as text to the user root, while
 * the factory folders go through getChildFile on the machine-wide root.
 */
#include "patchstore/Paths.h"

#include <mutex>

namespace
{
// Starts with a separator so that it can be appended as text to a full path name;
// getPathToMasterPresetsFolder drops that first character before getChildFile.
const juce::String productFolder { "/Application Support/Kestrow/Ulka" };
const juce::String defaultPatchFile { "/Standing On The Shoulders Of Giants V2.xml" };

std::mutex& commonRootLock()
{
    static std::mutex lock;
    return lock;
}

juce::File& commonRootOverride()
{
    static juce::File folder;
    return folder;
}

juce::String userProductFolder()
{
    return Paths::getUserApplicationDataFolder().getFullPathName() + productFolder;
}
}

juce::File Paths::getUserApplicationDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File Paths::getCommonApplicationDataFolder()
{
    {
        const std::lock_guard<std::mutex> guard (commonRootLock());

        // A default-constructed File means no override is set, which is why setting juce::File()
        // restores the system folder; the lock is released before the system lookup.
        if (commonRootOverride() != juce::File())
            return commonRootOverride();
    }

    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
}

void Paths::setCommonApplicationDataFolderForTesting (const juce::File& folder)
{
    const std::lock_guard<std::mutex> guard (commonRootLock());
    commonRootOverride() = folder;
}

juce::String Paths::getPathToUserSettingsFile()
{
    return userProductFolder() + "/data.kestrow";
}

juce::Array<juce::File> Paths::getDefaultGlobalDirectoryList()
{
    return { juce::File (getPathToPresetsFolder()), getUserPatchFolder() };
}

// For example, "…/Presets/Standing On The Shoulders Of Giants V2.xml" keeps "Standing On The
// Shoulders Of Giants V2.xml" after the last "/", then "Standing On The Shoulders Of Giants V2"
// before the first ".".
juce::String Paths::getDefaultPatchName()
{
    // The folder part goes first, so a "." in a folder name cannot cut the name.
    return (getPathToPresetsFolder() + defaultPatchFile)
        .fromLastOccurrenceOf ("/", false, false)
        .upToFirstOccurrenceOf (".", false, false);
}

juce::String Paths::getPathToMasterPresetsFolder()
{
    // Through getChildFile, so that a root of "/" gives no doubled separator.
    return getCommonApplicationDataFolder().getChildFile (productFolder.substring (1)).getFullPathName();
}

juce::String Paths::getPathToPresetsFolder()
{
    return getPathToMasterPresetsFolder() + "/Presets";
}

juce::File Paths::getUserPatchFolder()
{
    return juce::File (getUserApplicationDataFolder().getFullPathName() + "/Audio/Presets/Kestrow/Ulka");
}

juce::File Paths::getUserFilesChooserFolder()
{
    for (const auto type : { juce::File::userDesktopDirectory, juce::File::userDocumentsDirectory })
        if (const auto folder = juce::File::getSpecialLocation (type); folder.isDirectory())
            return folder;

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

juce::String Paths::getPathToUserPresetsFolder()
{
    return userProductFolder() + "/Presets";
}

juce::String Paths::getPathToMidiCCXML()
{
    return userProductFolder() + "/midicc.xml";
}

juce::String Paths::getPathToMButtonPresetStateFile()
{
    return userProductFolder() + "/presets.xml";
}

juce::File Paths::getRescanMarkerFile()
{
    return juce::File (userProductFolder() + "/.scan");
}
