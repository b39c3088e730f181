/*
 * Tests for the folder-and-collection page. It holds a list of factory, user and extra patch
 * folders with a right-click menu, plus add, minus and reset controls, a save-location label and
 * an import/export panel of collections. FolderPage builds the menu over folder arrays that the
 * test owns. The list reads the live array, so any change the menu makes shows up in p.folders,
 * and any edit the test makes shows up in the list. The folder chooser is replaced by a stub that
 * calls back at once with chosen and counts its openings. Alerts go to a local manager, so their
 * titles, messages and buttons can be read directly.
 */
#include "browser/PanelTestSupport.h"
#include "browser/SaveStageSupport.h"
#include "browser/alerts/KwJuce_ZUZ_AlertManager.h"
#include "browser/collections/KwJuce_ZUZ_AddCollectionMenu.h"
#include "browser/saving/KwJuce_ZUZ_Saving.h"
#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/KwJuce_ZUZ_MDL_Manager.h"
#include "patchstore/PatchStoreTestSupport.h"
#include "support/Snapshots.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

namespace
{
namespace BI = BrowserIdentifiers;
using ulka::test::ScratchFolder;

// Factory, user and two extra folders, each existing; the defaults are two
// other folders.
struct FolderPage
{
    // Creates all six folders, so any check that a folder exists passes. The two default folders
    // are what reset restores.
    FolderPage()
    {
        for (const auto* name : { "factory", "user", "extraA", "extraB", "defaultFactory", "defaultUser" })
            scratch (name).createDirectory();

        (*gui).setProperty ("lastDirectorySaved", scratch ("user").getFullPathName(), nullptr);
        // Folders, defaults, gui and alerts are declared before menu, so they exist when it is
        // built.
        menu = std::make_unique<KwJuce_ZUZ_AddCollectionMenu> (folders, defaults, gui, &library, juce::String(), alerts);
        // Calls back at once, before the button's click returns. An empty chosen file stands for a
        // cancelled chooser.
        menu->launchFolderChooser = [this] (std::function<void (const juce::File&)> whenClosed)
        {
            ++choosersOpened;
            whenClosed (chosen);
        };
        // The editor-sized bounds that the layout test's fractions are taken from.
        menu->setBounds (0, 0, 2551, 763);
        // The list only picks up the folder array when its content is updated.
        list().updateContent();
    }

    AddCollectionListBox& list() { return menu->directoryList; }

    // A row of -1 clears the selection.
    void select (int row)
    {
        // Updated first, so the row count matches the array even after the test has edited it.
        list().updateContent();
        if (row < 0)
            list().deselectAllRows();
        else
            list().selectRow (row);
    }

    // Collects the text of each top-level item of the list's popup.
    juce::StringArray popupItems() const
    {
        juce::StringArray items;
        for (juce::PopupMenu::MenuItemIterator it (menu->directoryList.popup); it.next();)
            items.add (it.getItem().text);
        return items;
    }

    // Runs the action of the first item with this text that has an action; otherwise the test
    // fails.
    void runPopupItem (const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu->directoryList.popup); it.next();)
            if (it.getItem().text == text && it.getItem().action != nullptr)
                return it.getItem().action();
        FAIL() << "no item " << text;
    }

    const KwJuce_ZUZ_Alert* newestAlert() const
    {
        return alerts.openAlerts.empty() ? nullptr : alerts.openAlerts.back().get();
    }

    ScratchFolder scratch;
    juce::Array<juce::File> folders { scratch ("factory"), scratch ("user"), scratch ("extraA"), scratch ("extraB") };
    juce::Array<juce::File> defaults { scratch ("defaultFactory"), scratch ("defaultUser") };
    std::shared_ptr<juce::ValueTree> gui = std::make_shared<juce::ValueTree> ("GUIProperties");
    // Starts with an empty tree; the layout test appends collection entries to it directly.
    KwJuce_ZUZ_MDL_Manager library { nullptr, {} };
    juce::Component alertParent;
    KwJuce_ZUZ_AlertManager alerts { &alertParent };
    std::unique_ptr<KwJuce_ZUZ_AddCollectionMenu> menu;
    // What the stubbed chooser hands back; an empty file means cancel.
    juce::File chosen;
    int choosersOpened = 0;
};
}

