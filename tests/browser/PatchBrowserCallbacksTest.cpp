/*
 * Drives the patch browser's callbacks through a shown browser and checks what each one leaves
 * behind: visible panels, the bottom bar's mode, flags in the GUI state tree, the loaded patch's
 * metadata, files on disk and the alerts raised. Each test acts by clicking buttons, setting tree
 * properties or calling callbacks directly, and usually pumps the message loop before checking.
 * MarkStage adds two user patches in a "Pads" collection, one stored under a file name unlike its
 * patch name, so a patch's file and its name can be told apart. LibraryThreadWatcher counts
 * collection changes that reach the library tree off the message thread.
 */
#include "browser/CallbackStageSupport.h"

#include "engine/voice/ulkavoice.h"
#include "patchstore/Kw_GzipHandler.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
using namespace ulka::test;
namespace BI = BrowserIdentifiers;
namespace GS = BrowserGuiState;

//==============================================================================
// Panel switching

TEST_F (CallbackStage, EachArrangementShowsItsPanelsBarAndFlags)
{
    auto& b = shownBrowser();

    // One row of the table: the action, then the expected visibility of the save and folder
    // panels, the bar's mode and the two GUI-state flags. The steps run in order, and each starts
    // from the state the one before it left.
    struct Step
    {
        const char* what;
        std::function<void()> act;
        bool saveShown, folderShown;
        const char* bar;
        bool saveFlag, folderFlag;
    };

    const Step steps[] {
        { "save panel", [&] { b.showSaveMenu(); }, true, false, "save", true, false },
        { "folder panel over the save panel", [&] { b.savePanel.folderButton.triggerClick(); }, true, true, "folder", true, true },
        { "closed again: back to saving", [&] { b.addCollectionMenu.closeButton.triggerClick(); }, true, false, "save", true, false },
        { "library", [&] { b.showLoadMenu (true); }, false, false, "library", false, false },
        { "folder panel over the library", [&] { b.patchLibrary.folderButton.triggerClick(); }, false, true, "folder", false, true },
        // The save panel hides the folder panel but leaves its flag.
        { "save panel from the folder panel", [&] { b.showSaveMenu(); }, true, false, "save", true, true },
        // The library without closing brings the folder panel back.
        { "library keeping the folder panel", [&] { b.showLoadMenu (false); }, false, true, "folder", false, true },
        { "closed: back to the library", [&] { b.addCollectionMenu.closeButton.triggerClick(); }, false, false, "library", false, false },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        s.act();
        pumpFor (30);
        // The library panel is expected to be visible in every step, whichever other panels show
        // with it.
        EXPECT_TRUE (b.patchLibrary.isVisible());
        EXPECT_EQ (b.savePanel.isVisible(), s.saveShown);
        EXPECT_EQ (b.addCollectionMenu.isVisible(), s.folderShown);
        EXPECT_EQ (barMode (b.bottomBar), s.bar);
        // The flags are checked apart from visibility because they can differ: after "save panel
        // from the folder panel" the folder panel is hidden but its flag stays set, and that flag
        // is what lets showLoadMenu (false) bring the panel back.
        EXPECT_EQ ((bool) guiState()[GS::saveMenuVisibleID], s.saveFlag);
        EXPECT_EQ ((bool) guiState()[GS::addCollectionVisibleID], s.folderFlag);
    }

    // "Close" only hides the browser; a double-click on a row does the same.
    b.bottomBar.closeButton.triggerClick();
    pumpFor (30);
    EXPECT_FALSE (b.isVisible());
    // Shown again so the double-click has a visible browser to hide; the bar is still in library
    // mode afterwards.
    b.setVisible (true);
    b.patchLibrary.patchList.onDoubleClick();
    pumpFor (30);
    EXPECT_FALSE (b.isVisible());
    EXPECT_EQ (barMode (b.bottomBar), "library");
}

