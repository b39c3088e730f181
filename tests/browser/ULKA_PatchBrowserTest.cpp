/*
 * Tests ULKA_PatchBrowser on the ShellStage fixture, which holds a processor, its patch manager
 * and the browser built by makeBrowser(). The tests run in order through construction, layout and
 * painting, the first showing, font and editor scale, collections and teardown. Construction is
 * checked against the stored GUI state flags and the state tree held by the manager, and opening
 * must show the loaded patch without loading anything. Layout is checked as exact bounds at 1000
 * by 800, and the border as pixels and hit tests. Later tests replace task bodies, dialogs and the
 * trash with test lambdas, so rescans, failed deletes and teardown order can be watched.
 */
#include "browser/ShellTestSupport.h"

#include "support/PixelChecks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using namespace ulka::test;
namespace BI = BrowserIdentifiers;
namespace GS = BrowserGuiState;

// The test asserts this is the patch the manager has loaded at start before relying on it.
const juce::String startUpPatch { "Standing On The Shoulders Of Giants V2" };

//==============================================================================
// Construction

TEST_F (ShellStage, TheStoredArrangementComesBackWithTheMatchingBottomBar)
{
    ASSERT_TRUE (factory.installed);

    // Each case gives the two stored flags and the panels and bottom-bar mode the new browser must
    // show.
    struct Case
    {
        const char* name;
        bool folderFlag, saveFlag;
        bool saveShown, folderShown;
        const char* bar;
    };

    const Case cases[] {
        { "neither", false, false, false, false, "library" },
        { "save panel", false, true, true, false, "save" },
        { "folder panel", true, false, false, true, "folder" },
        { "both: the save panel wins", true, true, true, false, "save" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        guiState().setProperty (GS::addCollectionVisibleID, c.folderFlag, nullptr);
        guiState().setProperty (GS::saveMenuVisibleID, c.saveFlag, nullptr);

        // The browser is reset at the end of each case, so every case builds from scratch under
        // its own flags.
        auto& b = makeBrowser();

        // The browser itself is still hidden after building, while the library panel is always
        // visible inside it.
        EXPECT_FALSE (b.isVisible());
        EXPECT_TRUE (b.patchLibrary.isVisible());
        EXPECT_EQ (b.savePanel.isVisible(), c.saveShown);
        EXPECT_EQ (b.addCollectionMenu.isVisible(), c.folderShown);
        EXPECT_EQ (barMode (b.bottomBar), c.bar);
        // Building reads the flags and leaves them as they were.
        EXPECT_EQ ((bool) guiState()[GS::saveMenuVisibleID], c.saveFlag);
        EXPECT_EQ ((bool) guiState()[GS::addCollectionVisibleID], c.folderFlag);

        browser.reset();
    }
}

TEST_F (ShellStage, ABrowserBuiltAgainSharesTheStateTreeOfTheFirst)
{
    // The handle is copied out so it outlives the first browser.
    auto shared = makeBrowser().guiProperties;
    shared->setProperty (GS::searchBarTextID, "Gongs", nullptr);
    browser.reset();

    auto& second = makeBrowser();

    // Both browsers hold the manager's own state tree, so text written through the first handle is
    // read back by the second.
    EXPECT_EQ (second.guiProperties, shared);
    EXPECT_EQ (second.guiProperties.get(), manager().browserGuiState.get());
    EXPECT_EQ ((*second.guiProperties)[GS::searchBarTextID].toString(), "Gongs");
}

// Counts patch-manager and processor callbacks, so any patch load or parameter change during
// opening shows up. Structural processor changes are ignored.
struct LoadWatcher : KwJuce_UniversalPatchManager::Listener,
                     juce::AudioProcessorListener
{
    void prePatchChange (KwJuce_UniversalPatchManager*) override { ++prePatchChanges; }
    void patchChanged (KwJuce_UniversalPatchManager*) override { ++patchChanges; }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++parameterChanges; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    int prePatchChanges = 0, patchChanges = 0, parameterChanges = 0;
};

TEST_F (ShellStage, OpeningShowsTheLoadedPatchWithoutLoadingIt)
{
    ASSERT_EQ (manager().currentMetadata[BI::nameID].toString(), startUpPatch);
    auto& library = manager().getLibrary();
    auto loadedNode = library.getLibraryTree().getChildWithProperty (BI::nameID, startUpPatch);
    ASSERT_TRUE (loadedNode.isValid());
    // Macro names for the loaded patch, so that the hidden macro section has
    // something to follow.
    loadedNode.setProperty (BI::macroLabel1ID, "Swell", nullptr);
    loadedNode.setProperty (BI::macroLabel3ID, "Space", nullptr);
    // An earlier patch's node as the library's selected node: opening must
    // replace it.
    library.setSelectedNode (library.getLibraryTree().getChildWithProperty (BI::nameID, "Mono"));

    LoadWatcher watcher;
    // The watcher is attached across the build and the 100 ms pump, so work deferred to the
    // message loop is counted as well.
    manager().addListener (&watcher);
    processor->addListener (&watcher);

    auto& b = makeBrowser();
    b.setSize (2551, 1091);
    pumpFor (100);

    manager().removeListener (&watcher);
    processor->removeListener (&watcher);

    EXPECT_EQ (watcher.prePatchChanges, 0);
    EXPECT_EQ (watcher.patchChanges, 0);
    EXPECT_EQ (watcher.parameterChanges, 0);

    EXPECT_EQ (library.getSelectedNode(), loadedNode);
    EXPECT_TRUE ((bool) loadedNode[BI::selectedID]);

    auto& patchList = b.patchLibrary.patchList;
    ASSERT_EQ (patchList.getNumSelectedRows(), 1);
    EXPECT_EQ (patchList.getRowName (patchList.getSelectedRow()), startUpPatch);

    EXPECT_EQ (b.patchInfo.nameValue.getText(), startUpPatch);
    EXPECT_EQ (b.savePanel.nameBar.getText(), startUpPatch);

    // The macro section has no parent in this browser, yet its labels still follow the loaded
    // patch.
    EXPECT_EQ (b.macroSection.getParentComponent(), nullptr);
    EXPECT_EQ (b.macroSection.macros[0].label.getText(), "Swell");
    EXPECT_EQ (b.macroSection.macros[2].label.getText(), "Space");
}

TEST_F (ShellStage, APatchMissingFromTheLibrarySelectsNothing)
{
    // The loaded patch's node leaves the library (its file was removed),
    // and the library still remembers an earlier selection.
    auto& library = manager().getLibrary();
    auto& tree = library.getLibraryTree();
    // Without the loaded patch's node, the earlier "Mono" selection must be cleared, no node may
    // keep the selected flag, no row may be selected and the name field must be empty.
    tree.removeChild (tree.getChildWithProperty (BI::nameID, startUpPatch), nullptr);
    library.setSelectedNode (tree.getChildWithProperty (BI::nameID, "Mono"));

    auto& b = makeBrowser();
    pumpFor (50);

    EXPECT_FALSE (library.getSelectedNode().isValid());
    EXPECT_FALSE (tree.getChildWithProperty (BI::selectedID, true).isValid());
    EXPECT_EQ (b.patchLibrary.patchList.getNumSelectedRows(), 0);
    EXPECT_EQ (b.patchInfo.nameValue.getText(), "");
}

//==============================================================================
// Layout and painting

struct Expected
{
    const char* name;
    juce::Component* component;
    juce::Rectangle<int> bounds;
};

void expectBounds (std::initializer_list<Expected> expected)
{
    // Each component's bounds are compared in turn, with its name in any failure message.
    for (const auto& e : expected)
        EXPECT_EQ (e.component->getBounds(), e.bounds) << e.name;
}

TEST_F (ShellStage, TheProductLayoutAt1000By800)
{
    auto& b = makeBrowser();
    b.setBounds (0, 0, 1000, 800);

    // At 1000 by 800 the top strip is 160 high and the bottom bar 80. The three panels share the
    // 560 rows between 160 and 720. Patch info starts at x 125, just after the logo's 25 + 100.
    expectBounds ({
        { "logo", &b.logo, { 25, 40, 100, 80 } },
        { "library", &b.patchLibrary, { 0, 160, 1000, 560 } },
        { "save panel", &b.savePanel, { 0, 160, 1000, 560 } },
        { "folder panel", &b.addCollectionMenu, { 0, 160, 1000, 560 } },
        { "patch info", &b.patchInfo, { 125, 40, 875, 120 } },
        { "bottom bar", &b.bottomBar, { 0, 720, 1000, 80 } },
        { "border", &b.border, { 0, 0, 1000, 800 } },
    });
    // The product layout gives the macro section no area.
    EXPECT_TRUE (b.macroSection.getBounds().isEmpty());
}

TEST_F (ShellStage, TheTemplateLayoutAt1000By800)
{
    // The base class is built directly with the manager. Its top strip splits into a macro section
    // from x 150 to 500 and patch info over the right half.
    ULKA_PatchBrowserBase b (manager(), std::make_unique<ZUZ_StyleSheet>());
    b.setBounds (0, 0, 1000, 800);

    expectBounds ({
        { "macro section", &b.macroSection, { 150, 0, 350, 160 } },
        { "patch info", &b.patchInfo, { 500, 0, 500, 160 } },
        { "logo", &b.logo, { 25, 40, 100, 80 } },
        { "library", &b.patchLibrary, { 0, 160, 1000, 560 } },
        { "save panel", &b.savePanel, { 0, 160, 1000, 560 } },
        { "folder panel", &b.addCollectionMenu, { 0, 160, 1000, 560 } },
        { "bottom bar", &b.bottomBar, { 0, 720, 1000, 80 } },
    });
}

TEST_F (ShellStage, TheBordersLinesLieOverThePanelsAndLetClicksThrough)
{
    auto& b = makeBrowser();
    b.setBounds (0, 0, 1000, 800);
    const auto line = b.lookAndFeel.findColour (juce::ListBox::outlineColourId);
    const auto image = renderWhole (b);

    for (const int x : { 5, 300, 640, 995 })
    {
        // The lines span the width at rows 159 to 160 and 719 to 720, two pixels each.
        SCOPED_TRACE (x);
        // Two pixels thick, centred on 160 and on 720.
        for (const int y : { 159, 160, 719, 720 })
            EXPECT_TRUE (near (image.getPixelAt (x, y), line, 2)) << "y " << y;
    }

    // The line is where the border puts it, not an edge of some panel: a
    // border of another height draws it elsewhere.
    b.border.setBounds (0, 0, 1000, 400);
    const auto half = renderWhole (b);
    EXPECT_TRUE (near (half.getPixelAt (640, 80), line, 2));
    EXPECT_TRUE (near (half.getPixelAt (640, 360), line, 2));

    // A click in the middle of the library reaches the library.
    b.resized();
    b.setVisible (true);
    EXPECT_TRUE (b.patchLibrary.isParentOf (b.getComponentAt (500, 400)));
}

TEST_F (ShellStage, AnOpenAlertIsStretchedOverTheBrowserOnResize)
{
    auto& b = makeBrowser();
    b.setBounds (0, 0, 1000, 800);
    b.alertManager.createAndShowAlert ({}, "WARNING", "Something to say", "OK", {}, {}, false, false);
    ASSERT_EQ (b.alertManager.openAlerts.size(), 1u);

    // The alert was made at 1000 by 800; resizing must stretch it to the new bounds from the
    // origin.
    b.setSize (1400, 600);

    EXPECT_EQ (b.alertManager.openAlerts.front()->getBounds(), juce::Rectangle<int> (0, 0, 1400, 600));
}

//==============================================================================
// First showing

// Counts the rescans the library's task runs.
struct RescanCounter
{
    explicit RescanCounter (ULKA_PatchBrowser& b) : task (b.patchLibrary.refreshPatchesTask)
    {
        // The rescan body is replaced by a counter, so a rescan reads no files and each launch can
        // be counted.
        task.runFunction = [this] { ++runs; };
    }

    // Waits for a launched rescan to end.
    int settled()
    {
        // Waiting until no run is in progress means a rescan launched by the showing has finished
        // before the count is read.
        pumpUntil ([this] { return ! task.isRunInProgress(); });
        return runs;
    }

    ThreadTasks::RefreshPatchesClass& task;
    std::atomic<int> runs { 0 };
};

TEST_F (ShellStage, ARescanMarkerFileRescansOnceAtTheFirstShowing)
{
    const auto marker = Paths::getRescanMarkerFile();
    ASSERT_TRUE (marker.getParentDirectory().createDirectory());
    ASSERT_TRUE (marker.replaceWithText ({}));

    auto& b = makeBrowser();
    b.setBounds (0, 0, 1000, 800);
    RescanCounter rescans (b);
    // The marker is an empty file. Building leaves it in place; the first setVisible (true)
    // deletes it and runs exactly one rescan.
    EXPECT_TRUE (marker.existsAsFile()) << "building looks for no marker";

    b.setVisible (true);
    EXPECT_FALSE (marker.exists());
    EXPECT_EQ (rescans.settled(), 1);
    EXPECT_TRUE (b.hasBeenShown);

    // Hidden and shown again, even with a new marker: nothing.
    ASSERT_TRUE (marker.replaceWithText ({}));
    b.setVisible (false);
    b.setVisible (true);
    EXPECT_EQ (rescans.settled(), 1);
    EXPECT_TRUE (marker.existsAsFile());

    // The editor opened again with no marker: nothing.
    ASSERT_TRUE (marker.deleteFile());
    // A new browser built with no marker present runs no rescan but is still marked as shown.
    auto& reopened = makeBrowser();
    RescanCounter again (reopened);
    reopened.setVisible (true);
    EXPECT_EQ (again.settled(), 0);
    EXPECT_TRUE (reopened.hasBeenShown);
}

TEST_F (ShellStage, ARescanMarkerFolderIsLeftAloneAndRescansNothing)
{
    const auto marker = Paths::getRescanMarkerFile();
    // A folder at the marker's path is neither deleted nor taken as a marker, so no rescan runs;
    // the test removes the folder itself.
    ASSERT_TRUE (marker.createDirectory());

    auto& b = makeBrowser();
    RescanCounter rescans (b);
    b.setVisible (true);

    EXPECT_TRUE (marker.isDirectory());
    EXPECT_EQ (rescans.settled(), 0);
    EXPECT_TRUE (b.hasBeenShown);
    marker.deleteRecursively();
}

//==============================================================================
// Font scale and the editor's scale

// The popup menus whose item height follows the browser's scale and font.
std::vector<std::pair<const char*, TransformablePopup*>> scaledPopups (ULKA_PatchBrowser& b)
{
    // These five popups are checked by both the scale tests and the font-size tests.
    return { { "folder list", &b.addCollectionMenu.directoryList.popup },
             { "collection rows", &b.patchLibrary.collectionList.rowPopup },
             { "patch rows", &b.patchLibrary.patchList.rowPopup },
             { "author drop-down", &b.savePanel.authorAutoFill.popup },
             { "sort", &b.patchLibrary.sortPopup } };
}

void expectItemHeights (ULKA_PatchBrowser& b, float expected)
{
    for (auto [name, popup] : scaledPopups (b))
        EXPECT_FLOAT_EQ (popup->itemHeight, expected) << name;
}

TEST_F (ShellStage, TheEditorsScaleReachesTheTransformAndThePopups)
{
    const ScopedValue<float> multiplier (ZUZ_StyleSheet::fontSizeMultiplier, 1.2f);
    auto& b = makeBrowser();
    b.setBounds (0, 0, 2551, 1091);

    // One call must set the component's transform, the stored browser transform and the
    // program-change list's transform. It must also scale the popup item heights, from a base of
    // 50.
    b.applyEditorScale (0.5f);

    const auto half = juce::AffineTransform::scale (0.5f);
    EXPECT_EQ (b.getTransform(), half);
    EXPECT_EQ (b.browserTransform, half);
    EXPECT_EQ (b.patchLibrary.programChangeList.shellTransform, half);
    // 50 x 0.5 x 1.2.
    expectItemHeights (b, 30.0f);
    // The layout stays at the unscaled size.
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (0, 0, 2551, 1091));
}