TEST (FolderList, RowsNameEachEntryAndMarkTheSelectedOne)
{
    FolderPage p;
    const auto path = [&p] (int i) { return p.folders[i].getFullPathName(); };

    EXPECT_EQ (p.list().getNumRows(), 4);
    // Each row shows its label, padding, a bar and the path. A selected row also ends with "
    // [EDIT]".
    EXPECT_EQ (p.list().getRowText (0, false), "Factory Directory   |  " + path (0));
    EXPECT_EQ (p.list().getRowText (1, false), "User Directory       |  " + path (1));
    EXPECT_EQ (p.list().getRowText (2, false), "Extra Directory 1   |  " + path (2));
    EXPECT_EQ (p.list().getRowText (3, true), "Extra Directory 2   |  " + path (3) + "   [EDIT]");
    EXPECT_EQ (p.menu->saveLocationLabel.getText(), "Save Location: " + path (1));

    // setOpened copies the folders into openedFolders. Clearing the array afterwards leaves that
    // copy at four while the live list shows no rows.
    p.menu->setOpened();
    p.folders.clear();
    EXPECT_EQ (p.menu->openedFolders.size(), 4);
    EXPECT_EQ (p.list().getNumRows(), 0);
}

TEST (FolderPage, SaveLocationButtonLetsTheSavePanelChoose)
{
    FolderPage p;
    ulka::test::SaveLibrary lib;
    juce::Array<juce::File> unused;
    // A real save panel over a save library, with only its folder chooser stubbed.
    KwJuce_ZUZ_Saving saving (unused, p.gui, *lib.manager, p.alerts);
    int asked = 0;
    saving.launchFolderChooser = [&asked] (std::function<void (juce::File)>) { ++asked; };

    // Without the save panel the button does nothing.
    p.menu->saveLocationButton.triggerClick();
    ulka::test::pumpBrowserMessages();
    // Once the panel is wired in, the click reaches the panel's chooser, which is counted here.
    p.menu->savePanel = &saving;
    p.menu->saveLocationButton.triggerClick();
    ulka::test::pumpBrowserMessages();
    EXPECT_EQ (asked, 1);
}

TEST (FolderList, RowMenuOffersRemoveOnlyForExtraFoldersAndCountsFiles)
{
    ulka::test::ignoreXErrors();
    FolderPage p;
    auto lf = ulka::test::makeBrowserLookAndFeel();
    p.menu->setLookAndFeel (lf.get());

    struct Case { int row; juce::ModifierKeys mods; bool opens; juce::StringArray items; };
    const juce::StringArray plain { "Show Folder", "No. of Files" };
    const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };
    const juce::ModifierKeys ctrlLeft { juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier };
    // Only extra-folder rows get "Remove". Left clicks, even with ctrl held, build no items and
    // open no menu.
    const Case cases[] = {
        { 0, right, true, plain },
        { 1, right, true, plain },
        { 2, right, true, { "Remove", "Show Folder", "No. of Files" } },
        { 2, ulka::test::leftButton, false, {} },
        { 2, ctrlLeft, false, {} },
    };

    for (const auto& cs : cases)
    {
        // Cleared so items from the previous case cannot carry over.
        p.menu->directoryList.popup.clear();
        p.select (cs.row);
        p.list().listBoxItemClicked (cs.row, ulka::test::mouseOn (p.list(), 10.0f, 10.0f, cs.mods));
        EXPECT_EQ (p.popupItems(), cs.items) << cs.row;
        ulka::test::pumpBrowserMessages();
        // A menu window exists after pumping only when a menu was actually opened.
        EXPECT_EQ (p.menu->directoryList.popup.getOpenMenuWindow() != nullptr, cs.opens) << cs.row;
        juce::PopupMenu::dismissAllActiveMenus();
        ulka::test::pumpBrowserMessages();
    }

    // Two patch files at the top and one in a sub-folder; another file type
    // does not count.
    for (const auto* name : { "a.xml", "b.xml", "sub/c.xml", "notes.txt" })
    {
        // Parent folders are created first, so the file inside sub can be made.
        p.folders[2].getChildFile (name).getParentDirectory().createDirectory();
        p.folders[2].getChildFile (name).create();
    }
    p.select (2);
    // Builds the popup for the selected row directly, without a click, so its items can be run.
    p.list().initPopup (true);
    p.runPopupItem ("No. of Files");
    ASSERT_NE (p.newestAlert(), nullptr);
    EXPECT_EQ (p.newestAlert()->title, "Compatible Files Found");
    // Three: a.xml, b.xml and sub/c.xml; notes.txt is not counted.
    EXPECT_EQ (p.newestAlert()->message, "3");
    EXPECT_EQ (p.newestAlert()->firstButton.getButtonText(), "OK");

    // "Show Folder" shows existing folders only.
    juce::Array<juce::File> revealed;
    p.list().revealFolder = [&revealed] (const juce::File& f) { revealed.add (f); };
    p.runPopupItem ("Show Folder");
    // Replaces the last entry with a path that was never created.
    p.folders.set (3, p.scratch ("gone"));
    p.select (3);
    p.runPopupItem ("Show Folder");
    // Only extraA was revealed; the missing folder was skipped.
    EXPECT_EQ (revealed, juce::Array<juce::File> { p.scratch ("extraA") });

    // Removes the selected last row, leaving three entries.
    p.runPopupItem ("Remove");
    EXPECT_EQ (p.folders, (juce::Array<juce::File> { p.scratch ("factory"), p.scratch ("user"), p.scratch ("extraA") }));
    // Detached before the look-and-feel goes out of scope.
    p.menu->setLookAndFeel (nullptr);
}