TEST_F (CallbackStage, ClosingTheFolderPanelRescansOnlyWhenTheFolderListChanged)
{
    auto& b = shownBrowser();
    // A rescan leaves a "REFRESHING..." alert; this counts how many such alerts have been
    // recorded.
    const auto rescans = [&] { return std::count (alertTitles().begin(), alertTitles().end(), "REFRESHING..."); };
    ScratchFolder elsewhere;

    b.patchLibrary.folderButton.triggerClick();
    pumpFor (30);
    b.addCollectionMenu.closeButton.triggerClick();
    pumpFor (30);
    // Opening and closing the folder panel with no change to the folder list must start no rescan.
    EXPECT_EQ (rescans(), 0) << "unchanged";
    EXPECT_FALSE (b.patchLibrary.refreshPatchesTask.isRunInProgress());

    b.patchLibrary.folderButton.triggerClick();
    pumpFor (30);
    b.addCollectionMenu.addDirectory (elsewhere.folder);
    ASSERT_EQ (b.directories.getLast(), elsewhere.folder);
    b.addCollectionMenu.closeButton.triggerClick();
    pumpFor (30);
    // Either sign counts: after the pump the refresh may still be running, or its alert may
    // already be recorded.
    EXPECT_TRUE (b.patchLibrary.refreshPatchesTask.isRunInProgress() || rescans() == 1) << "a folder added";
    // Waits for this rescan to end, so the next step's check sees only a rescan of its own.
    ASSERT_TRUE (pumpUntil ([&] { return ! b.patchLibrary.refreshPatchesTask.isRunInProgress(); }));

    // The same count, but one folder named in another letter case: on a
    // file system that tells case apart, that is another folder.
    b.patchLibrary.folderButton.triggerClick();
    pumpFor (30);
    // Replacing the last folder with its upper-case path keeps the list's size the same, so only a
    // comparison of the paths themselves can notice the change.
    auto& last = b.directories.getReference (b.directories.size() - 1);
    last = juce::File (last.getFullPathName().toUpperCase());
    b.addCollectionMenu.closeButton.triggerClick();
    pumpFor (30);
    // A rescan is expected exactly when the platform treats names that differ only in case as
    // different files; only then has the folder list really changed.
    EXPECT_EQ (b.patchLibrary.refreshPatchesTask.isRunInProgress() || rescans() == 1,
               juce::File::areFileNamesCaseSensitive());
    pumpUntil ([&] { return ! b.patchLibrary.refreshPatchesTask.isRunInProgress(); });
}

//==============================================================================
// The bottom bar

TEST_F (CallbackStage, RandomNeverLoadsTheLoadedRowAndNeedsTwoRows)
{
    auto& b = shownBrowser();
    auto& list = b.patchLibrary.patchList;
    // Enough rows that each random click has rows other than the loaded one to pick from.
    ASSERT_GE (list.getNumRows(), 4);

    for (int i = 0; i < 25; ++i)
    {
        const auto before = manager().currentMetadata[BI::nameID].toString();
        b.bottomBar.randomButton.triggerClick();
        pumpFor (10);
        const auto after = manager().currentMetadata[BI::nameID].toString();
        // Each of the 25 clicks must load a patch other than the one loaded just before it, and
        // select that patch's row.
        ASSERT_NE (after, before) << "click " << i;
        EXPECT_EQ (list.getRowName (list.getSelectedRow()), after);
    }

    // A search that leaves one row: nothing to draw from.
    b.patchLibrary.patchHeader.searchBar.setText ("Mono", true);
    pumpFor (30);
    // With one row left, the only candidate is the loaded patch, so a random click must load
    // nothing.
    ASSERT_EQ (list.getNumRows(), 1);
    const auto before = manager().currentMetadata[BI::nameID].toString();
    b.bottomBar.randomButton.triggerClick();
    pumpFor (30);
    EXPECT_EQ (manager().currentMetadata[BI::nameID].toString(), before);
}

