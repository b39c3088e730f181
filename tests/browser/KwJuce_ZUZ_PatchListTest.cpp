/*
 * Tests for the patch list browser. Each test runs on the PatchList fixture, a list stage that
 * starts with four patches. Most tests then drive the list through clicks, keys, menu actions and
 * direct calls. They check the loads the host counts, the highlighted row, the rows in listTree
 * and the alerts the user sees. The fixture's helpers rebuild the rows from the library tree, find
 * popup entries by text and switch on program-change mode, and the tests rely on them for setup.
 */
#include "browser/PatchListTestSupport.h"
#include "support/SeparateDisk.h"
#include "support/Snapshots.h"

#include <cerrno>
#include <cstring>

using namespace BrowserIdentifiers;
using ulka::test::pumpFor;
using ulka::test::pumpUntil;

namespace
{
using Names = std::vector<juce::String>;

// Modifier sets passed to clickRow and pressAndMove for command-clicks and shift-clicks in the
// program-change tests.
const juce::ModifierKeys command { juce::ModifierKeys::commandModifier };
const juce::ModifierKeys shift { juce::ModifierKeys::shiftModifier };

// Every change of "favourite" or "alpha" on the rows of a tree, as
// "row.property".
struct MarkWrites : juce::ValueTree::Listener
{
    // Keeps its own ValueTree handle and registers on it, so the listener hears changes for as
    // long as this object lives and is removed by the destructor.
    explicit MarkWrites (juce::ValueTree& treeToWatch) : tree (treeToWatch) { tree.addListener (this); }
    ~MarkWrites() override { tree.removeListener (this); }

    // Row types are patch names, so a favourite toggle on Alpha logs "Alpha.favourite". Changes to
    // other properties, such as the path, are ignored.
    void valueTreePropertyChanged (juce::ValueTree& row, const juce::Identifier& property) override
    {
        if (property == favID || property == alphaID)
            log.push_back (row.getType().toString() + "." + property.toString());
    }

    juce::ValueTree tree;
    Names log;
};

// Collects the name of each node the library reports as removed, in order, so the delete test can
// check that listeners were told only about the patches that actually went.
struct RemovedNodes : KwJuce_ZUZ_MDL_Manager::Listener
{
    void nodeRemoved (juce::ValueTree& node) override { names.push_back (node[nameID].toString()); }
    Names names;
};

struct PatchList : ulka::test::ListStage
{
    // Each patch is given as name, value of parameter "A", favourite and alpha, with -1 for no
    // alpha. Bravo has alpha 2 and Delta has alpha 1. Charlie and Delta are favourites.
    PatchList()
    {
        addPatches ({ { "Alpha", 0.1f, 0, -1 }, { "Bravo", 0.6f, 0, 2 }, { "Charlie", 0.9f, 1, -1 }, { "Delta", 0.3f, 1, 1 } });
    }

    // Rebuilds the rows as the library panel does after a filter change.
    void rebuild (const Names& names)
    {
        // Clearing first is needed because setPatchData skips a name that is already listed, so
        // stale rows would otherwise survive the rebuild.
        patches.listTree.removeAllChildren (nullptr);

        // Walks the library in its own order and keeps only the nodes whose name is in the filter.
        // A node without alpha is passed as -1, the same convention the fixture's patches use.
        for (const auto& node : manager->getLibrary().getLibraryTree())
            if (std::find (names.begin(), names.end(), node[nameID].toString()) != names.end())
                patches.setPatchData (node[nameID].toString(), node[pathID].toString(), (int) node[favID],
                                      node.hasProperty (alphaID) ? (int) node[alphaID] : -1);

        // Re-sorts with the list's current sort type, then pumps 30 ms so the asynchronous row
        // updates and the highlight settle before the test checks anything.
        patches.sortPatchData (patches.sortType);
        pumpFor (30);
    }

    // Returns -99 when no row or more than one row is selected. This keeps "nothing highlighted"
    // apart from any real row index, and from -1.
    int highlighted() const { return patches.getNumSelectedRows() == 1 ? patches.getSelectedRow (0) : -99; }