TEST (FolderList, MinusEmptiesTheUserEntryAndResetRestoresIt)
{
    FolderPage p;
    const auto extras = juce::Array<juce::File> { p.scratch ("extraA"), p.scratch ("extraB") };

    // Nothing selected: nothing changes.
    p.select (-1);
    // With no row selected, minus changes nothing.
    p.list().deleteSelection();
    EXPECT_EQ (p.folders.size(), 4);

    p.select (1);
    // On the user row, minus empties the entry in place, so the array keeps all four slots.
    p.list().deleteSelection();
    ASSERT_EQ (p.folders.size(), 4);
    EXPECT_TRUE (p.folders[1].getFullPathName().isEmpty());
    EXPECT_EQ (p.list().getRowText (1, false), "User Directory       |  ");
    EXPECT_EQ (p.folders[0], p.scratch ("factory"));

    p.menu->resetButton.triggerClick();
    ulka::test::pumpBrowserMessages();
    ASSERT_NE (p.newestAlert(), nullptr);
    EXPECT_EQ (p.newestAlert()->title, "WARNING");
    EXPECT_EQ (p.newestAlert()->message, "This will reset the Factory and User Directory back to their default locations.\n"
                                         "Do you want to continue?");
    EXPECT_EQ (p.newestAlert()->firstButton.getButtonText(), "Yes");
    EXPECT_EQ (p.newestAlert()->secondButton.getButtonText(), "No");

    // Button 1 is "No", so the emptied user entry stays empty.
    p.newestAlert()->onResult (1);
    EXPECT_TRUE (p.folders[1].getFullPathName().isEmpty());

    // Button 0 is "Yes": the first two entries go back to the defaults and the extras are kept.
    p.newestAlert()->onResult (0);
    EXPECT_EQ (p.folders, (juce::Array<juce::File> { p.scratch ("defaultFactory"), p.scratch ("defaultUser"),
                                                      extras[0], extras[1] }));
}

TEST (FolderList, AddReplacesTheSelectedDefaultEntryOrAppendsAndRefusesNestedFolders)
{
    const auto listed = [] (FolderPage& p, std::initializer_list<const char*> names)
    {
        juce::Array<juce::File> files;
        for (const auto* n : names)
            files.add (p.scratch (n));
        return files;
    };

    const juce::String inside { "This directory already exists in the list or as a subfolder in a existing directory\n"
                                "Cannot add it to the Directory list again." };

    struct Case
    {
        const char* what;
        int selectedRow;
        const char* chosen;
        std::initializer_list<const char*> expected;
        bool warns;
    };

    // The factory and user rows are replaced in place, while an extra row or no selection appends.
    // A name in other letter case counts as a new folder. An already-listed folder is dropped
    // silently when an extra row is selected but warns when none is. Any subfolder of a listed
    // folder warns, and a cancelled choice changes nothing.
    const Case cases[] = {
        { "user row replaced", 1, "new", { "factory", "new", "extraA", "extraB" }, false },
        { "factory row replaced", 0, "new", { "new", "user", "extraA", "extraB" }, false },
        { "extra row: appended", 2, "new", { "factory", "user", "extraA", "extraB", "new" }, false },
        { "no row: appended", -1, "new", { "factory", "user", "extraA", "extraB", "new" }, false },
        { "other letter case is another folder", 2, "ExtraA", { "factory", "user", "extraA", "extraB", "ExtraA" }, false },
        { "listed, extra row: silently nothing", 2, "extraB", { "factory", "user", "extraA", "extraB" }, false },
        { "listed, no row", -1, "extraB", { "factory", "user", "extraA", "extraB" }, true },
        { "subfolder, extra row", 2, "user/sub", { "factory", "user", "extraA", "extraB" }, true },
        { "subfolder of the replaced entry", 1, "user/sub", { "factory", "user", "extraA", "extraB" }, true },
        { "cancelled", 1, "", { "factory", "user", "extraA", "extraB" }, false },
    };

    for (const auto& cs : cases)
    {
        FolderPage p;
        // Gives the subfolder cases a real folder to choose.
        p.scratch ("user/sub").createDirectory();
        p.chosen = juce::String (cs.chosen).isEmpty() ? juce::File() : p.scratch (cs.chosen);
        p.select (cs.selectedRow);
        p.menu->addDirectoryButton.triggerClick();
        ulka::test::pumpBrowserMessages();

        // The chooser opens once even when the choice is later refused or cancelled.
        EXPECT_EQ (p.choosersOpened, 1) << cs.what;
        EXPECT_EQ (p.folders, listed (p, cs.expected)) << cs.what;
        ASSERT_EQ (p.alerts.openAlerts.size(), cs.warns ? 1u : 0u) << cs.what;
        if (cs.warns)
        {
            EXPECT_EQ (p.newestAlert()->title, "WARNING") << cs.what;
            EXPECT_EQ (p.newestAlert()->message, inside) << cs.what;
        }
    }

    // A folder holding a listed one has a warning of its own, whatever is selected.
    for (const int row : { -1, 1, 2 })
    {
        FolderPage p;
        p.scratch ("extraA/deeper").createDirectory();
        // Replaces extraA with its own subfolder, so choosing extraA means adding a folder that
        // holds a listed one.
        p.folders.set (2, p.scratch ("extraA/deeper"));
        p.chosen = p.scratch ("extraA");
        p.select (row);
        // Called directly, skipping the add button.
        p.menu->chooseDirectoryToAdd();
        EXPECT_EQ (p.folders.size(), 4) << row;
        EXPECT_EQ (p.folders[2], p.scratch ("extraA/deeper")) << row;
        ASSERT_EQ (p.alerts.openAlerts.size(), 1u) << row;
        EXPECT_TRUE (p.newestAlert()->message.startsWith ("This directory contains a directory that is already in the list.")) << row;
    }
}