TEST_F (CallbackStage, PrevAndNextLoadTheNeighboursOfTheLoadedRow)
{
    auto& b = shownBrowser();
    auto& list = b.patchLibrary.patchList;
    const auto loadedRow = list.getSelectedRow();
    // The loaded row needs a neighbour on each side for both next and prev to be checked.
    ASSERT_GT (loadedRow, 0);
    ASSERT_LT (loadedRow, list.getNumRows() - 1);

    b.bottomBar.nextButton.triggerClick();
    pumpFor (20);
    EXPECT_EQ (manager().currentMetadata[BI::nameID].toString(), list.getRowName (loadedRow + 1));
    // Two prev clicks from loadedRow + 1 land on loadedRow - 1: with row 4 loaded, next goes to 5,
    // then prev to 4 and then to 3.
    b.bottomBar.prevButton.triggerClick();
    b.bottomBar.prevButton.triggerClick();
    pumpFor (20);
    EXPECT_EQ (manager().currentMetadata[BI::nameID].toString(), list.getRowName (loadedRow - 1));
}

TEST_F (CallbackStage, AuditionSoundsInARenderUntilReleased)
{
    // A starting point that speaks at once.
    manager().handlePatchLoad (juce::File (Paths::getPathToPresetsFolder()).getChildFile ("Starting Points/Poly.xml").getFullPathName());
    ASSERT_EQ (manager().currentMetadata[BI::nameID].toString(), "Poly");
    prepare (*processor, 48000.0, 512);
    auto& b = shownBrowser();
    // The slider's synchronous notification passes its value to the manager as the audition note
    // before the next line checks it.
    b.bottomBar.midiNoteSlider.setValue (67.0, juce::sendNotificationSync);
    ASSERT_EQ (manager().auditionNote, 67);

    juce::AudioBuffer<float> out (2, 512);
    juce::MidiBuffer midi;
    // Renders the given number of 512-sample blocks with no incoming MIDI and returns the largest
    // magnitude seen on channel 0, so a sounding note shows as a peak well above the silence
    // threshold.
    const auto renderPeak = [&] (int blocks)
    {
        float peak = 0.0f;
        for (int i = 0; i < blocks; ++i)
        {
            processor->processBlock (out, midi);
            peak = std::max (peak, out.getMagnitude (0, 0, 512));
        }
        return peak;
    };
    // True when any of the processor's voices is playing the given note.
    const auto noteSounding = [&] (int note)
    {
        for (auto* voice : processor->getVoices())
            if (voice->note == note)
                return true;
        return false;
    };

    // Eight blocks are rendered before any audition, so the peaks measured later come only from
    // what the button does.
    renderPeak (8);
    auto& button = b.bottomBar.auditionButton;

    // Passing over the button releases a note that is not held: silence.
    button.setState (juce::Button::buttonOver);
    button.setState (juce::Button::buttonNormal);
    // A peak below 1e-3 across 20 blocks counts as silence.
    EXPECT_LT (renderPeak (20), 1.0e-3f);

    button.setState (juce::Button::buttonDown);
    EXPECT_TRUE (manager().auditionKeyboardState.isNoteOn (1, 67));
    // The slider moving while the note sounds does not strand it.
    b.bottomBar.midiNoteSlider.setValue (40.0, juce::sendNotificationSync);
    EXPECT_GT (renderPeak (20), 0.01f);
    // The note still sounding is 67, the one pressed, not the slider's new value of 40.
    EXPECT_TRUE (noteSounding (67));
    EXPECT_GT (renderPeak (20), 0.01f) << "still held";

    // Leaving the down state releases note 67 in the audition keyboard state at once; two rendered
    // blocks later no voice may still hold it.
    button.setState (juce::Button::buttonOver);
    EXPECT_FALSE (manager().auditionKeyboardState.isNoteOn (1, 67));
    renderPeak (2);
    EXPECT_FALSE (noteSounding (67));

    // Closing the editor while the button is held lets the note go.
    button.setState (juce::Button::buttonDown);
    // The next press takes the slider's current value, 40.
    ASSERT_TRUE (manager().auditionKeyboardState.isNoteOn (1, 40));
    // Destroying the browser while its button is down must release the note through the audition
    // keyboard state, and the voice must stop after two blocks.
    browser.reset();
    EXPECT_FALSE (manager().auditionKeyboardState.isNoteOn (1, 40));
    renderPeak (2);
    EXPECT_FALSE (noteSounding (40));
}

