#include "editor/presets/PresetChooserRequest.h"

#include "patchstore/Paths.h"

#include <gtest/gtest.h>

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

    struct Row { Kind kind; const char* title; juce::String folder; const char* patterns; int flags; };
    const Row rows[] {
        { Kind::loadModulePreset, "Select a TAVO preset to load", master + "/TAVOPresets", "*.tavo;*.xml",
          Flags::openMode | Flags::canSelectFiles },
        { Kind::saveModulePreset, "Select a directory to save your tavo preset...", master + "/Presets/TAVOPresets/User",
          "*.tavo", Flags::saveMode | Flags::canSelectFiles | Flags::warnAboutOverwriting },
        { Kind::loadSequencerPreset, "Select a sequencer preset to load", master + "/SEQPresets", "*.seq",
          Flags::openMode | Flags::canSelectFiles },
        { Kind::saveSequencerPreset, "Select a directory to save your sequencer preset...", master + "/Presets/SEQPresets/User",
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

    EXPECT_FALSE (base.exists()) << "no folder is created for a chooser";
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
    // Saves always start in the user folders.
    EXPECT_EQ (PresetChooserRequest::make (Kind::saveSequencerPreset, m, p).startLocation.getFullPathName(),
               Paths::getPathToPresetsFolder() + "/SEQPresets/User");

    ASSERT_TRUE (patternFolder.deleteRecursively());
    EXPECT_EQ (PresetChooserRequest::make (Kind::loadSequencerPreset, m, p).startLocation.getFullPathName(),
               master + "/SEQPresets");

    // A remembered path that is not absolute names no folder.
    EXPECT_EQ (PresetChooserRequest::make (Kind::loadModulePreset, "relative/path", p).startLocation.getFullPathName(),
               master + "/TAVOPresets");

    moduleFolder.deleteRecursively();
}
