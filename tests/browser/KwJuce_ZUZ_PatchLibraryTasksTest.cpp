/*
 * Tests the patch library's background tasks as the browser runs them: rescans, the duplicate and
 * invalid-patch alerts, moving invalid files to the trash, legacy conversion, and the rescan
 * marker left when a browser closes mid-scan. Most tests build a LibraryTaskStage over scratch
 * factory, user, added and old folders, write patch files, build the panels and run a rescan. They
 * then read the stage's alert manager and answer the shown alert by button index through answer.
 * openAlerts keeps the alerts in the order they opened, while the checks show which one is modal
 * in front.
 */
#include "browser/LibraryTaskStage.h"
#include "browser/shell/ULKA_PatchBrowser.h"
#include "patchstore/UserTrash.h"

#include <gtest/gtest.h>

namespace
{
using namespace ulka::test;
namespace BI = BrowserIdentifiers;

// List trees use the shown tag or patch name as the child's type, so a row is found by its text
// through getChildWithName.
bool hasRow (const juce::ValueTree& listTree, const juce::String& name)
{
    return listTree.getChildWithName (name).isValid();
}

// Reads nameID from every node of the store's library tree, so it shows what the model holds
// whatever the panels display.
juce::StringArray patchNames (const juce::ValueTree& library)
{
    juce::StringArray names;
    for (const auto& node : library)
        names.add (node[BI::nameID].toString());
    return names;
}

juce::File trashFolder()
{
    // The freedesktop trash's files folder under the home directory, where the Yes test looks for
    // a moved file.
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Trash/files");
}
}

//==============================================================================
TEST (PatchLibraryTasks, NameListsStopAtElevenNames)
{
    // Builds count file objects named a.xml, b.xml, … under /tmp/x. None is created, because
    // listFileNames is given only the File objects.
    const auto files = [] (int count)
    {
        std::vector<juce::File> list;
        for (int i = 0; i < count; ++i)
            list.push_back (juce::File ("/tmp/x").getChildFile (juce::String::charToString ((juce::juce_wchar) ('a' + i)) + ".xml"));
        return list;
    };

    // Every name is followed by ", ", the last one too. From twelve names on, the text stops after
    // the eleventh and appends "...", so 12 and 13 files both give a to k then "...".
    struct Case { int count; const char* text; };
    const Case cases[] {
        { 0, "" },
        { 3, "a, b, c, " },
        { 11, "a, b, c, d, e, f, g, h, i, j, k, " },
        { 12, "a, b, c, d, e, f, g, h, i, j, k, ..." },
        { 13, "a, b, c, d, e, f, g, h, i, j, k, ..." },
    };

    for (const auto& c : cases)
        EXPECT_EQ (KwJuce_ZUZ_PatchLibrary::listFileNames (files (c.count)), juce::String (c.text)) << c.count;
}

TEST (PatchLibraryTasks, ACleanRescanRefreshesTheThreePanelsAndShowsNothing)
{
    LibraryTaskStage s;
    // One factory and one user patch make the library before the build; the "Fresh" collection
    // only appears later.
    s.writePatch (s.factory().getChildFile ("Mono.xml"), "Mono", "Factory");
    s.writePatch (s.user().getChildFile ("Lead.xml"), "Lead", "Leads");
    s.build();
    ASSERT_FALSE (hasRow (s.library->collectionList.listTree, "Fresh"));

    // Found only by the rescan: the completion must read the new library.
    s.writePatch (s.added().getChildFile ("Fresh Pad.xml"), "Fresh Pad", "Fresh");
    // Selects the Leads collection before the rescan, so the checks below show that the rescan
    // puts the list back on ALL, row 0, as its only selection.
    s.library->collectionList.setToValue (s.library->collectionList.listTree.indexOf (
                                              s.library->collectionList.listTree.getChildWithName ("Leads")), true);
    s.rescan();

    // Joining the open alert titles into the failure message shows which alert appeared
    // unexpectedly.
    EXPECT_TRUE (s.alerts.openAlerts.empty()) << s.titles().joinIntoString (", ");
    EXPECT_TRUE (patchNames (s.mdl().getLibraryTree()).contains ("Fresh Pad"));
    EXPECT_TRUE (hasRow (s.library->collectionList.listTree, "Fresh"));
    EXPECT_TRUE (hasRow (s.library->patchList.listTree, "Fresh Pad")) << "the collection list is back on ALL";
    EXPECT_EQ (s.library->collectionList.getSelectedRow (0), 0);
    EXPECT_EQ (s.library->collectionList.getNumSelectedRows(), 1);
    EXPECT_TRUE (hasRow (s.saving->colEditList.listTree, "Fresh"));
    EXPECT_TRUE (hasRow (s.folderPanel->impExp.collectionsTree, "Fresh"));
    // The marker file exists only while a rescan is unfinished; a completed run deletes it.
    EXPECT_FALSE (Paths::getRescanMarkerFile().exists()) << "a rescan that ran to its end leaves no marker";
}