TEST_F (CallbackStage, ProgramChangeTogglesTheColumnAndItsState)
{
    auto& b = shownBrowser();
    auto& library = b.patchLibrary;
    ASSERT_EQ (library.patchList.getNumSelectedRows(), 1);
    const auto loaded = manager().currentMetadata[BI::nameID].toString();

    // Forced off first, so the first toggle is known to turn program-change mode on.
    library.showProgChange = false;
    b.toggleProgramChange();
    EXPECT_TRUE (library.showProgChange);
    EXPECT_TRUE (library.patchList.progChangeMode);
    // The column width fraction is 0.1666 while program-change mode is on and 0.2 once it is off
    // again.
    EXPECT_FLOAT_EQ (library.columnWidthFraction, 0.1666f);
    EXPECT_TRUE ((bool) guiState()[GS::showProgChangeID]);
    // Picking starts from no row, and nothing loaded.
    EXPECT_EQ (library.patchList.getNumSelectedRows(), 0);
    EXPECT_EQ (manager().currentMetadata[BI::nameID].toString(), loaded);

    b.toggleProgramChange();
    EXPECT_FALSE (library.showProgChange);
    EXPECT_FALSE (library.patchList.progChangeMode);
    EXPECT_FLOAT_EQ (library.columnWidthFraction, 0.2f);
    EXPECT_FALSE ((bool) guiState()[GS::showProgChangeID]);
}

//==============================================================================
// Favourite and alpha marks

struct MarkStage : CallbackStage
{
    // Pad B is written to pad_b_v2.xml so its file name differs from its patch name; the rescan
    // lists both patches before any browser is shown.
    MarkStage()
    {
        writeUserPatch ("Pad A", "Pads");
        writeUserPatch ("Pad B", "Pads", "pad_b_v2.xml");
        rescan();
    }

    // The patch list's row for a name: the child of its list tree whose type is that name, or an
    // invalid tree when there is no such row.
    juce::ValueTree row (ULKA_PatchBrowser& b, const juce::String& name)
    {
        return b.patchLibrary.patchList.listTree.getChildWithName (name);
    }
};

