/*
 * Tests saving from the patch browser: quick save over the loaded patch's file, save-as through a
 * replaceable chooser, the checks on names and folders made before and after the chooser, and
 * snapshots of two layered arrangements. SaveStage writes two user patches and loads "Lead 1".
 * ChooserStage swaps the native chooser for one that answers later on the message thread with a
 * file the test sets, counting launches and recording the start file; FreshHomeStage's chooser
 * confirms the offered file with ".xml" added. Each test acts, pumps the message loop, then checks
 * files on disk, the library tree, the save panel's record and the alerts.
 */
#include "browser/CallbackStageSupport.h"
#include "patchstore/PatchFileName.h"
#include "patchstore/UserTrash.h"

#include "support/PixelChecks.h"
#include "support/Snapshots.h"
#include "support/WorkingFolderElsewhere.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
using namespace ulka::test;
namespace BI = BrowserIdentifiers;
namespace GS = BrowserGuiState;

// The quick-save question word for word; askingQuickSave compares the newest alert's message
// against it.
const juce::String quickSaveQuestion { "This action will overwrite the currently selected patch. Do you want to continue?\n"
                                       "Select OK & Hide to not show this message again when this plugin is reopened." };

// A user patch "Lead 1" is loaded, so the save panel holds its entries.
struct SaveStage : CallbackStage
{
    SaveStage()
    {
        writeUserPatch ("Lead 1", "Leads", {}, "Lead");
        writeUserPatch ("Pad B", "Pads", "pad_b_v2.xml");
        rescan();
        // Lead 1 is loaded last, so it is the current patch file when each test starts.
        load (userFolder().getChildFile ("Lead 1.xml"));
    }

    void load (const juce::File& file)
    {
        manager().handlePatchLoad (file.getFullPathName());
        // An ASSERT inside a helper returns only from the helper; the calling test keeps running.
        ASSERT_EQ (manager().currentPatchFile, file.getFullPathName());
    }

    // Reads voice1vcfcutoff's value from a saved file: parse the XML, take the child named by
    // BI::paramDataID, find its entry whose id is that parameter and return its value as text. A
    // file that does not parse gives an invalid tree and so an empty string.
    static juce::String cutoffIn (const juce::File& file)
    {
        const auto xml = juce::parseXML (file);
        const auto tree = xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
        return tree.getChildWithName (BI::paramDataID).getChildWithProperty ("id", "voice1vcfcutoff")["value"].toString();
    }

    void typeName (ULKA_PatchBrowser& b, const juce::String& name)
    {
        b.savePanel.nameBar.setText (name, true);
        pumpFor (20);
        // The name field pushes what is typed into the save panel's record; the assert checks that
        // it arrived.
        ASSERT_EQ (b.savePanel.ivt[BI::nameID].toString(), name);
    }

    bool askingQuickSave() const { return newestAlert() != nullptr && newestAlert()->message == quickSaveQuestion; }
};

//==============================================================================
// Quick save