TEST_F (ShellStage, FontSizeSetsTheMultiplierAndTheItemHeights)
{
    const ScopedValue<float> multiplier (ZUZ_StyleSheet::fontSizeMultiplier, 1.0f);
    auto& b = makeBrowser();
    b.setBounds (0, 0, 2551, 1091);
    b.applyEditorScale (0.5f);
    // The list's transform is cleared so the test can see setFontSize write it again from the
    // stored scale.
    b.patchLibrary.programChangeList.shellTransform = {};

    // The setting's top step, 1 + 0.1 x 5.
    b.setFontSize (1.5f);

    EXPECT_FLOAT_EQ (ZUZ_StyleSheet::fontSizeMultiplier, 1.5f);
    // 50 x 0.5 x 1.5.
    expectItemHeights (b, 37.5f);
    EXPECT_EQ (b.patchLibrary.programChangeList.shellTransform, juce::AffineTransform::scale (0.5f));
}

TEST_F (ShellStage, FontSizeUnderAnotherLookAndFeelKeepsTheMultiplier)
{
    const ScopedValue<float> multiplier (ZUZ_StyleSheet::fontSizeMultiplier, 1.2f);
    juce::LookAndFeel_V4 other;
    auto& b = makeBrowser();
    b.applyEditorScale (0.5f);
    // Under another look and feel the multiplier stays at 1.2, but the heights are still
    // recomputed from it.
    b.setLookAndFeel (&other);

    b.setFontSize (1.5f);

    EXPECT_FLOAT_EQ (ZUZ_StyleSheet::fontSizeMultiplier, 1.2f);
    // The heights are still written, with the multiplier as it is.
    expectItemHeights (b, 30.0f);
    // The look and feel is cleared before the local one goes out of scope, so the browser never
    // holds a pointer to a destroyed object.
    b.setLookAndFeel (nullptr);
}