TEST_F (MarkStage, AMarkOnARowThatIsNotLoadedRewritesOnlyThatFile)
{
    auto& b = shownBrowser();
    const auto loaded = manager().currentMetadata[BI::nameID].toString();
    const auto before = allPatchFiles();
    const auto savedFavourite = b.savePanel.ivt[BI::favID];
    const auto currentFavourite = manager().currentMetadata[BI::favID];
    const auto edited = userFolder().getChildFile ("pad_b_v2.xml");
    // Copies of the loaded patch's state taken before the mark, so the checks below can show that
    // marking another row leaves them alone.
    const auto selectedBefore = manager().getLibrary().getSelectedNode().createCopy();

    auto padB = row (b, "Pad B");
    ASSERT_TRUE (padB.isValid());
    // The marks are set straight on the row's tree, and the file is expected to be rewritten by
    // the next line with no message loop run in between.
    padB.setProperty (BI::favID, true, nullptr);
    padB.setProperty (BI::alphaID, 3, nullptr);

    // A true favourite is stored in the file's metadata as "1".
    EXPECT_EQ (fileMetadata (edited)[BI::favID].toString(), "1");
    EXPECT_EQ (fileMetadata (edited)[BI::alphaID].toString(), "3");
    const auto after = allPatchFiles();
    ASSERT_EQ (after.size(), before.size());
    // Every patch file other than the edited one must keep exactly the same bytes.
    for (const auto& [path, bytes] : before)
    {
        if (path != edited.getFullPathName())
        {
            EXPECT_EQ (after.at (path), bytes) << path;
        }
    }

    EXPECT_EQ ((int) libraryNode ("Pad B")[BI::favID], 1);
    EXPECT_EQ ((int) libraryNode ("Pad B")[BI::alphaID], 3);

    // The current patch's copies are the loaded patch's, not the row's.
    EXPECT_EQ (manager().currentMetadata[BI::nameID].toString(), loaded);
    EXPECT_EQ (manager().currentMetadata[BI::favID], currentFavourite);
    EXPECT_EQ (b.savePanel.ivt[BI::favID], savedFavourite);
    EXPECT_TRUE (manager().getLibrary().getSelectedNode().isEquivalentTo (selectedBefore));

    // The library file has it too.
    const auto stored = Kw_GzipHandler::getValueTreeFromFile (manager().getLibrary().getLibraryFile());
    // The library file read back from disk must carry the mark as well as the tree in memory.
    EXPECT_EQ ((int) stored.getChildWithProperty (BI::nameID, "Pad B")[BI::alphaID], 3);

    // Removing the alpha mark removes it from the file.
    padB.removeProperty (BI::alphaID, nullptr);
    EXPECT_FALSE (fileMetadata (edited).hasProperty (BI::alphaID));
    EXPECT_FALSE (libraryNode ("Pad B").hasProperty (BI::alphaID));
    // No alert was opened: the mark and its removal both went through without a report.
    EXPECT_TRUE (b.alertManager.openAlerts.empty());
}

TEST_F (MarkStage, AMarkOnTheLoadedRowReachesTheCurrentPatchsCopies)
{
    // Pad A is loaded before the browser is shown, so the save panel opens with its entries.
    manager().handlePatchLoad (userFolder().getChildFile ("Pad A.xml").getFullPathName());
    auto& b = shownBrowser();
    ASSERT_EQ (b.savePanel.ivt[BI::nameID].toString(), "Pad A");

    // Marking the loaded patch's row must reach the manager's current metadata, the save panel's
    // tree and the library's selected node.
    row (b, "Pad A").setProperty (BI::favID, true, nullptr);

    EXPECT_TRUE ((bool) manager().currentMetadata[BI::favID]);
    EXPECT_TRUE ((bool) b.savePanel.ivt[BI::favID]);
    EXPECT_EQ ((int) manager().getLibrary().getSelectedNode()[BI::favID], 1);
}

TEST_F (MarkStage, AFileThatCannotBeRewrittenTakesTheMarkBackAndSaysSo)
{
    auto& b = shownBrowser();

    // The file was replaced by something that is no patch since the scan.
    const auto replaced = userFolder().getChildFile ("Pad A.xml");
    // The file still parses as XML but holds no patch, so the rewrite must fail and leave its text
    // untouched.
    replaced.replaceWithText ("<notes>mine</notes>");
    row (b, "Pad A").setProperty (BI::favID, true, nullptr);

    // On failure the row drops the mark again and the library node keeps 0.
    EXPECT_FALSE ((bool) row (b, "Pad A")[BI::favID]);
    EXPECT_EQ ((int) libraryNode ("Pad A")[BI::favID], 0);
    EXPECT_EQ (replaced.loadFileAsString(), "<notes>mine</notes>");
    ASSERT_NE (newestAlert(), nullptr);
    EXPECT_EQ (newestAlert()->title, "ERROR");
    answer (0);

    // A folder the user may not write to, like an installed factory folder.
    ReadOnlyFolder locked (userFolder());
    // enforced tells whether the folder really refuses writes; without that, the check below would
    // prove nothing, so the test stops.
    ASSERT_TRUE (locked.enforced) << "the folder still takes new files";

    const auto bytes = fileBytes (userFolder().getChildFile ("pad_b_v2.xml"));
    // An alpha mark on a file in the locked folder must be taken back from both row and node,
    // leave the file's bytes as they were, and raise an ERROR.
    row (b, "Pad B").setProperty (BI::alphaID, 2, nullptr);
    EXPECT_FALSE (row (b, "Pad B").hasProperty (BI::alphaID));
    EXPECT_FALSE (libraryNode ("Pad B").hasProperty (BI::alphaID));
    EXPECT_EQ (fileBytes (userFolder().getChildFile ("pad_b_v2.xml")), bytes);
    ASSERT_NE (newestAlert(), nullptr);
    EXPECT_EQ (newestAlert()->title, "ERROR");
}