    // Searches the row popup including its submenus and returns a pointer into the menu's own
    // item, so calling action on it runs the real handler. Returns null when no item has that
    // text.
    juce::PopupMenu::Item* entry (const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (patches.rowPopup, true); it.next();)
            if (it.getItem().text == text)
                return &it.getItem();
        return nullptr;
    }

    juce::File patchFile (const juce::String& name) { return scratch ("User/" + name + ".xml"); }

    // Sets the flag directly and runs the async update at once, so the list switches mode without
    // waiting for the message loop. The short pump then lets repaints happen.
    void enterProgramChangeMode()
    {
        patches.progChangeMode = true;
        patches.handleAsyncUpdate();
        pumpFor (20);
    }
};
}

TEST_F (PatchList, AClickLoadsAgainOnTheSameRowAndADoubleClickLoadsOnce)
{
    int doubleClicks = 0;
    // Counts calls to the double-click hook, which is separate from loading.
    patches.onDoubleClick = [&] { ++doubleClicks; };

    clickRow (patches, rowOf ("Bravo"));
    EXPECT_EQ (loads, 1);
    EXPECT_FLOAT_EQ (state.value ("A"), 0.6f);
    EXPECT_EQ (manager->currentPatchFile, patchFile ("Bravo").getFullPathName());
    EXPECT_EQ (highlighted(), rowOf ("Bravo"));
    EXPECT_EQ (patches.currentNode[nameID].toString(), "Bravo");

    // The parameter is reset so that the second click on the same row can only show 0.6 again if
    // it really reloads the patch.
    state.state.getParameter ("A")->setValueNotifyingHost (0.0f);
    clickRow (patches, rowOf ("Bravo"));
    EXPECT_EQ (loads, 2);
    EXPECT_FLOAT_EQ (state.value ("A"), 0.6f);

    // Two clicks 50 ms apart on a new row: one load, then the hook.
    clickRow (patches, rowOf ("Charlie"));
    // The second click comes 50 ms later, which counts as a double click. Loads go from 2 to 3
    // only, so the double click fires the hook and does not load a second time.
    clickRow (patches, rowOf ("Charlie"), {}, false, 50);
    EXPECT_EQ (loads, 3);
    EXPECT_EQ (doubleClicks, 1);
    EXPECT_FLOAT_EQ (state.value ("A"), 0.9f);
}

TEST_F (PatchList, PrevAndNextStepWithoutWrappingAndOnlyFromAListedPatch)
{
    // Nothing loaded yet: nothing to step from.
    patches.selectNext (false);
    EXPECT_EQ (loads, 0);

    clickRow (patches, 0);
    // Row 0 is Alpha, the first row. Prev does not wrap to Delta, so the load count stays at 1.
    patches.selectPrev (false);
    EXPECT_EQ (loads, 1);

    patches.selectNext (false);
    EXPECT_EQ (loads, 2);
    EXPECT_EQ (patches.currentNode[nameID].toString(), "Bravo");
    EXPECT_EQ (highlighted(), 1);

    // The arrow keys take the same road.
    patches.grabKeyboardFocus();
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    // Two Down presses from Bravo step to Charlie and then Delta, each one loading the patch, as
    // the parameter value 0.3 shows.
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey)));
    EXPECT_EQ (patches.currentNode[nameID].toString(), "Delta");
    EXPECT_FLOAT_EQ (state.value ("A"), 0.3f);
    const auto atLast = loads;
    // Delta is the last row, so Next does nothing. It does not wrap to Alpha.
    patches.selectNext (false);
    EXPECT_EQ (loads, atLast);

    // The loaded patch filtered out of the list: no neighbour to go to.
    rebuild ({ "Alpha", "Bravo" });
    // Delta is loaded but filtered out, so no row is selected and Prev and Next have no place to
    // start from.
    EXPECT_EQ (highlighted(), -99);
    patches.selectPrev (false);
    patches.selectNext (false);
    EXPECT_EQ (loads, atLast);

    // In program-change mode Up and Down are left to others.
    rebuild ({ "Alpha", "Bravo", "Charlie", "Delta" });
    enterProgramChangeMode();
    // A false return means the list did not take the key, so it can go to other handlers.
    EXPECT_FALSE (peer->handleKeyPress (juce::KeyPress (juce::KeyPress::upKey)));
    EXPECT_EQ (loads, atLast);
}

