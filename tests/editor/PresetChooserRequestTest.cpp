/*
 * Checks PresetChooserRequest::make, which turns a kind and the remembered module and sequencer
 * folders into a title, a start folder, file patterns and browser flags. CommonRoot points the
 * machine-wide data folder at a temporary folder for one test, so the shared preset folder can be
 * made absent, writable or locked. Saves, and loads with nothing remembered, start in the shared
 * user folder while it can be written, and otherwise in the user's own folder. Loads start in a
 * remembered folder only while it exists and its path is absolute.
 */
#include "editor/presets/PresetChooserRequest.h"

#include "patchstore/Paths.h"
#include "support/ReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{
using Kind = PresetChooserRequest::Kind;
using Flags = juce::FileBrowserComponent::FileChooserFlags;

// previous is initialised before the constructor body runs, so it captures the folder in effect
// before the override. The destructor puts that folder back.
struct CommonRoot
{
    explicit CommonRoot (const juce::File& folder) { Paths::setCommonApplicationDataFolderForTesting (folder); }
    ~CommonRoot() { Paths::setCommonApplicationDataFolderForTesting (previous); }

    juce::File previous = Paths::getCommonApplicationDataFolder();
};
}

TEST (PresetChooserRequest, TitlesFoldersPatternsAndModes)
{
    // base is never created. The check at the end shows that make itself creates nothing under it.
    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("chooser root");
    const CommonRoot root (base);
    // Without the factory content, saves start in the user's own folders,
    // and so do loads until a preset was loaded.
    const auto own = Paths::getUserApplicationDataFolder().getFullPathName() + "/Application Support/Kestrow/Ulka/Presets";

    struct Row { Kind kind; const char* title; juce::String folder; const char* patterns; int flags; };
    const Row rows[] {
        { Kind::loadModulePreset, "Select a TAVO preset to load", own + "/TAVOPresets/User", "*.tavo;*.xml",
          Flags::openMode | Flags::canSelectFiles },
        { Kind::saveModulePreset, "Select a directory to save your tavo preset...", own + "/TAVOPresets/User",
          "*.tavo", Flags::saveMode | Flags::canSelectFiles },
        { Kind::loadSequencerPreset, "Select a sequencer preset to load", own + "/SEQPresets/User", "*.seq",
          Flags::openMode | Flags::canSelectFiles },
        { Kind::saveSequencerPreset, "Select a directory to save your sequencer preset...", own + "/SEQPresets/User",
          "*.seq", Flags::saveMode | Flags::canSelectFiles },
    };

    for (const auto& row : rows)
    {
        // Empty remembered folders, so every start folder comes from the kind alone.
        const auto request = PresetChooserRequest::make (row.kind, {}, {});
        EXPECT_EQ (request.title, juce::String (row.title));
        EXPECT_EQ (request.startLocation.getFullPathName(), row.folder) << row.title;
        EXPECT_EQ (request.patterns, juce::String (row.patterns)) << row.title;
        // Both loads use open mode and both saves use save mode, all with canSelectFiles. A module
        // load accepts "*.xml" as well as "*.tavo", but a module save offers "*.tavo" only.
        EXPECT_EQ (request.getBrowserFlags(), row.flags) << row.title;
    }

    EXPECT_FALSE (base.exists()) << "nothing is created in the machine-wide folder";
}

// A first load (nothing remembered) starts where the save of its kind would
// save, whichever folder that is for this user.
TEST (PresetChooserRequest, SavesAndFirstLoadsStartInTheSharedUserFolderOnlyWhileItCanBeWritten)
{
    // A fresh, unused root, so the shared folder exists only once the loop creates it.
    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("shared root", "", false);
    const CommonRoot root (base);

    struct Row { Kind save, load; const char* below; };
    const Row rows[] { { Kind::saveModulePreset, Kind::loadModulePreset, "/TAVOPresets/User" },
                       { Kind::saveSequencerPreset, Kind::loadSequencerPreset, "/SEQPresets/User" } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.below);
        const juce::File shared (Paths::getPathToPresetsFolder() + row.below);
        const juce::File own (Paths::getPathToUserPresetsFolder() + row.below);
        const auto expectBothStartIn = [&row] (const juce::File& folder)
        {
            EXPECT_EQ (PresetChooserRequest::make (row.save, {}, {}).startLocation, folder);
            EXPECT_EQ (PresetChooserRequest::make (row.load, {}, {}).startLocation, folder);
        };
        // Removing the own folder lets the test see whether make creates it.
        own.deleteRecursively();
        ASSERT_TRUE (shared.createDirectory().wasOk());

        // While the shared folder is writable, both kinds start there and the own folder is not
        // made.
        expectBothStartIn (shared);
        EXPECT_FALSE (own.exists());

        {
            // Locked, the shared folder loses to the own folder, which make creates.
            ulka::test::ReadOnlyFolder locked (shared);
            ASSERT_TRUE (locked.enforced) << "the folder still takes new files";
            expectBothStartIn (own);
            EXPECT_TRUE (own.isDirectory()) << "made for the chooser to open in";
        }

        // An own folder that cannot be made is still offered: the save
        // there reports why it failed.
        ASSERT_TRUE (shared.deleteRecursively());
        ASSERT_TRUE (own.deleteRecursively());
        // A plain file now occupies the own folder's path, so the folder cannot be created, yet
        // make still returns it.
        ASSERT_TRUE (own.replaceWithText ("in the way"));
        expectBothStartIn (own);
        own.deleteFile();
    }

    base.deleteRecursively();
}

TEST (PresetChooserRequest, LoadsStartWhereTheLastPresetCameFromWhileThatFolderExists)
{
    const auto tmp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // This root is never created, so no shared folder exists and the own folders are used.
    const CommonRoot root (tmp.getChildFile ("chooser root"));
    // Nothing installed: the user's own folders are where saves go.
    const auto own = Paths::getPathToUserPresetsFolder();

    const auto moduleFolder = tmp.getNonexistentChildFile ("my modules", "", false);
    const auto patternFolder = tmp.getNonexistentChildFile ("my patterns", "", false);
    ASSERT_TRUE (moduleFolder.createDirectory().wasOk());
    ASSERT_TRUE (patternFolder.createDirectory().wasOk());

    const auto m = moduleFolder.getFullPathName();
    const auto p = patternFolder.getFullPathName();

    // A module load takes the first remembered folder and a sequencer load the second.
    EXPECT_EQ (PresetChooserRequest::make (Kind::loadModulePreset, m, p).startLocation, moduleFolder);
    EXPECT_EQ (PresetChooserRequest::make (Kind::loadSequencerPreset, m, p).startLocation, patternFolder);
    // Saves never start in a remembered folder.
    EXPECT_EQ (PresetChooserRequest::make (Kind::saveSequencerPreset, m, p).startLocation.getFullPathName(),
               own + "/SEQPresets/User");

    // With the remembered pattern folder gone, a sequencer load falls back to the own sequencer
    // folder.
    ASSERT_TRUE (patternFolder.deleteRecursively());
    EXPECT_EQ (PresetChooserRequest::make (Kind::loadSequencerPreset, m, p).startLocation.getFullPathName(),
               own + "/SEQPresets/User");

    // A remembered path that is not absolute names no folder.
    EXPECT_EQ (PresetChooserRequest::make (Kind::loadModulePreset, "relative/path", p).startLocation.getFullPathName(),
               own + "/TAVOPresets/User");

    moduleFolder.deleteRecursively();
}