//==============================================================================
// Collections

struct LibraryThreadWatcher : juce::ValueTree::Listener
{
    // Listens for as long as it lives: added in the constructor, removed in the destructor. It
    // holds a reference, so it must not outlive the tree.
    explicit LibraryThreadWatcher (juce::ValueTree& t) : tree (t) { tree.addListener (this); }
    ~LibraryThreadWatcher() override { tree.removeListener (this); }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        // Counts only collection changes that arrive on a thread other than the message thread; a
        // collection change made on a worker thread would show up here.
        if (property == BI::collectionID && ! juce::MessageManager::existsAndIsCurrentThread())
            ++offMessageThread;
    }

    juce::ValueTree& tree;
    // Atomic because the listener can be called from whatever thread changes the tree.
    std::atomic<int> offMessageThread { 0 };
};

TEST_F (MarkStage, RenamingACollectionRewritesItsFilesInPlaceAndChoosesTheNewName)
{
    // Soft is in "pads", lower case, which the rename of "Pads" must leave alone.
    writeUserPatch ("Soft", "pads");
    rescan();
    auto& b = shownBrowser();
    auto& collections = b.patchLibrary.collectionList;
    chooseRow (collections, "Pads");
    const auto softBytes = fileBytes (userFolder().getChildFile ("Soft.xml"));
    LibraryThreadWatcher watcher (manager().getLibrary().getLibraryTree());

    // The new name comes first, then the old one.
    collections.onRenameCollection ("Warm Pads", "Pads");
    // The rename finishes later, so the test waits until Pad A's node has the new name and then
    // pumps a little longer for the lists to follow.
    ASSERT_TRUE (pumpUntil ([&] { return libraryNode ("Pad A")[BI::collectionID].toString() == "Warm Pads"; }));
    pumpFor (50);

    // Every collection change reached the library tree on the message thread.
    EXPECT_EQ (watcher.offMessageThread.load(), 0);
    EXPECT_EQ (fileMetadata (userFolder().getChildFile ("Pad A.xml"))[BI::collectionID].toString(), "Warm Pads");
    EXPECT_EQ (fileMetadata (userFolder().getChildFile ("pad_b_v2.xml"))[BI::collectionID].toString(), "Warm Pads");
    // Pad B is rewritten in its own file, pad_b_v2.xml; no file named after the patch appears.
    EXPECT_FALSE (userFolder().getChildFile ("Pad B.xml").exists());
    EXPECT_EQ (fileBytes (userFolder().getChildFile ("Soft.xml")), softBytes);
    EXPECT_EQ (libraryNode ("Soft")[BI::collectionID].toString(), "pads");

    // The collection list offers the new name, chosen, and the old one no more.
    EXPECT_FALSE (collections.listTree.getChildWithName ("Pads").isValid());
    ASSERT_EQ (collections.getNumSelectedRows(), 1);
    EXPECT_EQ (collections.getRowName (collections.getSelectedRow()), "Warm Pads");
    // The two patches of the renamed collection, listed under Warm Pads.
    EXPECT_EQ (b.patchLibrary.patchList.getNumRows(), 2);

    const auto stored = Kw_GzipHandler::getValueTreeFromFile (manager().getLibrary().getLibraryFile());
    EXPECT_EQ (stored.getChildWithProperty (BI::nameID, "Pad B")[BI::collectionID].toString(), "Warm Pads");
    EXPECT_TRUE (b.alertManager.openAlerts.empty());
}