TEST_F (PatchList, SortingKeepsTheLoadedRowHighlightedWithoutLoading)
{
    clickRow (patches, rowOf ("Charlie"));
    ASSERT_EQ (loads, 1);

    struct Case
    {
        int sort;
        Names order;
    };
    // Favourites first; alpha order first; both groups by name.
    for (const auto& c : { Case { 3, { "Charlie", "Delta", "Alpha", "Bravo" } },
                           Case { 4, { "Delta", "Bravo", "Alpha", "Charlie" } },
                           Case { 2, { "Delta", "Charlie", "Bravo", "Alpha" } } })
    {
        patches.sortPatchData (c.sort);
        pumpFor (20);
        EXPECT_EQ (rowNames(), c.order) << c.sort;
        // Charlie must stay the single selected row at its new index after each sort, and the load
        // count below shows sorting never reloads it.
        EXPECT_EQ (highlighted(), rowOf ("Charlie")) << c.sort;
    }

    EXPECT_EQ (loads, 1);
}

TEST_F (PatchList, NameStopsBeforeTheMarksAndTheRowComponentShowsThem)
{
    auto& lookAndFeel = *lf;
    const int width = patches.getWidth(), height = patches.getRowHeight();
    // Paints one row either the way the list does or straight through the look-and-feel with a
    // chosen text width. The two images can then be compared for where the name is cut off.
    const auto paintRow = [&] (int row, int textWidth, bool byTheList)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        if (byTheList)
            patches.paintListBoxItem (row, g, width, height, false);
        else
            lookAndFeel.drawPatchListboxRow (row, g, width, height, textWidth, patches.getRowName (row), false);
        return image;
    };
    // Compares pixel by pixel. Both images are made by paintRow with the same width and height.
    const auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };

    // A name long enough to reach either stop.
    rebuild ({});
    patches.setPatchData ("Wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww", patchFile ("Bravo").getFullPathName(), 0, 3);
    patches.setPatchData ("Wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwx", patchFile ("Alpha").getFullPathName(), 0, -1);
    // Sort 1 puts the name ending in w first, so row 0 is the patch with alpha 3 and row 1 is the
    // one without alpha.
    patches.sortPatchData (1);
    pumpFor (20);

    const auto withAlpha = 0, without = 1;
    // The list paints the alpha row's name only up to 75% of the width, leaving room for the alpha
    // marker. A row without alpha runs on to 85%, where the heart begins.
    EXPECT_TRUE (same (paintRow (withAlpha, 0, true), paintRow (withAlpha, (int) (width * 0.75), false)));
    EXPECT_FALSE (same (paintRow (withAlpha, 0, true), paintRow (withAlpha, (int) (width * 0.85), false)));
    EXPECT_TRUE (same (paintRow (without, 0, true), paintRow (without, (int) (width * 0.85), false)));

    ASSERT_NE (patchRow (withAlpha), nullptr);
    ASSERT_NE (patchRow (without), nullptr);
    EXPECT_TRUE (patchRow (withAlpha)->alphaMarker.isVisible());
    EXPECT_FALSE (patchRow (without)->alphaMarker.isVisible());

    // Marks at their fractions of the row, rounded.
    const auto rowBounds = patchRow (without)->getLocalBounds();
    // Example: a 200 x 20 row gives the heart the bounds (170, 2, 20, 16).
    EXPECT_EQ (patchRow (without)->favouriteButton.getBounds(),
               juce::Rectangle<int> (juce::roundToInt (0.85 * rowBounds.getWidth()), juce::roundToInt (0.1 * rowBounds.getHeight()),
                                     juce::roundToInt (0.1 * rowBounds.getWidth()), juce::roundToInt (0.8 * rowBounds.getHeight())));
}