TEST (PatchLibraryTasks, DuplicatesAndInvalidPatchFilesAreReportedWithTheInvalidAlertInFront)
{
    LibraryTaskStage s;
    s.writePatch (s.factory().getChildFile ("Mono.xml"), "Mono", "Factory");
    s.writePatch (s.factory().getChildFile ("Poly.xml"), "Poly", "Factory");
    // Mono, Poly and Bass in the factory folder are found first, so the three later copies count
    // as the duplicates.
    s.writePatch (s.factory().getChildFile ("Bass.xml"), "Bass", "Factory");
    // Three later files with names the library already has.
    s.writePatch (s.user().getChildFile ("Copy A.xml"), "Mono", "User");
    s.writePatch (s.user().getChildFile ("Copy B.xml"), "Poly", "User");
    s.writePatch (s.added().getChildFile ("Copy C.xml"), "Bass", "User");

    // Twenty broken user files. The zero padding makes name order match number order, so the first
    // eleven listed are Broken 01 to Broken 11.
    for (int i = 1; i <= 20; ++i)
        writeBrokenPatch (s.user().getChildFile ("Broken " + juce::String (i).paddedLeft ('0', 2) + ".xml"));

    // Invalid too, but never offered: a factory file and XML that is no patch.
    const auto factoryBroken = writeBrokenPatch (s.factory().getChildFile ("Factory Broken.xml"));
    // XML whose root is not a patch is neither counted as invalid nor offered for the trash.
    const auto foreign = writeTextFile (s.added().getChildFile ("settings.xml"), "<settings version=\"2\"/>");
    s.build();
    s.rescan();

    // Exactly two alerts: the duplicates warning is first in openAlerts and the invalid-patch
    // question second.
    ASSERT_EQ (s.alerts.openAlerts.size(), 2u) << s.titles().joinIntoString (", ");
    const auto& duplicates = *s.alerts.openAlerts[0];
    const auto& invalid = *s.alerts.openAlerts[1];

    EXPECT_EQ (duplicates.title, "WARNING");
    // The duplicates list names the later files (Copy A, …) by file name without extension, not
    // the patch names they repeat.
    EXPECT_EQ (duplicates.message, "3 duplicate patch(es) detected.\nOnly one version of these patches will be available.\n\n"
                                   "Copy A, Copy B, Copy C, ");
    EXPECT_EQ (duplicates.firstButton.getButtonText(), "OK");
    EXPECT_FALSE (duplicates.secondButton.isVisible());

    EXPECT_EQ (invalid.title, "WARNING");
    // Twenty broken files, but the message lists eleven names and then "...".
    EXPECT_EQ (invalid.message, "20 invalid patch(es) detected.\nWould you like to move these files to trash?\n\n"
                                "Broken 01, Broken 02, Broken 03, Broken 04, Broken 05, Broken 06, Broken 07, Broken 08, "
                                "Broken 09, Broken 10, Broken 11, ...");
    EXPECT_EQ (invalid.firstButton.getButtonText(), "Yes");
    EXPECT_EQ (invalid.secondButton.getButtonText(), "No");
    EXPECT_FALSE (invalid.thirdButton.isVisible());
    ASSERT_NE (s.shownAlert(), nullptr);
    // Although it opened second, the invalid alert is the modal one in front.
    EXPECT_TRUE (invalid.isCurrentlyModal (true)) << "the invalid alert lies in front";

    // "No" keeps every file.
    s.answer (1);
    // "No" closes only the invalid alert. The user folder still holds 22 files: the 20 broken ones
    // plus Copy A and Copy B.
    EXPECT_EQ (s.alerts.openAlerts.size(), 1u);
    EXPECT_EQ (s.fileNamesIn (s.user()).size(), 22);
    EXPECT_TRUE (factoryBroken.existsAsFile());
    EXPECT_TRUE (foreign.existsAsFile());
    // Button 0 is OK on the duplicates alert that is left.
    s.answer (0);
    EXPECT_TRUE (s.alerts.openAlerts.empty());

    // Exactly eleven: every name and no "...".
    for (int i = 12; i <= 20; ++i)
        ASSERT_TRUE (s.user().getChildFile ("Broken " + juce::String (i) + ".xml").deleteFile());
    s.rescan();
    ASSERT_EQ (s.alerts.openAlerts.size(), 2u);
    EXPECT_EQ (s.alerts.openAlerts[1]->message,
               "11 invalid patch(es) detected.\nWould you like to move these files to trash?\n\n"
               "Broken 01, Broken 02, Broken 03, Broken 04, Broken 05, Broken 06, Broken 07, Broken 08, "
               "Broken 09, Broken 10, Broken 11, ");
}