TEST_F (MarkStage, ARenameNamesTheFilesItCouldNotChange)
{
    // Pad C is listed by the rescan, then its file is deleted so the rename cannot rewrite it.
    const auto gone = writeUserPatch ("Pad C", "Pads");
    rescan();
    gone.deleteFile();
    auto& b = shownBrowser();

    b.patchLibrary.collectionList.onRenameCollection ("Warm Pads", "Pads");
    ASSERT_TRUE (pumpUntil ([&] { return newestAlert() != nullptr && newestAlert()->title == "ERROR"; }));

    // The error names the file that could not be changed, that patch keeps its old collection, and
    // the others are still renamed.
    EXPECT_TRUE (newestAlert()->message.contains (gone.getFullPathName())) << newestAlert()->message;
    EXPECT_EQ (libraryNode ("Pad C")[BI::collectionID].toString(), "Pads");
    EXPECT_EQ (libraryNode ("Pad A")[BI::collectionID].toString(), "Warm Pads");
    EXPECT_FALSE (gone.exists());
}

TEST_F (MarkStage, ExportingFromTheCollectionListExportsThatCollection)
{
    auto& b = shownBrowser();
    juce::String title;
    // Stands in for the save dialog: it records the title it is given and answers at once with an
    // empty File.
    b.addCollectionMenu.impExp.saveDialog = [&] (const juce::String& t, const juce::File&, std::function<void (const juce::File&)> done)
    {
        title = t;
        done ({});
    };

    b.patchLibrary.collectionList.onExportCollection ("Pads");

    // Exporting from the list sets the import/export panel's selected collection and names that
    // collection in the dialog's title.
    EXPECT_EQ (b.addCollectionMenu.impExp.selectedCollection, "Pads");
    EXPECT_EQ (title, "Export your collection: Pads");
}

TEST_F (CallbackStage, TheImportReportNamesTheCountsAndRescans)
{
    auto& b = shownBrowser();

    struct Case
    {
        int imported, invalid, duplicate;
        const char* title;
        const char* text;
    };
    // No imports give a WARNING with all three counts; imports with nothing rejected give one
    // SUCCESS line; imports with rejects give SUCCESS followed by the counts.
    const Case cases[] {
        { 0, 2, 0, "WARNING",
          "No valid patches found.\n2 invalid patches found.\n0 duplicate patches found.\nInvalid and Duplicate patches have not been imported." },
        { 5, 0, 0, "SUCCESS", "Imported 5 patches.\n" },
        { 3, 0, 1, "SUCCESS",
          "Imported 3 patches.\n0 invalid patches found.\n1 duplicate patches found.\nInvalid and Duplicate patches have not been imported." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        b.addCollectionMenu.impExp.onImportFinished (c.imported, c.invalid, c.duplicate);

        const auto titles = alertTitles();
        // Exactly two alerts, in order: the report, then the rescan's "REFRESHING...".
        ASSERT_EQ (titles.size(), 2u);
        EXPECT_EQ (titles[0], c.title);
        EXPECT_EQ (b.alertManager.openAlerts.front()->message, c.text);
        EXPECT_EQ (titles[1], "REFRESHING...");

        // Waits for the rescan, then closes the report with its first button, so the next case
        // starts with no alert open.
        ASSERT_TRUE (pumpUntil ([&] { return ! b.patchLibrary.refreshPatchesTask.isRunInProgress(); }));
        auto& report = *b.alertManager.openAlerts.front();
        report.firstButton.triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return b.alertManager.openAlerts.empty(); }));
    }
}
}