TEST_F (ShellStage, FontSizeLeavesTheRefreshesToTheMessageLoop)
{
    const ScopedValue<float> multiplier (ZUZ_StyleSheet::fontSizeMultiplier, 1.0f);
    auto& b = makeBrowser();
    b.setBounds (0, 0, 2551, 1091);
    // The first pump settles the updates from building, so the check below starts with nothing
    // pending.
    pumpFor (100);

    auto& library = b.patchLibrary;
    auto& save = b.savePanel;
    const std::vector<std::pair<const char*, juce::AsyncUpdater*>> refreshed {
        { "folder list", &b.addCollectionMenu.directoryList },
        { "export list", &b.addCollectionMenu.impExp.exportList },
        { "name bar", &save.nameBar },
        { "author bar", &save.authorBar },
        { "notes bar", &save.notesBar },
        { "macro 1 bar", &save.macro1Bar },
        { "macro 4 bar", &save.macro4Bar },
        { "new collection bar", &save.colAddNew.textBar },
        { "new timbre bar", &save.timbreAddNew.textBar },
        { "collection list", &library.collectionList },
        { "category list", &library.categoryList },
        { "types list", &library.typesList },
        { "timbres list", &library.timbresList },
        { "patch list", &library.patchList },
        { "program-change list", &library.programChangeList },
        { "search box", &library.patchHeader.searchBar },
        { "patch info", &b.patchInfo },
        { "macro section", &b.macroSection },
    };

    for (auto [name, updater] : refreshed)
        ASSERT_FALSE (updater->isUpdatePending()) << name << " was already waiting";

    // setFontSize only schedules the refreshes. Each listed updater is pending right after the
    // call, and all have run after 100 ms of pumping.
    b.setFontSize (1.3f);

    for (auto [name, updater] : refreshed)
        EXPECT_TRUE (updater->isUpdatePending()) << name;

    pumpFor (100);

    for (auto [name, updater] : refreshed)
        EXPECT_FALSE (updater->isUpdatePending()) << name;
}