TEST (PatchLibraryTasks, YesMovesOnlyTheOfferedPatchFilesAndReportsWhatTheTrashRefused)
{
    // createDirectory also succeeds when the folder is already there.
    const auto trash = trashFolder();
    ASSERT_TRUE (trash.createDirectory());

    LibraryTaskStage s;
    s.writePatch (s.user().getChildFile ("Lead.xml"), "Lead", "Leads");
    std::vector<juce::File> broken;
    for (const auto* name : { "Bad A", "Bad B", "Bad C", "Bad D" })
        broken.push_back (writeBrokenPatch (s.added().getChildFile (juce::String (name) + ".xml")));
    const auto factoryBroken = writeBrokenPatch (s.factory().getChildFile ("Factory Broken.xml"));
    const auto foreign = writeTextFile (s.added().getChildFile ("notes.xml"), "<notes>mine</notes>");
    // Cut.xml is cut off mid-tag, so it does not parse. It is not counted among the four invalid
    // files and stays after "Yes".
    const auto unreadable = writeTextFile (s.added().getChildFile ("Cut.xml"), "<patch><metadata name=\"Cut\"");
    s.build();

    // The trash takes every file but one.
    s.library->moveToTrash = [] (const juce::File& f)
    {
        // Replaces the panel's move hook: Bad C.xml fails with its own message, and every other
        // file goes to UserTrash::moveToTrash.
        return f.getFileName() == "Bad C.xml" ? juce::Result::fail ("Bad C.xml is held.") : UserTrash::moveToTrash (f);
    };
    s.rescan();

    // With no duplicates, the only alert is the invalid-patch question.
    ASSERT_EQ (s.titles(), juce::StringArray ("WARNING"));
    EXPECT_TRUE (s.alerts.openAlerts[0]->message.startsWith ("4 invalid patch(es) detected.")) << s.alerts.openAlerts[0]->message;
    s.answer (0);

    for (const auto& f : broken)
        EXPECT_EQ (f.existsAsFile(), f.getFileName() == "Bad C.xml") << f.getFileName();

    EXPECT_TRUE (trash.getChildFile ("Bad A.xml").existsAsFile());
    EXPECT_TRUE (factoryBroken.existsAsFile());
    EXPECT_TRUE (foreign.existsAsFile());
    EXPECT_TRUE (unreadable.existsAsFile());
    EXPECT_TRUE (s.user().getChildFile ("Lead.xml").existsAsFile());

    auto* report = s.shownAlert();
    ASSERT_NE (report, nullptr);
    EXPECT_EQ (report->title, "ERROR");
    // The report gives the refused count, the names each followed by ", ", then a blank line and
    // the failure messages.
    EXPECT_EQ (report->message, "1 file(s) could not be moved to trash:\n\nBad C, \n\nBad C.xml is held.");
    s.answer (0);
    EXPECT_TRUE (s.alerts.openAlerts.empty());

    trash.getParentDirectory().deleteRecursively();
}

TEST (PatchLibraryTasks, LegacyFilesAreAskedAboutFirstAndTheReportsFollowTheConversion)
{
    LibraryTaskStage s;
    s.writePatch (s.factory().getChildFile ("Mono.xml"), "Mono", "Factory");
    s.writePatch (s.user().getChildFile ("Copy.xml"), "Mono", "User");
    writeBrokenPatch (s.user().getChildFile ("Broken.xml"));
    writeOldXmlPreset (s.old().getChildFile ("Strings.xml"));
    writeOldAuPreset (s.old().getChildFile ("Pad.aupreset"));
    s.build (false);

    s.rescan();
    // With legacy files present, the rescan asks only about conversion and holds back the
    // duplicate and invalid reports.
    ASSERT_EQ (s.titles(), juce::StringArray ("WARNING")) << "the question instead of the reports";
    EXPECT_EQ (s.alerts.openAlerts[0]->message,
               "2 legacy patches/banks detected.\n Would you like to convert them to be compatible with this instrument?\n"
               "(These will be saved into your default save location).");

    // "No": nothing converted and no report after that rescan.
    s.answer (1);
    EXPECT_TRUE (s.alerts.openAlerts.empty());
    // "No" converts nothing, so no Strings.xml appears in the user folder.
    EXPECT_FALSE (s.user().getChildFile ("Strings.xml").exists());

    s.rescan();
    // This time "Yes" is answered. runsToItsEnd waits for scanLegacyTask to finish, and the pump
    // lets its completion run on the message thread.
    s.answer (0);
    ASSERT_TRUE (LibraryTaskStage::runsToItsEnd (s.library->scanLegacyTask));
    pumpFor (30);

    // Both the XML preset and the .aupreset come out as .xml patches in the user folder, under
    // their file names.
    EXPECT_TRUE (s.user().getChildFile ("Strings.xml").existsAsFile());
    EXPECT_TRUE (s.user().getChildFile ("Pad.xml").existsAsFile());
    EXPECT_TRUE (hasRow (s.library->patchList.listTree, "Strings"));
    EXPECT_TRUE (hasRow (s.saving->colEditList.listTree, "User"));
    // The conversion's own rescan found the duplicate and the broken file.
    ASSERT_EQ (s.titles(), juce::StringArray ("WARNING", "WARNING"));
    EXPECT_TRUE (s.alerts.openAlerts[0]->message.startsWith ("1 duplicate patch(es) detected."));
    EXPECT_TRUE (s.alerts.openAlerts[1]->message.startsWith ("1 invalid patch(es) detected."));
    // Answers "No" on the invalid alert in front, then OK on the duplicates alert.
    s.answer (1);
    s.answer (0);

    // The converted patches load.
    s.mdl().selectPatch ("Strings", true);
    pumpFor (50);
    EXPECT_EQ (s.manager().currentPatchFile, s.user().getChildFile ("Strings.xml").getFullPathName());
    EXPECT_EQ (s.manager().currentMetadata[BI::nameID].toString(), "Strings");
}