TEST_F (PatchList, AHeartClickTogglesTheFavouriteAndARebuildWritesNoMarks)
{
    // The log catches only favourite and alpha changes on rows already in listTree, so it shows
    // exactly which clicks and rebuilds write the marks.
    MarkWrites writes (patches.listTree);
    const auto row = rowOf ("Alpha");
    auto* rowComponent = patchRow (row);
    ASSERT_NE (rowComponent, nullptr);
    auto& heart = rowComponent->favouriteButton;
    EXPECT_FALSE (heart.getToggleState());

    for (const bool expected : { true, false })
    {
        // Clicking the heart twice sets favourite on and then off. The row property and the button
        // state must agree after each click.
        clickCentre (heart);
        EXPECT_EQ ((bool) patches.listTree.getChild (row)[favID], expected);
        EXPECT_EQ (heart.getToggleState(), expected);
    }

    EXPECT_EQ (writes.log, (Names { "Alpha.favourite", "Alpha.favourite" }));
    EXPECT_EQ (loads, 0) << "the heart does not load the patch";

    writes.log.clear();
    // After a rebuild and sort the log must stay empty, so new rows carry their marks without any
    // write that would read as a user edit.
    rebuild ({ "Alpha", "Bravo", "Charlie", "Delta" });
    patches.sortPatchData (3);
    pumpFor (20);
    EXPECT_TRUE (writes.log.empty());
    EXPECT_TRUE (patchRow (rowOf ("Charlie"))->favouriteButton.getToggleState());

    // A nameless node and a second patch of a listed name make no row.
    patches.setPatchData ("", patchFile ("Alpha").getFullPathName(), 1, 1);
    patches.setPatchData ("Alpha", patchFile ("Bravo").getFullPathName(), 1, 1);
    EXPECT_EQ (patches.listTree.getNumChildren(), 4);
    EXPECT_EQ (patches.listTree.getChildWithName ("Alpha")[pathID].toString(), patchFile ("Alpha").getFullPathName());
}

TEST_F (PatchList, ProgramChangeClicksPickRowsWithoutLoading)
{
    // In this mode clicks pick rows for a group instead of loading and selecting them.
    enterProgramChangeMode();

    struct Step
    {
        int row;
        juce::ModifierKeys keys;
        Names picked;
    };
    // Rows: Alpha, Bravo, Charlie, Delta.
    for (const auto& s : { Step { 1, {}, { "Bravo" } },
                           Step { 3, command, { "Bravo", "Delta" } },
                           Step { 1, command, { "Delta" } },
                           Step { 2, shift, { "Bravo", "Charlie", "Delta" } },  // from the last clicked row
                           Step { 2, {}, { "Bravo", "Charlie", "Delta" } },     // a picked row keeps the group
                           Step { 0, {}, { "Alpha" } } })
    {
        clickRow (patches, s.row, s.keys);
        EXPECT_EQ (pickedNames(), s.picked) << s.row;
    }

    patches.setAllMultiDragFalse();
    clickRow (patches, 2, shift);
    // With no picks there is no anchor, so the range starts from row 0 and covers Alpha to
    // Charlie.
    EXPECT_EQ (pickedNames(), (Names { "Alpha", "Bravo", "Charlie" })) << "Shift with nothing picked starts at the top";

    EXPECT_EQ (loads, 0);
    // Picks are tracked apart from the ListBox selection, which stays empty throughout.
    EXPECT_EQ (patches.getNumSelectedRows(), 0);
}

