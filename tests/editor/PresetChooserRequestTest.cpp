#include "editor/presets/PresetChooserRequest.h"

#include "patchstore/Paths.h"
#include "support/ReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{
using Kind = PresetChooserRequest::Kind;
using Flags = juce::FileBrowserComponent::FileChooserFlags;

struct CommonRoot
{
    explicit CommonRoot (const juce::File& folder) { Paths::setCommonApplicationDataFolderForTesting (folder); }
    ~CommonRoot() { Paths::setCommonApplicationDataFolderForTesting (previous); }

    juce::File previous = Paths::getCommonApplicationDataFolder();
};
}

TEST (PresetChooserRequest, TitlesFoldersPatternsAndModes)
{
    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("chooser root");
    const CommonRoot root (base);
    const auto master = base.getFullPathName() + "/Application Support/Kestrow/Ulka";
    // Without the factory content, saves start in the user's own folders.
    const auto own = Paths::getUserApplicationDataFolder().getFullPathName() + "/Application Support/Kestrow/Ulka/Presets";

    struct Row { Kind kind; const char* title; juce::String folder; const char* patterns; int flags; };
    const Row rows[] {
        { Kind::loadModulePreset, "Select a TAVO preset to load", master + "/TAVOPresets", "*.tavo;*.xml",
          Flags::openMode | Flags::canSelectFiles },
        { Kind::saveModulePreset, "Select a directory to save your tavo preset...", own + "/TAVOPresets/User",
          "*.tavo", Flags::saveMode | Flags::canSelectFiles | Flags::warnAboutOverwriting },
        { Kind::loadSequencerPreset, "Select a sequencer preset to load", master + "/SEQPresets", "*.seq",
          Flags::openMode | Flags::canSelectFiles },
        { Kind::saveSequencerPreset, "Select a directory to save your sequencer preset...", own + "/SEQPresets/User",
          "*.seq", Flags::saveMode | Flags::canSelectFiles | Flags::warnAboutOverwriting },
    };

    for (const auto& row : rows)
    {
        const auto request = PresetChooserRequest::make (row.kind, {}, {});
        EXPECT_EQ (request.title, juce::String (row.title));
        EXPECT_EQ (request.startLocation.getFullPathName(), row.folder) << row.title;
        EXPECT_EQ (request.patterns, juce::String (row.patterns)) << row.title;
        EXPECT_EQ (request.getBrowserFlags(), row.flags) << row.title;
    }

    EXPECT_FALSE (base.exists()) << "nothing is created in the machine-wide folder";
}

TEST (PresetChooserRequest, SavesStartInTheSharedUserFolderOnlyWhileItCanBeWritten)
{
    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("shared root", "", false);
    const CommonRoot root (base);

    for (const auto& [kind, below] : { std::pair { Kind::saveModulePreset, "/TAVOPresets/User" },
                                       std::pair { Kind::saveSequencerPreset, "/SEQPresets/User" } })
    {
        SCOPED_TRACE (below);
        const juce::File shared (Paths::getPathToPresetsFolder() + below);
        const juce::File own (Paths::getPathToUserPresetsFolder() + below);
        own.deleteRecursively();
        ASSERT_TRUE (shared.createDirectory().wasOk());

        EXPECT_EQ (PresetChooserRequest::make (kind, {}, {}).startLocation, shared);
        EXPECT_FALSE (own.exists());

        {
            ulka::test::ReadOnlyFolder locked (shared);
            ASSERT_TRUE (locked.enforced) << "the folder still takes new files";
            EXPECT_EQ (PresetChooserRequest::make (kind, {}, {}).startLocation, own);
            EXPECT_TRUE (own.isDirectory()) << "made for the chooser to open in";
        }

        // An own folder that cannot be made is still offered: the save
        // there reports why it failed.
        ASSERT_TRUE (shared.deleteRecursively());
        ASSERT_TRUE (own.deleteRecursively());
        ASSERT_TRUE (own.replaceWithText ("in the way"));
        EXPECT_EQ (PresetChooserRequest::make (kind, {}, {}).startLocation, own);
        own.deleteFile();
    }

    base.deleteRecursively();
}

TEST (PresetChooserRequest, LoadsStartWhereTheLastPresetCameFromWhileThatFolderExists)
{
    const auto tmp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const CommonRoot root (tmp.getChildFile ("chooser root"));
    const auto master = Paths::getPathToMasterPresetsFolder();

    const auto moduleFolder = tmp.getNonexistentChildFile ("my modules", "", false);
    const auto patternFolder = tmp.getNonexistentChildFile ("my patterns", "", false);
    ASSERT_TRUE (moduleFolder.createDirectory().wasOk());
    ASSERT_TRUE (patternFolder.createDirectory().wasOk());

    const auto m = moduleFolder.getFullPathName();
    const auto p = patternFolder.getFullPathName();

    EXPECT_EQ (PresetChooserRequest::make (Kind::loadModulePreset, m, p).startLocation, moduleFolder);
    EXPECT_EQ (PresetChooserRequest::make (Kind::loadSequencerPreset, m, p).startLocation, patternFolder);
    // Saves never start in a remembered folder.
    EXPECT_EQ (PresetChooserRequest::make (Kind::saveSequencerPreset, m, p).startLocation.getFullPathName(),
               Paths::getPathToUserPresetsFolder() + "/SEQPresets/User");

    ASSERT_TRUE (patternFolder.deleteRecursively());
    EXPECT_EQ (PresetChooserRequest::make (Kind::loadSequencerPreset, m, p).startLocation.getFullPathName(),
               master + "/SEQPresets");

    // A remembered path that is not absolute names no folder.
    EXPECT_EQ (PresetChooserRequest::make (Kind::loadModulePreset, "relative/path", p).startLocation.getFullPathName(),
               master + "/TAVOPresets");

    moduleFolder.deleteRecursively();
}