//==============================================================================
// Collections

// A delete whose moves all fail leaves every patch in the library, so the
// strip keeps the patch that is loaded; the export after it changes nothing
// there either.
TEST_F (ShellStage, AFailedCollectionDeleteAndAnExportKeepTheLoadedPatchShown)
{
    auto& b = makeBrowser();
    b.setSize (2551, 1091);
    pumpFor (100);

    // "Poly" is selected, with true as the second argument, and must then be the loaded patch,
    // shown with author "Kestrow".
    manager().getLibrary().selectPatch ("Poly", true);
    pumpFor (100);
    ASSERT_EQ (manager().currentMetadata[BI::nameID].toString(), "Poly");
    ASSERT_EQ (b.patchInfo.nameValue.getText(), "Poly");

    auto& collections = b.addCollectionMenu.impExp;
    const auto before = manager().getLibrary().getLibraryTree().getNumChildren();
    // Every move to the trash fails, and the save dialog returns the temporary file at once, so no
    // real dialog opens.
    collections.moveToTrash = [] (const juce::File&) { return juce::Result::fail ("refused"); };
    const auto exportFile = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("failed-delete-export" + collections.collectionExtension);
    collections.saveDialog = [&exportFile] (const juce::String&, const juce::File&, std::function<void (const juce::File&)> whenClosed)
    { whenClosed (exportFile); };

    const auto selectCollection = [&collections] (const juce::String& name)
    {
        // The list is filled and its content refreshed before looking up the row, so the named
        // collection can be found. A failed ASSERT only leaves the lambda.
        collections.populateList();
        collections.exportList.updateContent();
        const auto row = collections.collectionsTree.indexOf (collections.collectionsTree.getChildWithName (name));
        ASSERT_GE (row, 0) << name;
        collections.exportList.selectRow (row);
        collections.selectedCollection = name;
    };

    selectCollection ("Alpha Patches V2");
    collections.deleteSelectedCollection();
    ASSERT_EQ (b.alertManager.openAlerts.size(), 1u);
    // Answering the confirm alert with result 0 starts the delete. Each move fails, so an ERROR
    // alert follows and the library keeps the same number of patches.
    b.alertManager.openAlerts.back()->onResult (0);
    pumpFor (50);

    ASSERT_EQ (b.alertManager.openAlerts.back()->title, "ERROR");
    EXPECT_EQ (manager().getLibrary().getLibraryTree().getNumChildren(), before);
    EXPECT_EQ (b.patchInfo.nameValue.getText(), "Poly");
    EXPECT_EQ (b.patchInfo.authorValue.getText(), "Kestrow");

    selectCollection ("Alpha Patches V2");
    // The export writes the file through the save dialog lambda. The loaded patch and its name and
    // author in patch info stay as they were.
    collections.exportCollection (false);
    pumpFor (50);

    EXPECT_TRUE (exportFile.existsAsFile());
    EXPECT_EQ (manager().currentMetadata[BI::nameID].toString(), "Poly");
    EXPECT_EQ (b.patchInfo.nameValue.getText(), "Poly");
    EXPECT_EQ (b.patchInfo.authorValue.getText(), "Kestrow");
    exportFile.deleteFile();
}