TEST_F (PatchList, DragsCarryThePicksAndPickedRowsArriveInNaturalOrder)
{
    rebuild ({});
    for (const auto* name : { "b2", "A10", "a9", "Zulu" })
        patches.setPatchData (name, patchFile ("Alpha").getFullPathName(), 0, -1);
    // Sort 2 is descending by name. The picks must still come back in natural ascending order,
    // whatever order the list shows.
    patches.sortPatchData (2);
    enterProgramChangeMode();

    for (const auto* name : { "b2", "A10", "a9" })
        clickRow (patches, rowOf (name), command);

    const auto sorted = patches.getSortedMultiDragChildren();
    Names order;
    for (const auto& row : sorted)
        order.push_back (row.getType().toString());
    // The order ignores case and compares the digits as numbers, so a9 comes before A10 and both
    // come before b2.
    EXPECT_EQ (order, (Names { "a9", "A10", "b2" }));
    EXPECT_EQ (sorted.getType(), KwJuce_ZUZ_PatchList::multiDragTreeType);

    auto* b2 = patchRow (rowOf ("b2"));
    ASSERT_NE (b2, nullptr);
    // The drag label names the pressed row and counts the other picks, so the three picks give "b2
    // + 2 more".
    EXPECT_EQ (b2->getDragLabel(), "b2 + 2 more");

    // Command-pressing a picked row unpicks it: dragging it on, with the
    // others still picked, starts nothing.
    auto* a9 = patchRow (rowOf ("a9"));
    // Command-pressing picked a9 unpicks it, which leaves two picks. Moving with the button held
    // must then start no drag.
    pressAndMove (*a9, command);
    EXPECT_EQ (pickedNames().size(), 2u);
    EXPECT_FALSE (window.isDragAndDropActive());
    releaseMouse (*a9);
    // Command-clicking a9 again picks it back, so the next drag carries all three picks.
    clickRow (patches, rowOf ("a9"), command);

    pressAndMove (*b2);
    EXPECT_TRUE (window.isDragAndDropActive());
    // A drag from a picked row carries the group description "ProgramChangeMulti", not a single
    // patch.
    EXPECT_EQ (window.getCurrentDragDescription().toString(), "ProgramChangeMulti");
    EXPECT_EQ (b2->dragDescription, "ProgramChangeMulti");
    releaseMouse (*b2);
}

TEST_F (PatchList, DeleteAsksAndForgetsThePatchOnlyWhenItsFileWentToTheTrash)
{
    RemovedNodes removed;
    manager->getLibrary().addListener (&removed);
    // This folder is the user trash under the home directory, as the freedesktop trash layout
    // places it.
    const auto trash = juce::File ("~/.local/share/Trash/files");
    auto& library = manager->getLibrary().getLibraryTree();
    const auto listed = [&library] (const juce::String& name) { return library.getChildWithProperty (nameID, name).isValid(); };
    auto* deleteEntry = entry ("Delete Patch");
    ASSERT_NE (deleteEntry, nullptr);

    // Cancelled.
    trash.createDirectory();
    clickRow (patches, rowOf ("Bravo"));
    deleteEntry->action();
    auto* question = newestAlert();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->title, "WARNING");
    EXPECT_TRUE (question->message.contains ("\"Bravo\""));
    EXPECT_EQ (question->firstButton.getButtonText(), "Delete");
    EXPECT_EQ (question->secondButton.getButtonText(), "Cancel");
    // Button 1 is Cancel, so the file and the library node must both stay.
    answer (1);
    EXPECT_TRUE (patchFile ("Bravo").existsAsFile());
    EXPECT_TRUE (listed ("Bravo"));

    // With a trash folder: moved there, node gone, listeners told.
    deleteEntry->action();
    // Button 0 is Delete. The file moves into the trash, the node leaves the library and the
    // listener hears about Bravo only.
    answer (0);
    EXPECT_FALSE (patchFile ("Bravo").exists());
    EXPECT_TRUE (trash.getChildFile ("Bravo.xml").existsAsFile());
    EXPECT_FALSE (listed ("Bravo"));
    EXPECT_EQ (removed.names, (Names { "Bravo" }));

    // A trash that cannot be made (a file in its place): the file and the
    // node stay, and the user hears why.
    const auto trashRoot = trash.getParentDirectory();
    ASSERT_TRUE (trashRoot.deleteRecursively());
    // A plain file now sits where the trash root folder belongs, so the trash folder cannot be
    // created under it.
    ASSERT_TRUE (trashRoot.replaceWithText ("in the way"));
    clickRow (patches, rowOf ("Charlie"));
    deleteEntry->action();
    answer (0);
    auto* error = newestAlert();
    ASSERT_NE (error, nullptr);
    EXPECT_EQ (error->title, "ERROR");
    // The error names both the patch file and the trash root that was in the way.
    EXPECT_TRUE (error->message.contains (patchFile ("Charlie").getFullPathName())) << error->message;
    EXPECT_TRUE (error->message.contains (trashRoot.getFullPathName())) << error->message;
    // Dismisses the error, then removes the blocking file so the later steps and tests see a
    // normal home folder.
    answer (0);
    ASSERT_TRUE (trashRoot.deleteFile());
    EXPECT_TRUE (patchFile ("Charlie").existsAsFile());
    EXPECT_TRUE (listed ("Charlie"));
    // The failed move reports no removal, so the removed list still holds only Bravo.
    EXPECT_EQ (removed.names, (Names { "Bravo" }));

    // A file removed behind the browser's back: nothing asked, nothing changed.
    patchFile ("Delta").deleteFile();
    clickRow (patches, rowOf ("Delta"));
    const auto openBefore = alerts.openAlerts.size();
    deleteEntry->action();
    pumpFor (30);
    // The file is already gone, so the action opens no alert and keeps the node listed.
    EXPECT_EQ (alerts.openAlerts.size(), openBefore);
    EXPECT_TRUE (listed ("Delta"));

    manager->getLibrary().removeListener (&removed);
}