TEST (PatchLibraryTasks, ClosingTheBrowserDuringARescanLeavesTheMarkerAndTheNextBrowserRescansOnce)
{
    LibraryTaskStage s;
    for (int i = 0; i < 6; ++i)
        s.writePatch (s.user().getChildFile ("P" + juce::String (i) + ".xml"), "P" + juce::String (i), "User");
    // Fills the store straight from the six files before any browser exists, so the later count
    // shows what a stopped rescan keeps.
    s.mdl().rescanFromPatchFiles (nullptr, s.manager().patchFolders, s.manager().scanList, s.manager().isLegacyFile);
    ASSERT_EQ (s.mdl().getLibraryTree().getNumChildren(), 6);

    // The editor's browser, on the desktop so that its task alerts turn modal.
    const auto open = [&s]
    {
        // The same browser type the editor creates, added to the desktop so that its task alerts
        // become modal.
        auto b = std::make_unique<ULKA_PatchBrowser> (s.manager(), std::make_unique<ZUZ_StyleSheet>());
        b->setBounds (0, 0, 1000, 800);
        b->addToDesktop (0);
        return b;
    };

    {
        LatchedLegacyTest latch (s.manager());
        auto browser = open();
        browser->setVisible (true);
        browser->launchLibraryRescan();
        // Waits until latch.calls is above zero, so the rescan worker has reached the latch before
        // the browser is destroyed.
        ASSERT_TRUE (pumpUntil ([&latch] { return latch.calls > 0; }));
        // While the scan runs, the only alert is the REFRESHING... progress alert.
        ASSERT_EQ (browser->alertManager.openAlerts.size(), 1u);
        EXPECT_EQ (browser->alertManager.openAlerts.back()->title, "REFRESHING...");

        // The editor closes: the worker is asked to stop and waited for,
        // and no completion follows.
        browser.reset();
    }

    // The stopped rescan leaves its marker for the next browser.
    EXPECT_TRUE (Paths::getRescanMarkerFile().existsAsFile());
    // The store keeps what was scanned before the stop.
    pumpFor (50);
    // Fewer than six patches means the stop left the partial result in the store.
    EXPECT_LT (s.mdl().getLibraryTree().getNumChildren(), 6);

    // The editor opens again: its first showing rescans, once.
    auto browser = open();
    browser->setVisible (true);
    // Only the marker makes the first showing start refreshPatchesTask, and the marker is already
    // gone while that run is in progress.
    EXPECT_TRUE (browser->patchLibrary.refreshPatchesTask.isRunInProgress());
    EXPECT_FALSE (Paths::getRescanMarkerFile().exists());
    ASSERT_TRUE (LibraryTaskStage::runsToItsEnd (browser->patchLibrary.refreshPatchesTask));
    EXPECT_EQ (s.mdl().getLibraryTree().getNumChildren(), 6);
    EXPECT_TRUE (browser->patchLibrary.patchList.listTree.getChildWithName ("P5").isValid());
    EXPECT_FALSE (Paths::getRescanMarkerFile().exists()) << "a rescan that ran to its end leaves none";

    // Hiding and showing the browser again starts no second rescan, because the marker is gone.
    browser->setVisible (false);
    browser->setVisible (true);
    EXPECT_FALSE (browser->patchLibrary.refreshPatchesTask.isRunInProgress());
    browser.reset();
    // Destroying a browser with no rescan running leaves no marker.
    EXPECT_FALSE (Paths::getRescanMarkerFile().exists());
}