TEST (FolderPage, LaysOutPaintsAndShowsTheCollections)
{
    ulka::test::ignoreXErrors();
    FolderPage p;
    auto lf = ulka::test::makeBrowserLookAndFeel();
    p.menu->setLookAndFeel (lf.get());

    // Three collection entries are appended straight into the library tree; the export list later
    // shows three rows.
    for (const auto& [name, collection] : std::initializer_list<std::pair<const char*, const char*>> {
             { "Warm Pad", "Factory Pads" }, { "Bass One", "Deep Basses" }, { "Lead", "Solo Leads" } })
        p.library.getLibraryTree().appendChild (juce::ValueTree (BI::MdlChildID, { { BI::nameID, name }, { BI::collectionID, collection } }), nullptr);

    p.menu->impExp.populateList();
    ulka::test::pumpBrowserMessages();
    p.select (1);
    p.menu->impExp.exportList.selectRow (1);
    // Laid out again after the selections, at 2551 x 763.
    p.menu->resized();

    // Fractions of 2551 x 763, rounded; the folder list truncated.
    EXPECT_EQ (p.menu->directoryList.getBounds(), juce::Rectangle<int> (0, 76, 1785, 610));
    EXPECT_EQ (p.menu->impExp.getBounds(), juce::Rectangle<int> (1786, 0, 765, 763));
    EXPECT_EQ (p.menu->closeButton.getBounds(), juce::Rectangle<int> (26, 19, 128, 38));
    EXPECT_EQ (p.menu->resetButton.getBounds(), juce::Rectangle<int> (1148, 19, 128, 38));
    EXPECT_EQ (p.menu->saveLocationLabel.getBounds(), juce::Rectangle<int> (166, 694, 1594, 61));
    EXPECT_EQ (p.menu->impExp.exportList.getBounds(), juce::Rectangle<int> (0, 76, 765, 610));
    EXPECT_EQ (p.menu->impExp.importButton.getBounds(), juce::Rectangle<int> (306, 698, 153, 53));
    // Both start as true, so false proves the call set them.
    bool clicks = true, childClicks = true;
    p.menu->whiteBorder.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
    EXPECT_FALSE (childClicks);
    // As the last child, the border is drawn over the others, and it passes every click through.
    EXPECT_EQ (p.menu->getIndexOfChildComponent (&p.menu->whiteBorder), p.menu->getNumChildComponents() - 1);

    const auto image = ulka::test::renderWhole (*p.menu);
    const auto background = lf->findColour (juce::ResizableWindow::backgroundColourId);
    // The separator is white; empty list area shows the background.
    EXPECT_EQ (image.getPixelAt (1784, 400), juce::Colours::white);
    // Alpha is forced to 1 so that only the colour is compared.
    EXPECT_EQ (image.getPixelAt (1200, 650).withAlpha (1.0f), background.withAlpha (1.0f));
    EXPECT_EQ (p.menu->impExp.exportList.getNumRows(), 3);

    // Expects the snapshot image to be written successfully.
    EXPECT_TRUE (ulka::test::writeSnapshot (image, "FolderAndCollectionPage.png"));
    p.menu->setLookAndFeel (nullptr);
}