TEST_F (SaveStage, QuickSaveRefusesANameThatIsNotTheLoadedPatchs)
{
    auto& b = shownBrowser();
    const auto before = allPatchFiles();

    struct Case
    {
        juce::String typed;
        juce::String shown;
    };
    // An empty name shows as a single blank; the comparison keeps case.
    const Case cases[] { { "", " " }, { "lead 1", "lead 1" }, { "Lead 2", "Lead 2" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        typeName (b, c.typed);
        // Set before each click, so the save button takes its quick-save path.
        b.bottomBar.saveButton.isQuickSave = true;
        b.bottomBar.saveButton.triggerClick();
        pumpFor (20);

        ASSERT_NE (newestAlert(), nullptr);
        EXPECT_EQ (newestAlert()->title, "WARNING");
        EXPECT_EQ (newestAlert()->message, "Could not find file to overwrite.\nIf you want to create a new patch, press Save without the "
                                           "Ctrl key.\nThe current patch 'Lead 1.xml' does not match '" + c.shown + "'");
        answer (0);
    }

    // None of the refused quick saves wrote or changed a file.
    EXPECT_EQ (allPatchFiles(), before);
}

TEST_F (SaveStage, QuickSaveAsksAndOkAndHideSavesAndSilencesTheQuestion)
{
    auto& b = shownBrowser();
    b.showSaveMenu();
    const auto file = userFolder().getChildFile ("Lead 1.xml");
    const auto before = fileBytes (file);
    // The question is only asked while qsConfirmationState's "state" is true, so it must start
    // true.
    ASSERT_TRUE ((bool) manager().qsConfirmationState["state"]);

    // A changed parameter makes a write visible in the file's contents.
    setHostValue (*processor, "voice1vcfcutoff", 0.25f);
    b.doQuickSave();
    ASSERT_TRUE (askingQuickSave());
    EXPECT_EQ (newestAlert()->title, "WARNING");
    EXPECT_EQ (newestAlert()->firstButton.getButtonText(), "OK");
    EXPECT_EQ (newestAlert()->secondButton.getButtonText(), "OK & Hide");
    EXPECT_EQ (newestAlert()->thirdButton.getButtonText(), "Cancel");

    // While the question is open a second quick save does nothing.
    b.doQuickSave();
    EXPECT_EQ (b.alertManager.openAlerts.size(), 1u);

    // answer (2) presses the third button, Cancel: nothing is written and the question closes.
    answer (2);
    EXPECT_EQ (fileBytes (file), before) << "cancelled";
    EXPECT_TRUE (b.alertManager.openAlerts.empty());

    b.doQuickSave();
    // answer (1) is OK & Hide: the file is written and the state flag is cleared, so the question
    // is not asked again.
    answer (1);
    EXPECT_EQ (cutoffIn (file), "0.25");
    EXPECT_FALSE ((bool) manager().qsConfirmationState["state"]);
    EXPECT_TRUE (b.savePanel.isVisible()) << "the arrangement stays";
    EXPECT_EQ (manager().currentPatchFile, file.getFullPathName());

    // Asked no more: the next quick save writes at once.
    setHostValue (*processor, "voice1vcfcutoff", 0.5f);
    b.doQuickSave();
    pumpFor (20);
    EXPECT_TRUE (b.alertManager.openAlerts.empty());
    EXPECT_EQ (cutoffIn (file), "0.5");
}

TEST_F (SaveStage, QuickSaveRewritesTheLoadedFileEvenWhenNamedUnlikeItsPatch)
{
    load (userFolder().getChildFile ("pad_b_v2.xml"));
    // Turning the question off lets this quick save write at once.
    manager().qsConfirmationState.setProperty ("state", false, nullptr);
    auto& b = shownBrowser();
    ASSERT_EQ (b.savePanel.ivt[BI::nameID].toString(), "Pad B");
    b.savePanel.notesBar.setText ("rewritten", true);
    pumpFor (20);

    b.doQuickSave();
    pumpFor (20);

    EXPECT_TRUE (b.alertManager.openAlerts.empty());
    // Quick save follows the loaded file's path, not the patch's name, so pad_b_v2.xml is
    // rewritten and the library keeps that path.
    EXPECT_EQ (fileMetadata (userFolder().getChildFile ("pad_b_v2.xml"))["notes"].toString(), "rewritten");
    EXPECT_FALSE (userFolder().getChildFile ("Pad B.xml").exists());
    EXPECT_EQ (libraryNode ("Pad B")[BI::pathID].toString(), userFolder().getChildFile ("pad_b_v2.xml").getFullPathName());
}

TEST_F (SaveStage, QuickSaveWithoutTheLoadedFileOrWithAnAlertOpenWritesNothing)
{
    auto& b = shownBrowser();
    const auto file = userFolder().getChildFile ("Lead 1.xml");

    // With an alert already open, doQuickSave opens nothing more and writes nothing.
    b.alertManager.createAndShowAlert ({}, "SUCCESS", "Imported 5 patches.\n", "OK", {}, {}, false, false);
    manager().qsConfirmationState.setProperty ("state", false, nullptr);
    setHostValue (*processor, "voice1vcfcutoff", 0.25f);
    const auto before = fileBytes (file);
    b.doQuickSave();
    pumpFor (20);
    EXPECT_EQ (b.alertManager.openAlerts.size(), 1u);
    EXPECT_EQ (fileBytes (file), before);
    answer (0);

    // With the loaded file gone, quick save reports it as not found and does not make it again.
    file.deleteFile();
    b.doQuickSave();
    pumpFor (20);
    ASSERT_NE (newestAlert(), nullptr);
    EXPECT_EQ (newestAlert()->title, "WARNING");
    EXPECT_EQ (newestAlert()->message, "'" + file.getFullPathName() + "'\nFile not found");
    EXPECT_FALSE (file.exists());
}

//==============================================================================
// Save as

// Answers the save chooser with a file of the test's choosing, as the
// native dialog does: later, on the message thread.
struct ChooserStage : SaveStage
{
    ULKA_PatchBrowser& browserWithChooser()
    {
        auto& b = shownBrowser();
        // The fake chooser records the start file and counts the launch, then posts its answer;
        // answerWith is copied at launch, so the answer is the file set before the click.
        b.launchSaveChooser = [this] (const juce::File& start, std::function<void (const juce::File&)> done)
        {
            startFile = start;
            ++launches;
            juce::MessageManager::callAsync ([done, chosen = answerWith] { done (chosen); });
        };
        b.showSaveMenu();
        return b;
    }

    void saveAs (ULKA_PatchBrowser& b, const juce::File& chosen)
    {
        // Must be set before the click, because the chooser copies it when it is launched.
        answerWith = chosen;
        b.bottomBar.saveButton.isQuickSave = false;
        b.bottomBar.saveButton.triggerClick();
        pumpFor (40);
    }

    juce::File answerWith, startFile;
    int launches = 0;
};

TEST_F (ChooserStage, ACancelledChooserChangesNothing)
{
    auto& b = browserWithChooser();
    const auto location = b.savePanel.saveLocation;
    ASSERT_EQ (location, userFolder());
    const auto before = allPatchFiles();

    // An empty File as the chooser's answer stands for cancelling.
    saveAs (b, {});

    EXPECT_EQ (launches, 1);
    // The chooser starts in the save location, at the current name with no extension.
    EXPECT_EQ (startFile, userFolder().getChildFile ("Lead 1"));
    EXPECT_EQ (b.savePanel.ivt[BI::nameID].toString(), "Lead 1");
    EXPECT_EQ (b.savePanel.saveLocation, location);
    EXPECT_EQ (allPatchFiles(), before);
    EXPECT_TRUE (b.savePanel.isVisible());
    EXPECT_TRUE (b.alertManager.openAlerts.empty());
}

TEST_F (ChooserStage, ASaveLocationThatCannotBeMadeIsReportedBeforeAnyChooser)
{
    auto& b = browserWithChooser();
    const auto blocker = userFolder().getChildFile ("not a folder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));

    struct Case
    {
        juce::File location;
        juce::String title;
        juce::String reason;
    };
    // An empty location gives a WARNING; a location under a plain file gives an ERROR naming that
    // file.
    const Case cases[] {
        { juce::File(), "WARNING", "Invalid save location!" },
        { blocker.getChildFile ("sub"), "ERROR", "\"" + blocker.getFullPathName() + "\" is a file, not a folder" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.location.getFullPathName());
        b.savePanel.saveLocation = c.location;
        saveAs (b, userFolder().getChildFile ("Lead 2.xml"));

        // Both locations are refused before any chooser opens, so launches stays 0 across the
        // cases.
        EXPECT_EQ (launches, 0);
        ASSERT_NE (newestAlert(), nullptr);
        EXPECT_EQ (newestAlert()->title, c.title);
        EXPECT_TRUE (newestAlert()->message.contains (c.reason)) << newestAlert()->message;
        EXPECT_TRUE (newestAlert()->message.contains (c.location.getFullPathName())) << newestAlert()->message;
        answer (0);
    }

    EXPECT_FALSE (userFolder().getChildFile ("Lead 2.xml").exists());
}

// A new user: the factory content installed, nothing of the user's own yet.
// Whatever the save panel's first location, it is there or is made.
struct FreshHomeStage : CallbackStage
{
    ULKA_PatchBrowser& browserWithSavePanel()
    {
        auto& b = shownBrowser();
        // The native dialog offers the start file and adds the extension.
        b.launchSaveChooser = [] (const juce::File& start, std::function<void (const juce::File&)> done)
        {
            juce::MessageManager::callAsync ([done, chosen = start.withFileExtension (".xml")] { done (chosen); });
        };
        b.showSaveMenu();
        pumpFor (40);
        return b;
    }

    void saveNamed (ULKA_PatchBrowser& b, const juce::String& name)
    {
        b.savePanel.nameBar.setText (name, true);
        pumpFor (20);
        b.bottomBar.saveButton.isQuickSave = false;
        b.bottomBar.saveButton.triggerClick();
        pumpFor (60);
    }
};

TEST_F (FreshHomeStage, ANewNameIsSavedInTheUserPatchFolderListedAndLoadsBack)
{
    EXPECT_TRUE (userFolder().isDirectory()) << "made when the instrument starts";

    struct Case
    {
        const char* name;
        bool deleteFolderWhileOpen;
    };
    // The second case deletes the user folder after the panel has opened, so that save must make
    // the folder again.
    const Case cases[] { { "My Test Pad", false }, { "My Second Pad", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& b = browserWithSavePanel();
        ASSERT_EQ (b.savePanel.saveLocation, userFolder());

        if (c.deleteFolderWhileOpen)
        {
            ASSERT_TRUE (userFolder().deleteRecursively());
        }

        setHostValue (*processor, "voice1vcfcutoff", 0.25f);
        saveNamed (b, c.name);

        const auto file = userFolder().getChildFile (juce::String (c.name) + ".xml");
        ASSERT_TRUE (file.existsAsFile()) << (newestAlert() != nullptr ? newestAlert()->message : juce::String());
        EXPECT_TRUE (b.alertManager.openAlerts.empty());
        EXPECT_EQ (libraryNode (c.name)[BI::pathID].toString(), file.getFullPathName());
        EXPECT_TRUE (b.patchLibrary.patchList.listTree.getChildWithName (c.name).isValid());

        // Away to the factory start-up patch, then back through the library.
        ASSERT_TRUE (manager().getLibrary().selectPatch (Paths::getDefaultPatchName(), true));
        setHostValue (*processor, "voice1vcfcutoff", 0.75f);
        ASSERT_TRUE (manager().getLibrary().selectPatch (c.name, true));
        EXPECT_EQ (manager().currentPatchFile, file.getFullPathName());
        EXPECT_NEAR (hostValue (*processor, "voice1vcfcutoff"), 0.25f, 1.0e-4f);
    }
}

// A separator in a name would make a folder of what comes before it, so it is
// refused whether it is typed in the Name field or in the chooser.
TEST_F (ChooserStage, ANameWithASeparatorIsRefusedAndNothingIsWrittenOrMade)
{
    auto& b = browserWithChooser();
    const juce::String refusal { "A patch name cannot contain / or \\." };
    // Every file and folder under the user folder, sorted so two listings compare in order; a
    // refused save that made a folder would show up here.
    const auto everything = []
    {
        auto found = userFolder().findChildFiles (juce::File::findFilesAndDirectories, true);
        found.sort();
        return found;
    };
    const auto before = everything();

    for (const juce::String typed : { "AC/DC Lead", "AC\\DC Lead" })
    {
        SCOPED_TRACE (typed);
        b.showSaveMenu();
        typeName (b, typed);
        // Reset for each name, so the check counts only this save's launches.
        launches = 0;
        saveAs (b, userFolder().getChildFile (typed + ".xml"));

        EXPECT_EQ (launches, 0) << "refused before any chooser opens";
        ASSERT_NE (newestAlert(), nullptr);
        EXPECT_EQ (newestAlert()->title, "ERROR");
        EXPECT_EQ (newestAlert()->message, refusal);
        answer (0);
        EXPECT_EQ (b.savePanel.saveLocation, userFolder());
    }

    // Typed into the chooser instead, where "/" leads into a folder: its
    // answer lies in a folder that does not exist, and is refused as such.
    b.showSaveMenu();
    typeName (b, "Lead 3");
    // Here the answer lies in a folder "AC" that does not exist, so the chooser is launched once
    // and the save is then refused.
    saveAs (b, userFolder().getChildFile ("AC/DC Lead.xml"));
    EXPECT_EQ (launches, 1);
    ASSERT_NE (newestAlert(), nullptr);
    EXPECT_EQ (newestAlert()->title, "ERROR");
    EXPECT_EQ (newestAlert()->message, "The folder \"" + userFolder().getChildFile ("AC").getFullPathName()
                                           + "\" does not exist. Choose a folder that does.");
    answer (0);

    // A "\\" typed into the chooser is part of the file's name.
    b.showSaveMenu();
    typeName (b, "Lead 3");
    saveAs (b, userFolder().getChildFile ("AC\\DC Lead.xml"));
    ASSERT_NE (newestAlert(), nullptr);
    EXPECT_EQ (newestAlert()->message, refusal);
    answer (0);

    // The refused saves leave the save location, the files and the library as they were.
    EXPECT_EQ (b.savePanel.saveLocation, userFolder()) << "later saves still start in the user folder";
    EXPECT_EQ (everything(), before);
    EXPECT_FALSE (libraryNode ("DC Lead").isValid());
    EXPECT_FALSE (libraryNode ("AC\\DC Lead").isValid());
}

// A name that would make a hidden file, which the library scan leaves out,
// or one too long for a file name: refused with the reason, typed in the Name
// field (before the chooser) or in the chooser, and nothing is written.
TEST_F (ChooserStage, ANameThatWouldHideItsFileOrIsTooLongIsRefusedAndNothingIsWritten)
{
    auto& b = browserWithChooser();
    const juce::String hidden { "A patch name cannot start with a dot: the file would be hidden." };
    // 252 bytes plus ".xml" make 256, one more than the 255-byte limit the message names.
    const auto tooLong = juce::String::repeatedString ("a", 252);

    struct Case { juce::String typed, message; };
    const Case cases[] { { ".Intro", hidden },
                         { ". Pad", hidden },
                         { "...", "\"...\" cannot be a patch name." },
                         { tooLong, "The patch name is too long: its file name \"" + tooLong
                                        + ".xml\" has 256 bytes, and a file name can have at most 255." } };
    const auto before = allPatchFiles();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        b.showSaveMenu();
        typeName (b, c.typed);
        launches = 0;
        saveAs (b, userFolder().getChildFile (c.typed + ".xml"));

        EXPECT_EQ (launches, 0) << "refused before any chooser opens";
        ASSERT_NE (newestAlert(), nullptr);
        EXPECT_EQ (newestAlert()->title, "ERROR");
        EXPECT_EQ (newestAlert()->message, c.message);
        answer (0);

        // Typed into the chooser instead.
        b.showSaveMenu();
        typeName (b, "Lead 3");
        // "Lead 3" passes the field's check, so the chooser opens and its answer carries the
        // refused name.
        saveAs (b, userFolder().getChildFile (c.typed + ".xml"));
        EXPECT_EQ (launches, 1);
        ASSERT_NE (newestAlert(), nullptr);
        EXPECT_EQ (newestAlert()->title, "ERROR");
        EXPECT_EQ (newestAlert()->message, c.message);
        answer (0);
        // A refused chooser answer leaves the record with the name the field shows.
        EXPECT_EQ (b.savePanel.ivt[BI::nameID].toString(), "Lead 3") << "the record keeps the name the Name field shows";
    }

    // A chooser that adds no extension.
    b.showSaveMenu();
    typeName (b, "Lead 3");
    // A chosen ".Intro" with no extension is refused for the same reason.
    saveAs (b, userFolder().getChildFile (".Intro"));
    ASSERT_NE (newestAlert(), nullptr);
    EXPECT_EQ (newestAlert()->message, hidden);
    answer (0);

    EXPECT_EQ (allPatchFiles(), before);
    EXPECT_EQ (b.savePanel.saveLocation, userFolder());
    EXPECT_FALSE (libraryNode (".Intro").isValid());
}

TEST_F (ChooserStage, ChoosingAFileNamesTheRecordWritesItAndKeepsTheFilters)
{
    auto& b = browserWithChooser();
    auto& categories = b.patchLibrary.categoryList;
    // The category is chosen before saving, so the check below can show it is still chosen
    // afterwards.
    chooseRow (categories, "Lead");

    saveAs (b, userFolder().getChildFile ("Lead 2.xml"));

    const auto written = userFolder().getChildFile ("Lead 2.xml");
    EXPECT_EQ (b.savePanel.ivt[BI::nameID].toString(), "Lead 2");
    EXPECT_EQ (fileMetadata (written)[BI::nameID].toString(), "Lead 2");
    EXPECT_EQ (fileMetadata (written)[BI::categoryID].toString(), "Lead");
    EXPECT_EQ (manager().currentPatchFile, written.getFullPathName());
    EXPECT_EQ (libraryNode ("Lead 2")[BI::pathID].toString(), written.getFullPathName());
    // A save-as leaves the patch it started from in place.
    EXPECT_TRUE (userFolder().getChildFile ("Lead 1.xml").existsAsFile());

    // Back in the library, with the category chosen before, and the saved
    // patch listed and highlighted; no question: the folder is scanned.
    EXPECT_FALSE (b.savePanel.isVisible());
    EXPECT_EQ (barMode (b.bottomBar), "library");
    ASSERT_EQ (categories.getNumSelectedRows(), 1);
    EXPECT_EQ (categories.getRowName (categories.getSelectedRow()), "Lead");
    auto& patches = b.patchLibrary.patchList;
    EXPECT_TRUE (patches.listTree.getChildWithName ("Lead 2").isValid());
    EXPECT_EQ (patches.getRowName (patches.getSelectedRow()), "Lead 2");
    EXPECT_TRUE (b.alertManager.openAlerts.empty());
}

// The name typed is the patch's name and its file's, whatever it
// looks like: a leading "~" is no home folder, and a dot inside is no
// extension. Only ".xml" (in any letter case) comes off a chosen file. The
// patch is then listed, loaded and thrown away under that name, with the
// working folder on another disk, as a DAW may have it.
TEST_F (ChooserStage, ANameIsSavedListedLoadedAndTrashedExactlyAsTypedWhateverTheWorkingFolder)
{
    ScratchFolder scratch;
    // XDG_DATA_HOME is pointed at a scratch folder before the trash folder is looked up, and set
    // back, or unset when it had no value, at the end.
    const char* previousDataHome = std::getenv ("XDG_DATA_HOME");
    // Copied now, because the pointer getenv returned may not survive the setenv below.
    const std::string dataHome = previousDataHome != nullptr ? previousDataHome : "";
    ::setenv ("XDG_DATA_HOME", scratch ("data").getFullPathName().toRawUTF8(), 1);
    const auto trash = UserTrash::getTrashFolder();

    {
        // The working folder is elsewhere for this block; entries() at its end shows that nothing
        // was written relative to it.
        const WorkingFolderElsewhere workingFolder (scratch ("cwd"));
        ASSERT_TRUE (workingFolder.ready) << workingFolder.kind();

        auto& b = shownBrowser();
        // The chooser offers the start file, and the user confirms it as it
        // stands or adds an extension.
        juce::String added;
        // Confirms the offered file with `added` appended, and records the start file.
        b.launchSaveChooser = [this, &added] (const juce::File& start, std::function<void (const juce::File&)> done)
        {
            startFile = start;
            const auto chosen = PatchFileName::childOf (start.getParentDirectory(), start.getFileName() + added);
            juce::MessageManager::callAsync ([done, chosen] { done (chosen); });
        };

        int trashed = 0;

        // Six names by three extensions make 18 saves, each one trashed before the next.
        for (const juce::String name : { "~Pad", "~", "a~b", "Pad v1.2", "v1.2.3", "~root" })
        {
            for (const juce::String extension : { "", ".xml", ".XML" })
            {
                SCOPED_TRACE ("\"" + name + "\" confirmed as \"" + name + extension + "\"");
                const auto file = PatchFileName::childOf (userFolder(), name + ".xml");
                // childOf joins the name literally: "~Pad.xml" lies directly in the user folder.
                ASSERT_EQ (file.getFullPathName(), userFolder().getFullPathName() + "/" + name + ".xml");

                b.showSaveMenu();
                typeName (b, name);
                added = extension;
                setHostValue (*processor, "voice1vcfcutoff", 0.25f);
                b.bottomBar.saveButton.isQuickSave = false;
                b.bottomBar.saveButton.triggerClick();
                pumpFor (60);

                EXPECT_EQ (startFile.getFullPathName(), userFolder().getFullPathName() + "/" + name);
                ASSERT_TRUE (file.existsAsFile()) << (newestAlert() != nullptr ? newestAlert()->message : juce::String());
                EXPECT_TRUE (b.alertManager.openAlerts.empty());
                EXPECT_EQ (b.savePanel.ivt[BI::nameID].toString(), name);
                EXPECT_EQ (fileMetadata (file)[BI::nameID].toString(), name);

                // Listed whole, and highlighted as the loaded patch.
                auto& patches = b.patchLibrary.patchList;
                EXPECT_EQ (libraryNode (name)[BI::pathID].toString(), file.getFullPathName());
                ASSERT_TRUE (patches.listTree.getChildWithName (name).isValid());
                EXPECT_EQ (patches.getRowName (patches.getSelectedRow()), name);

                // Away and back through the library.
                ASSERT_TRUE (manager().getLibrary().selectPatch ("Lead 1", true));
                setHostValue (*processor, "voice1vcfcutoff", 0.75f);
                ASSERT_TRUE (manager().getLibrary().selectPatch (name, true));
                EXPECT_EQ (manager().currentPatchFile, file.getFullPathName());
                EXPECT_NEAR (hostValue (*processor, "voice1vcfcutoff"), 0.25f, 1.0e-4f);
                pumpFor (20);

                // Deleted from the list: into the trash, with its record.
                ASSERT_EQ (patches.getRowName (patches.getSelectedRow()), name);
                patches.deleteSelectedPatch();
                answer (0);
                EXPECT_TRUE (b.alertManager.openAlerts.empty()) << (newestAlert() != nullptr ? newestAlert()->message : juce::String());
                EXPECT_FALSE (file.exists());
                EXPECT_FALSE (libraryNode (name).isValid());

                // The trash keeps same-named files apart. trashed counts all saves and each name
                // has three, so trashed % 3 is the save's place among them: the first goes in as
                // name.xml, the second as name.2.xml, the third as name.3.xml. For example trashed
                // 4 is the second save of "~" and lands as "~.2.xml".
                const auto trashedName = trashed % 3 == 0 ? name + ".xml" : name + "." + juce::String (trashed % 3 + 1) + ".xml";
                const auto inTrash = PatchFileName::childOf (trash.getChildFile ("files"), trashedName);
                EXPECT_EQ (fileMetadata (inTrash)[BI::nameID].toString(), name) << inTrash.getFullPathName();
                juce::StringArray record;
                // The .trashinfo record's second line is "Path=" followed by the escaped original
                // path, which must give back the full path the file had.
                record.addLines (PatchFileName::childOf (trash.getChildFile ("info"), trashedName + ".trashinfo").loadFileAsString());
                EXPECT_EQ (juce::URL::removeEscapeChars (record[1].fromFirstOccurrenceOf ("Path=", false, false)), file.getFullPathName());
                ++trashed;
            }
        }

        EXPECT_EQ (workingFolder.entries(), juce::StringArray()) << "nothing in the working folder";
    }

    if (previousDataHome != nullptr)
        ::setenv ("XDG_DATA_HOME", dataHome.c_str(), 1);
    else
        ::unsetenv ("XDG_DATA_HOME");
}

// "Pad v1.3" saved after "Pad v1.2" is a patch of its own: nothing asks to
// replace the first, and both are listed whole.
TEST_F (ChooserStage, ANameWithADotIsNoOtherPatchsName)
{
    auto& b = browserWithChooser();

    for (const juce::String name : { "Pad v1.2", "Pad v1.3" })
    {
        b.showSaveMenu();
        typeName (b, name);
        // Answered without the extension; the file is saved as name.xml.
        saveAs (b, userFolder().getChildFile (name));
        EXPECT_TRUE (b.alertManager.openAlerts.empty()) << (newestAlert() != nullptr ? newestAlert()->message : juce::String());
    }

    for (const juce::String name : { "Pad v1.2", "Pad v1.3" })
    {
        EXPECT_TRUE (userFolder().getChildFile (name + ".xml").existsAsFile()) << name;
        EXPECT_TRUE (b.patchLibrary.patchList.listTree.getChildWithName (name).isValid()) << name;
    }

    // The dot in the name was not taken for an extension, so no "Pad v1" patch or file exists.
    EXPECT_FALSE (userFolder().getChildFile ("Pad v1.xml").exists());
    EXPECT_FALSE (libraryNode ("Pad v1").isValid());
}

TEST_F (ChooserStage, AnExistingFileTheChooserDidNotConfirmIsAskedAbout)
{
    auto& b = browserWithChooser();
    // The first save makes Lead 2.xml, the file the later answers point at.
    saveAs (b, userFolder().getChildFile ("Lead 2.xml"));
    const auto target = userFolder().getChildFile ("Lead 2.xml");
    const auto before = fileBytes (target);
    b.showSaveMenu();
    b.savePanel.notesBar.setText ("second take", true);
    pumpFor (20);

    // "Lead 2" chosen without the extension, or "Lead 2.XML": the chooser
    // confirmed that file, not Lead 2.xml.
    for (const auto* chosen : { "Lead 2", "Lead 2.XML" })
    {
        SCOPED_TRACE (chosen);
        saveAs (b, userFolder().getChildFile (chosen));
        ASSERT_NE (newestAlert(), nullptr);
        EXPECT_EQ (newestAlert()->title, "WARNING");
        EXPECT_EQ (newestAlert()->message, "'" + target.getFullPathName() + "' already exists.\nDo you want to replace it?");
        // The second button declines: the existing file keeps its bytes, and no file under the
        // chosen spelling is made.
        answer (1);
        EXPECT_EQ (fileBytes (target), before);
        EXPECT_FALSE (userFolder().getChildFile (chosen).exists());
        b.showSaveMenu();
    }

    // This time the first button replaces it, so the new notes reach Lead 2.xml and no file
    // without the extension is made.
    saveAs (b, userFolder().getChildFile ("Lead 2"));
    answer (0);
    EXPECT_EQ (fileMetadata (target)["notes"].toString(), "second take");
    EXPECT_FALSE (userFolder().getChildFile ("Lead 2").exists());
    EXPECT_TRUE (b.alertManager.openAlerts.empty());
}

TEST_F (ChooserStage, AnotherPatchsFileOrNameIsNeverTakenOver)
{
    // Other.xml holds a patch of another name; Mono is a factory patch.
    writeUserPatch ("Someone", "Leads", "Other.xml");
    rescan();
    auto& b = browserWithChooser();
    const auto before = allPatchFiles();
    const auto monoPath = libraryNode ("Mono")[BI::pathID].toString();
    ASSERT_TRUE (monoPath.isNotEmpty());

    // Other.xml holds the patch "Someone", so saving "Lead 1" into it is refused with an ERROR.
    saveAs (b, userFolder().getChildFile ("Other.xml"));
    ASSERT_NE (newestAlert(), nullptr);
    EXPECT_EQ (newestAlert()->title, "ERROR");
    answer (0);

    // Mono is taken by a factory patch, so the WARNING names that patch's path, and even its first
    // button leaves the files as they were.
    saveAs (b, userFolder().getChildFile ("Mono.xml"));
    ASSERT_NE (newestAlert(), nullptr);
    EXPECT_EQ (newestAlert()->title, "WARNING");
    EXPECT_TRUE (newestAlert()->message.contains (monoPath)) << newestAlert()->message;
    answer (0);

    EXPECT_EQ (allPatchFiles(), before);
    EXPECT_EQ (libraryNode ("Mono")[BI::pathID].toString(), monoPath);
    EXPECT_EQ (manager().currentMetadata[BI::nameID].toString(), "Lead 1");
    EXPECT_TRUE (b.savePanel.isVisible()) << "nothing saved, the save panel stays";
}

TEST_F (ChooserStage, AFolderOutsideTheScannedOnesIsOfferedForTheList)
{
    auto& b = browserWithChooser();
    const auto sub = userFolder().getChildFile ("Sub");
    sub.createDirectory();

    // Inside the user folder: saved, nothing asked.
    saveAs (b, sub.getChildFile ("Lead 3.xml"));
    EXPECT_TRUE (sub.getChildFile ("Lead 3.xml").existsAsFile());
    // The save location follows the folder just saved into, and the folder panel's label shows it.
    EXPECT_EQ (b.savePanel.saveLocation, sub);
    EXPECT_EQ (b.addCollectionMenu.saveLocationLabel.getText(), "Save Location: " + sub.getFullPathName());
    EXPECT_TRUE (b.alertManager.openAlerts.empty());

    // A folder of its own, as on the desktop: saved, then the question.
    ScratchFolder desktop;
    const auto foldersBefore = b.directories.size();
    b.showSaveMenu();
    saveAs (b, desktop ("Lead 4.xml"));
    EXPECT_TRUE (desktop ("Lead 4.xml").existsAsFile());
    ASSERT_NE (newestAlert(), nullptr);
    EXPECT_EQ (newestAlert()->message, "Could not find the directory for your newly saved patch. Would you like to add "
                                       "this directory now?\n This process will rescan all patches.");
    EXPECT_EQ (newestAlert()->firstButton.getButtonText(), "Yes");
    // The second button declines, so the folder list keeps its size.
    answer (1);
    EXPECT_EQ (b.directories.size(), foldersBefore);

    b.showSaveMenu();
    saveAs (b, desktop ("Lead 5.xml"));
    // The first button, Yes, adds the folder, starts a rescan and returns to the library.
    answer (0);
    EXPECT_EQ (b.directories.size(), foldersBefore + 1);
    EXPECT_EQ (b.directories.getLast(), desktop.folder);
    EXPECT_TRUE (b.patchLibrary.refreshPatchesTask.isRunInProgress()) << "rescanning";
    EXPECT_EQ (barMode (b.bottomBar), "library");
    EXPECT_FALSE (b.savePanel.isVisible());
    pumpUntil ([&] { return b.alertManager.openAlerts.empty(); });
}

TEST_F (ChooserStage, AFolderThatCannotBeWrittenGivesAnErrorAndRefreshesNothing)
{
    auto& b = browserWithChooser();
    const auto blocker = userFolder().getChildFile ("not a folder");
    blocker.replaceWithText ("x");
    // A copy of the library tree, to show that the failed save leaves it unchanged.
    const auto libraryBefore = manager().getLibrary().getLibraryTree().createCopy();

    // The chosen file lies under a plain file, so it cannot be written.
    saveAs (b, blocker.getChildFile ("Lead 6.xml"));

    ASSERT_NE (newestAlert(), nullptr);
    EXPECT_EQ (newestAlert()->title, "ERROR");
    EXPECT_TRUE (newestAlert()->message.isNotEmpty());
    EXPECT_TRUE (manager().getLibrary().getLibraryTree().isEquivalentTo (libraryBefore));
    EXPECT_EQ (manager().currentMetadata[BI::nameID].toString(), "Lead 1");
    EXPECT_TRUE (b.savePanel.isVisible());
    answer (0);

    ScratchFolder lockedFolder;
    ReadOnlyFolder locked (lockedFolder.folder);
    ASSERT_TRUE (locked.enforced) << "the folder still takes new files";

    b.showSaveMenu();
    saveAs (b, lockedFolder ("Lead 7.xml"));
    ASSERT_NE (newestAlert(), nullptr);
    EXPECT_EQ (newestAlert()->title, "ERROR");
    EXPECT_FALSE (lockedFolder ("Lead 7.xml").exists());
}

//==============================================================================
// Snapshots

// The colour the whole browser shows at p is the one component draws there
// on its own: that component lies on top at p.
bool drawnOnTop (juce::Component& browser, const juce::Image& whole, juce::Component& component, juce::Point<int> p)
{
    // Renders the component on its own, maps p into its coordinates and compares the two pixels
    // using near with a tolerance of 2.
    const auto own = renderWhole (component);
    const auto local = component.getLocalPoint (&browser, p);
    return near (whole.getPixelAt (p.x, p.y), own.getPixelAt (local.x, local.y), 2);
}

TEST_F (SaveStage, SnapshotsOfTheQuickSaveQuestionAndTheFolderPanelOverTheSavePanel)
{
    auto& b = shownBrowser();
    b.showSaveMenu();
    pumpFor (50);

    b.doQuickSave();
    pumpFor (80);
    ASSERT_TRUE (askingQuickSave());
    auto& question = *newestAlert();
    // The question's component covers the whole browser.
    EXPECT_EQ (question.getBounds(), b.getLocalBounds());
    const auto asked = renderWhole (b);
    EXPECT_TRUE (writeSnapshot (asked, "browser_quick_save_question.png"));
    // The question's box in the middle; around it the save panel and the
    // bottom bar show through, undimmed.
    for (const auto p : { juce::Point<int> (1275, 545), juce::Point<int> (900, 420) })
        EXPECT_TRUE (drawnOnTop (b, asked, question, p)) << p.toString();
    // Points outside the question's box still show the save panel and the bottom bar as they draw
    // themselves.
    EXPECT_TRUE (drawnOnTop (b, asked, b.savePanel, { 100, 500 }));
    EXPECT_TRUE (drawnOnTop (b, asked, b.savePanel, { 2300, 700 }));
    EXPECT_TRUE (drawnOnTop (b, asked, b.bottomBar, { 2400, 1030 }));
    answer (2);

    b.savePanel.folderButton.triggerClick();
    pumpFor (80);
    ASSERT_TRUE (b.addCollectionMenu.isVisible());
    ASSERT_TRUE (b.savePanel.isVisible());
    const auto folders = renderWhole (b);
    EXPECT_TRUE (writeSnapshot (folders, "browser_folder_panel_over_save_panel.png"));
    // With the folder panel open over the save panel, these points show the folder panel as it
    // draws itself.
    for (const auto p : { juce::Point<int> (200, 400), juce::Point<int> (1275, 600), juce::Point<int> (2300, 900) })
        EXPECT_TRUE (drawnOnTop (b, folders, b.addCollectionMenu, p)) << p.toString();
}
}