//==============================================================================
// Teardown

// Records, on one clock, when a latched worker saw the request to stop and
// when the first panel went.
struct TeardownClock : juce::ComponentListener
{
    void componentBeingDeleted (juce::Component&) override
    {
        // Only the first panel deletion is recorded; stopSeenAt and panelGoneAt both draw from
        // ticks, so they can be compared for order.
        if (panelGoneAt == 0)
            panelGoneAt = ++ticks;
    }

    // A worker body that holds until it is asked to stop.
    std::function<void()> latchedWorker (juce::Thread& thread)
    {
        return [this, &thread]
        {
            // entered tells the test the worker has started. The worker then polls for the stop
            // request every 2 ms and records its tick once it sees it.
            entered = true;
            while (! thread.threadShouldExit())
                juce::Thread::sleep (2);
            stopSeenAt = ++ticks;
        };
    }

    bool waitUntilEntered() const
    {
        // The wait gives up after about two seconds, 1000 waits of 2 ms.
        for (int i = 0; i < 1000 && ! entered; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        return entered;
    }

    std::atomic<int> ticks { 0 };
    std::atomic<int> stopSeenAt { 0 };
    std::atomic<int> panelGoneAt { 0 };
    std::atomic<bool> entered { false };
    // completionFunction increments this; the test expects it never to run during teardown.
    int completions = 0;
};

TEST_F (ShellStage, TeardownStopsARunningTaskBeforeAnyPanelGoes)
{
    // The same order is checked for the rename task and for the rescan task.
    for (const bool rename : { true, false })
    {
        SCOPED_TRACE (rename ? "rename" : "rescan");
        TeardownClock clock;
        auto& b = makeBrowser();
        // Both tasks are used through their FunctionTask base, so one body and one completion hook
        // fit either.
        auto& task = rename ? static_cast<ThreadTasks::FunctionTask&> (b.renameCollectionTask)
                            : static_cast<ThreadTasks::FunctionTask&> (b.patchLibrary.refreshPatchesTask);
        task.runFunction = clock.latchedWorker (task);
        task.completionFunction = [&clock] { ++clock.completions; };

        // The clock listens to five panels, so whichever goes first is recorded.
        for (juce::Component* panel : { (juce::Component*) &b.addCollectionMenu, (juce::Component*) &b.bottomBar,
                                        (juce::Component*) &b.savePanel, (juce::Component*) &b.patchLibrary,
                                        (juce::Component*) &b.patchInfo })
            panel->addComponentListener (&clock);

        task.launchThread (5);
        // The browser is reset only once the worker is inside its loop, so teardown meets a task
        // that is running.
        ASSERT_TRUE (clock.waitUntilEntered());

        browser.reset();
        pumpFor (150);

        EXPECT_GT (clock.stopSeenAt.load(), 0);
        // The worker must have seen the stop request before any panel was deleted, and the task's
        // completion hook must not have run.
        EXPECT_GT (clock.panelGoneAt.load(), clock.stopSeenAt.load());
        EXPECT_EQ (clock.completions, 0);
    }
}
}
