#pragma once

#include "browser/AlertTestSupport.h"
#include "browser/PanelTestSupport.h"
#include "browser/shell/ULKA_PatchBrowser.h"
#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/Paths.h"
#include "processor/ProcessorTestSupport.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <memory>

namespace ulka::test
{
// The committed factory content in the test run's machine-wide folder and a
// fresh user folder (no settings, library or slot file, no user patches), so
// that a processor made afterwards scans the factory patches and starts with
// its start-up patch. Everything is removed again at the end.
class InstalledFactoryContent
{
public:
    InstalledFactoryContent()
    {
        removeUserFiles();
        const auto source = juce::File (ULKA_TEST_DATA_DIR).getSiblingFile ("src").getChildFile ("resources/factory");
        installed = source.copyDirectoryTo (master);
    }

    ~InstalledFactoryContent()
    {
        master.deleteRecursively();
        removeUserFiles();
    }

    static void removeUserFiles()
    {
        userProductFolder().deleteRecursively();
        userPatchFolder().deleteRecursively();
    }

    static juce::File userProductFolder() { return juce::File (Paths::getPathToUserSettingsFile()).getParentDirectory(); }
    static juce::File userPatchFolder() { return Paths::getDefaultGlobalDirectoryList()[1]; }
    const juce::File master { Paths::getPathToMasterPresetsFolder() };
    bool installed = false;
};

// Which of its three modes the bottom bar shows.
inline juce::String barMode (const KwJuce_ZUZ_BottomBar& bar)
{
    if (! bar.prevButton.isVisible())
        return "folder";

    return bar.saveButton.isVisible() ? "save" : "library";
}

// A real processor over the factory content, and the browser its editor
// would build.
struct ShellStage : ::testing::Test
{
    ShellStage() { ignoreXErrors(); }

    ~ShellStage() override
    {
        browser.reset();
        pumpFor (20);
    }

    // The browser an editor opened (again) would build; the previous one goes first.
    ULKA_PatchBrowser& makeBrowser()
    {
        browser.reset();
        browser = std::make_unique<ULKA_PatchBrowser> (manager(), std::make_unique<ZUZ_StyleSheet>());
        return *browser;
    }

    ULKA_PatchManager& manager() { return processor->getPatchManager(); }
    juce::ValueTree& guiState() { return *BrowserGuiState::getOrCreate (manager()); }

    InstalledFactoryContent factory;
    std::unique_ptr<UlkaAudioProcessor> processor = makeProcessor();
    std::unique_ptr<ULKA_PatchBrowser> browser;
};
}