// The trash on a disk of its own with less room than the patch: the patch
// stays whole and listed, nothing of it is left in the trash, and the user
// reads why.
TEST_F (PatchList, ADeleteOntoAFullDiskKeepsThePatchAndSaysWhy)
{
    const auto trash = UserTrash::getTrashFolder();
    // The text is 17 bytes repeated 12500 times, which is 212500 bytes, more than the 64 KiB disk
    // below.
    const auto bytes = juce::String::repeatedString ("<!-- padding -->\n", 12500);
    ASSERT_TRUE (patchFile ("Charlie").appendText (bytes));
    const auto before = patchFile ("Charlie").loadFileAsString();

    {
        // The separate disk exists only inside this block, and the trash folder is removed after
        // the block ends.
        const ulka::test::SeparateDisk disk (ulka::test::SeparateDisk::best(), trash, 64 * 1024);
        ASSERT_TRUE (disk.ready) << ulka::test::SeparateDisk::name (disk.kind);

        clickRow (patches, rowOf ("Charlie"));
        entry ("Delete Patch")->action();
        answer (0);

        auto* error = newestAlert();
        ASSERT_NE (error, nullptr);
        EXPECT_EQ (error->title, "ERROR");
        EXPECT_TRUE (error->message.contains (patchFile ("Charlie").getFullPathName())) << error->message;
        // The message must carry the system's text for ENOSPC, so the user reads that the disk was
        // full.
        EXPECT_TRUE (error->message.contains (std::strerror (ENOSPC))) << error->message;
        answer (0);

        EXPECT_EQ (patchFile ("Charlie").loadFileAsString(), before);
        EXPECT_TRUE (manager->getLibrary().getLibraryTree().getChildWithProperty (nameID, "Charlie").isValid());
        // Neither a partial copy nor a trashinfo record may be left behind after the failed move.
        EXPECT_FALSE (trash.getChildFile ("files/Charlie.xml").exists());
        EXPECT_FALSE (trash.getChildFile ("info/Charlie.xml.trashinfo").exists());
    }

    trash.deleteRecursively();
}

TEST_F (PatchList, TheMenuOpensOnARightClickAndRevealsOnlyAnExistingFile)
{
    std::vector<juce::File> revealed;
    patches.revealFile = [&] (const juce::File& f) { revealed.push_back (f); };

    // The last argument makes this a right click, and the test waits up to a second for the popup
    // window to open.
    clickRow (patches, rowOf ("Alpha"), {}, true);
    ASSERT_TRUE (pumpUntil ([this] { return patches.rowPopup.getOpenMenuWindow() != nullptr; }, 1000));
    juce::PopupMenu::dismissAllActiveMenus();
    // Waits for the menu to close, so the entries below run with no menu open.
    pumpUntil ([this] { return patches.rowPopup.getOpenMenuWindow() == nullptr; }, 1000);

    auto* show = entry ("Show Patch File");
    ASSERT_NE (show, nullptr);
    show->action();
    patchFile ("Alpha").deleteFile();
    // The file is deleted before this second call, so reveal is skipped. Only the first call may
    // add to the list.
    show->action();
    EXPECT_EQ (revealed, (std::vector<juce::File> { patchFile ("Alpha") }));
}

TEST_F (PatchList, Snapshots)
{
    clickRow (patches, rowOf ("Charlie"));
    auto normal = ulka::test::renderWhole (patches);
    // The loaded row is drawn white.
    const auto loadedY = patches.getRowPosition (rowOf ("Charlie"), true).getCentreY();
    // The loaded row is painted with a near-white fill, so the brightness at its centre is above
    // 0.9.
    EXPECT_EQ (normal.getPixelAt (patches.getWidth() / 2, loadedY).getBrightness() > 0.9f, true);
    EXPECT_TRUE (ulka::test::writeSnapshot (normal, "patch_list.png"));

    enterProgramChangeMode();
    clickRow (patches, rowOf ("Alpha"));
    // A plain click picks Alpha and a command-click adds Delta, so the snapshot shows two picked
    // rows.
    clickRow (patches, rowOf ("Delta"), command);
    auto picking = ulka::test::renderWhole (patches);
    // The pick outline: white at the row's left edge, 3 px in.
    const auto alphaTop = patches.getRowPosition (rowOf ("Alpha"), true).getY();
    // The pick outline is checked on Alpha's row, 3 px below its top edge, where the brightness
    // must be above 0.9.
    EXPECT_GT (picking.getPixelAt (patches.getWidth() / 3, alphaTop + 3).getBrightness(), 0.9f);
    EXPECT_TRUE (ulka::test::writeSnapshot (picking, "patch_list_program_change.png"));
}

// A whole rebuild at once must give what row-by-row additions and a sort
// give: the same rows, the first patch of a name winning, in the same order,
// the loaded patch highlighted, and no row change that would read as an edit.
TEST_F (PatchList, ABulkRebuildListsAsRowByRowAdditionsWould)
{
    clickRow (patches, rowOf ("Charlie"));
    ASSERT_EQ (loads, 1);

    // The fixed seed makes the table the same on every run, so a failure can be repeated.
    juce::Random random (5);
    std::vector<KwJuce_ZUZ_PatchList::PatchData> table;

    for (int i = 0; i < 150; ++i)
    {
        // Names repeat exactly (a second patch of a name), never in another case.
        const auto name = i == 60 ? juce::String ("Charlie")
                                  : juce::String ("Patch ") + juce::String (random.nextInt (100)) + (random.nextBool() ? " b" : "");
        // About one entry in four gets an alpha of 500 - i. These values run from 500 down to 351,
        // so no two are equal.
        const auto alpha = random.nextInt (4) == 0 ? 500 - i : -1;
        table.push_back ({ name, "/patches/" + juce::String (i) + ".xml", random.nextInt (3) == 0 ? 1 : 0, alpha });
    }

    // The nameless entry must be dropped by both ways of building the list.
    table.push_back ({ {}, "/patches/nameless.xml", 0, -1 });

    // Describes each row as name, path, favourite and alpha, with "-" for no alpha. The comparison
    // then covers order, which duplicate won and the marks.
    const auto rows = [this]
    {
        Names described;
        for (const auto& row : patches.listTree)
            described.push_back (row.getType().toString() + "|" + row[pathID].toString() + "|" + row[favID].toString() + "|"
                                 + (row.hasProperty (alphaID) ? row[alphaID].toString() : "-"));
        return described;
    };

    MarkWrites writes (patches.listTree);

    for (const int sort : { 1, 2, 3, 4, 0 })
    {
        SCOPED_TRACE (sort);
        // The sort type is set before the rows are added, so replacePatchData, which is given no
        // sort argument, is expected to use it.
        patches.sortType = sort;
        patches.listTree.removeAllChildren (nullptr);

        for (const auto& p : table)
            patches.setPatchData (p.name, p.path, p.favourite, p.alpha);

        patches.sortPatchData (sort);
        const auto expected = rows();
        // Fewer rows than entries shows that repeated names and the nameless entry were really
        // dropped.
        ASSERT_LT (expected.size(), table.size()) << "the table repeats names";

        patches.listTree.removeAllChildren (nullptr);
        patches.replacePatchData (table);
        pumpFor (20);
        EXPECT_EQ (rows(), expected);
        // After the bulk replace, Charlie must still be highlighted at its new index under every
        // sort, including sort 0.
        EXPECT_EQ (highlighted(), rowOf ("Charlie"));
    }

    EXPECT_TRUE (writes.log.empty());
    EXPECT_EQ (loads, 1) << "a rebuild loads nothing";
}
