/*
 * Tests the tag-column list by placing three of them (collection, category and type columns) in a
 * real desktop window and driving them through peer mouse and key events. After each action it
 * checks three records of the selection against each other: the ListBox highlight, the per-row
 * selected flag in listTree, and the row array each column stores under its own key in the shared
 * gui ValueTree. The TagLists fixture builds a patch manager over a scratch folder and gives only
 * the collection column a row popup. It records rename and export callbacks instead of acting on
 * them, and answers alerts through the AlertStage. Tests pump the message loop after actions
 * because several updates arrive asynchronously, and the last test paints the lists and checks
 * pixels.
 */
#include "browser/AlertTestSupport.h"
#include "browser/PanelTestSupport.h"
#include "browser/PatchListTestSupport.h"
#include "browser/lists/KwJuce_ZUZ_List.h"
#include "browser/state/BrowserGuiState.h"
#include "browser/widgets/TextBar.h"
#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/KwJuce_UniversalPatchManager.h"
#include "patchstore/PatchStoreTestSupport.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

#include <vector>

using namespace BrowserIdentifiers;
using ulka::test::AlertStage;
using ulka::test::pumpFor;
using ulka::test::pumpUntil;

namespace
{
using Names = std::vector<juce::String>;

// Reads the names from listTree's child types, so the order checked is the model's row order, with
// "ALL" at index 0 where present.
Names rowNames (const KwJuce_ZUZ_List& list)
{
    Names names;
    for (const auto& child : list.listTree)
        names.push_back (child.getType().toString());
    return names;
}

// The rows whose "selected" flag is true.
Names flaggedRows (const KwJuce_ZUZ_List& list)
{
    Names names;
    for (const auto& child : list.listTree)
        if ((bool) child[selectedID])
            names.push_back (child.getType().toString());
    return names;
}

// Collects the ListBox's own highlight, as distinct from the flags in listTree; tests compare both
// so that neither can drift from the other unnoticed.
std::vector<int> highlightedRows (const KwJuce_ZUZ_List& list)
{
    std::vector<int> rows;
    for (int i = 0; i < list.getNumSelectedRows(); ++i)
        rows.push_back (list.getSelectedRow (i));
    return rows;
}

// Builds a var array of ints in the form a list stores its selected rows under its key in gui, so
// EXPECT_EQ compares var to var.
juce::var storedRows (std::initializer_list<int> rows)
{
    juce::Array<juce::var> a;
    for (auto r : rows)
        a.add (r);
    return a;
}

// Every notification of a "selected" change on a list's rows, as "row=value".
struct SelectionWrites : juce::ValueTree::Listener
{
    // Registers in the constructor and unregisters in the destructor, so the log only covers the
    // listener's own lifetime.
    explicit SelectionWrites (juce::ValueTree& treeToWatch) : tree (treeToWatch) { tree.addListener (this); }
    ~SelectionWrites() override { tree.removeListener (this); }

    // Only selectedID changes are logged; a ValueTree notifies listeners only when a property's
    // value really changes, which is why rewriting an unchanged flag leaves no entry.
    void valueTreePropertyChanged (juce::ValueTree& row, const juce::Identifier& property) override
    {
        if (property == selectedID)
            log.push_back (row.getType().toString() + ((bool) row[property] ? "=true" : "=false"));
    }

    // A ValueTree copy shares the underlying data, so listening here sees writes made through the
    // list's own listTree.
    juce::ValueTree tree;
    Names log;
};

// Walks the popup recursively, including submenus, and returns a pointer into the live menu, so a
// test can read isEnabled or call action on the real item; null when no item has that text.
juce::PopupMenu::Item* findEntry (TransformablePopup& popup, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (popup, true); it.next();)
        if (it.getItem().text == text)
            return &it.getItem();
    return nullptr;
}

// One onRenameCollection call, new name first and old name second; == and << let gtest compare
// vectors of calls and print mismatches.
struct RenameCall
{
    juce::String newName, oldName;
    bool operator== (const RenameCall& o) const { return newName == o.newName && oldName == o.oldName; }
};

// Lets gtest print a RenameCall in failure messages.
std::ostream& operator<< (std::ostream& os, const RenameCall& c)
{
    return os << "(" << c.newName << ", " << c.oldName << ")";
}

// Three tag columns side by side in a window on the desktop, as the library
// panel places them, over the alert parent of a browser.
struct TagLists : ::testing::Test
{
    TagLists()
    {
        // Every column allows multiple selection and sits in the stage's parent, so it has a peer
        // that can receive real mouse and key events.
        for (auto* list : { &collections, &categories, &types })
        {
            list->setMultipleSelectionEnabled (true);
            stage.parent.addAndMakeVisible (*list);
        }

        collections.columnPosition = -1;
        // Only the collection column gets a row popup; later tests check that right-clicks on the
        // other columns open nothing.
        collections.initListPopup();
        // Each column is 300 x 560, and they are placed 10 pixels apart.
        collections.setBounds (0, 0, 300, 560);
        categories.setBounds (310, 0, 300, 560);
        types.setBounds (620, 0, 300, 560);
        // The callbacks only record what they are given, so tests can assert on what a rename or
        // export would pass on.
        collections.onRenameCollection = [this] (juce::Identifier n, juce::Identifier o)
        { renames.push_back ({ n.toString(), o.toString() }); };
        collections.onExportCollection = [this] (juce::String name) { exports.push_back (name); };
        // Lets asynchronous work queued during construction finish before a test starts.
        pumpFor (20);
    }

    // Dismisses any popup still open and pumps so that its window is gone before the lists and the
    // stage are destroyed.
    ~TagLists() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpFor (20);
    }

    // A real click through the window's peer on a row of list, at a third of
    // its width; mods are the keys held.
    void click (KwJuce_ZUZ_List& list, int row, juce::ModifierKeys mods = {}, bool rightButton = false)
    {
        // Events go through the window's peer, so they take the same hit-testing path as real
        // input.
        auto* peer = stage.window.getPeer();
        ASSERT_NE (peer, nullptr);
        // Local point at a third of the width and the vertical centre of the row; with 35-pixel
        // rows and no scrolling, row 2 spans 70..105, so y is 87.
        const juce::Point<int> local { list.getWidth() / 3, list.getRowPosition (row, true).getCentreY() };
        // The peer takes positions relative to the window, so the point is converted out of the
        // list's coordinates.
        const auto where = stage.window.getLocalPoint (&list, local).toFloat();
        const auto button = rightButton ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        // Far enough apart in time that no two clicks make a double click.
        clickTime += 1000;
        // Every event is sent at the same position; only the modifiers and the time differ.
        const auto send = [&] (juce::ModifierKeys m, juce::int64 t)
        {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, m,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, t);
        };
        // The framework takes the keys held from the current modifiers, the
        // buttons from the event.
        juce::ModifierKeys::currentModifiers = mods;
        // A move with no button down comes first, so the list sees the pointer arrive before it is
        // pressed.
        send (mods, clickTime);
        // Press one millisecond later, with the chosen button added to the held keys.
        send (mods.withFlags (button), clickTime + 1);
        // Release, with the button flag gone.
        send (mods, clickTime + 2);
        // Clearing the current modifiers stops held keys from leaking into later events.
        juce::ModifierKeys::currentModifiers = {};
        pumpFor (20);
    }

    // Sends the key to whichever component has focus through the peer; the result is whether
    // something handled it, and false when there is no peer.
    bool pressKey (int keyCode)
    {
        auto* peer = stage.window.getPeer();
        return peer != nullptr && peer->handleKeyPress (juce::KeyPress (keyCode));
    }

    // The collection column's open popup window, or null when no menu is showing.
    juce::Component* openMenu() { return collections.rowPopup.getOpenMenuWindow(); }

    // Dismissal is asynchronous, so this waits until the menu window has really gone.
    void closeMenu()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpUntil ([this] { return openMenu() == nullptr; }, 1000);
    }

    // Members are built in declaration order: lf before the stage that uses it, and the manager
    // and gui before the lists that take them. The lists are destroyed before the manager.
    std::unique_ptr<KwJuce_ZUZ_LookAndFeel> lf = ulka::test::makeBrowserLookAndFeel();
    AlertStage stage { *lf };
    ulka::test::SmallState state;
    ulka::test::ScratchFolder scratch;
    std::unique_ptr<KwJuce_UniversalPatchManager> manager = ulka::test::makeListManager (state, scratch);
    // A reference to the gui state BrowserGuiState holds for this manager. All three lists share
    // it, each under its own key (colLBState, catLBState, typLBState).
    std::shared_ptr<juce::ValueTree>& gui = BrowserGuiState::getOrCreate (*manager);
    KwJuce_ZUZ_List collections { KwJuce_ZUZ_List::collectionListType, gui, BrowserGuiState::colLBStateID, *manager,
                                  &manager->getLibrary(), stage.manager };
    KwJuce_ZUZ_List categories { KwJuce_ZUZ_List::categoryListType, gui, BrowserGuiState::catLBStateID, *manager,
                                 &manager->getLibrary(), stage.manager };
    KwJuce_ZUZ_List types { KwJuce_ZUZ_List::typesListType, gui, BrowserGuiState::typLBStateID, *manager,
                            &manager->getLibrary(), stage.manager };
    std::vector<RenameCall> renames;
    Names exports;
    // Starts at the current time and moves forward by 1000 on each click.
    juce::int64 clickTime = juce::Time::currentTimeMillis();
};

// Shorthand for a command-held click, which adds a row to the selection or removes it.
const juce::ModifierKeys command { juce::ModifierKeys::commandModifier };
}

TEST_F (TagLists, RowsComeFromTheTagsWithAllFirstAndInitLeftOut)
{
    // The list is built as ALL, bass, Pad: "Init" is dropped, "ALL" goes first, and "bass" sorts
    // before "Pad" despite its lower case.
    types.setDataList ({ "Pad", "Init", "bass" });

    EXPECT_EQ (rowNames (types), (Names { "ALL", "bass", "Pad" }));
    // A fresh list both highlights and flags "ALL".
    EXPECT_EQ (highlightedRows (types), (std::vector<int> { 0 }));
    EXPECT_EQ (flaggedRows (types), (Names { "ALL" }));
    // The row count includes "ALL".
    EXPECT_EQ (types.getNumRows(), 3);

    // Sort type 2 reorders the tags but leaves "ALL" at index 0.
    types.sortData (2);
    EXPECT_EQ (rowNames (types), (Names { "ALL", "Pad", "bass" }));
    EXPECT_EQ (types.sortType, 2);

    // One row is added; a name already there adds nothing, "Init" included.
    types.setData ("Init");
    // Unlike setDataList, setData accepts "Init". The repeated call and the "Pad" call find an
    // existing row and add nothing, and the new row is appended without re-sorting.
    types.setData ("Init");
    types.setData ("Pad");
    EXPECT_EQ (rowNames (types), (Names { "ALL", "Pad", "bass", "Init" }));

    // The Collection column puts the factory collections after "ALL" and
    // keeps its sort type whatever it is asked.
    collections.setDataList ({ "Zeta", "alpha", "Init" });
    // In the Collection column "Init" is placed straight after "ALL" and carries colOrderID 0,
    // while user collections have no colOrderID; sortData (2) leaves sortType at 1.
    collections.setData ("Init");
    collections.sortData (2);
    EXPECT_EQ (rowNames (collections), (Names { "ALL", "Init", "alpha", "Zeta" }));
    EXPECT_EQ (collections.listTree.getChild (1)[colOrderID], juce::var (0));
    EXPECT_FALSE (collections.listTree.getChild (2).hasProperty (colOrderID));
    EXPECT_EQ (collections.sortType, 1);

    // After the asynchronous update "ALL" is still the one selection.
    pumpFor (40);
    // Both the highlight and the flags still show "ALL" alone once the pending update has run.
    EXPECT_EQ (highlightedRows (collections), (std::vector<int> { 0 }));
    EXPECT_EQ (flaggedRows (collections), (Names { "ALL" }));
}

TEST_F (TagLists, ClicksKeepHighlightFlagsAndStoredRowsInStep)
{
    types.setDataList ({ "Bass", "Lead", "Pad" });
    // The initial "ALL" selection settles before the listener is attached, so the log holds only
    // what the clicks write.
    pumpFor (40);
    SelectionWrites writes (types.listTree);

    // Picking a tag drops "ALL".
    click (types, 1);
    // Row 1 is "Bass", since "ALL" takes row 0. The log shows "ALL" cleared before "Bass" is set.
    EXPECT_EQ (highlightedRows (types), (std::vector<int> { 1 }));
    EXPECT_EQ (flaggedRows (types), (Names { "Bass" }));
    // The stored form is the array of selected row indices, here [1].
    EXPECT_EQ ((*gui)["typLBState"], storedRows ({ 1 }));
    EXPECT_EQ (writes.log, (Names { "ALL=false", "Bass=true" }));

    // Command adds a second tag.
    click (types, 3, command);
    // The command-click on row 3 ("Pad") extends the highlight, the flags and the stored array
    // together, as [1, 3].
    EXPECT_EQ (highlightedRows (types), (std::vector<int> { 1, 3 }));
    EXPECT_EQ (flaggedRows (types), (Names { "Bass", "Pad" }));
    EXPECT_EQ ((*gui)["typLBState"], storedRows ({ 1, 3 }));

    // "ALL" alone: every row false in ascending order, then "ALL" true;
    // writes of an unchanged value notify nobody.
    writes.log.clear();
    click (types, 0);
    EXPECT_EQ (highlightedRows (types), (std::vector<int> { 0 }));
    EXPECT_EQ (writes.log, (Names { "Bass=false", "Pad=false", "ALL=true" }));
    EXPECT_EQ ((*gui)["typLBState"], storedRows ({ 0 }));

    // Clicking it again changes nothing and writes nothing.
    writes.log.clear();
    click (types, 0);
    // Pumping lets any deferred update run before the test asserts that nothing was written.
    pumpFor (40);
    EXPECT_TRUE (writes.log.empty());
    EXPECT_EQ (highlightedRows (types), (std::vector<int> { 0 }));

    // The other columns were not touched.
    EXPECT_EQ ((*gui)["catLBState"], storedRows ({ 0 }));
}

TEST_F (TagLists, DeselectingTheLastTagFallsBackToAllAtOnce)
{
    types.setDataList ({ "Bass", "Lead" });
    // Row 2 is "Lead", selected alone.
    click (types, 2);
    ASSERT_EQ (flaggedRows (types), (Names { "Lead" }));

    // Command-clicking the only selected tag leaves no tag selected, and the list reselects "ALL"
    // by itself.
    click (types, 2, command);

    EXPECT_EQ (highlightedRows (types), (std::vector<int> { 0 }));
    EXPECT_EQ (flaggedRows (types), (Names { "ALL" }));
    EXPECT_EQ ((*gui)["typLBState"], storedRows ({ 0 }));

    // A programmatic selection of a row that does not exist also ends on
    // "ALL", one update later.
    types.setToValue (7, true);
    // Straight after the call nothing is highlighted; "ALL" only comes back through the pumped
    // update.
    EXPECT_EQ (types.getNumSelectedRows(), 0);
    ASSERT_TRUE (pumpUntil ([this] { return types.isRowSelected (0); }, 1000));
    EXPECT_EQ (flaggedRows (types), (Names { "ALL" }));
}

TEST_F (TagLists, CollectionPopupConcernsTheFirstSelectedCollection)
{
    collections.setDataList ({ "Pads", "Bass Heavy", "Keys" });
    collections.setData ("Init");
    collections.sortData (1);
    // With sort type 1, "Init" stays after "ALL" and the user collections follow in alphabetical
    // order.
    ASSERT_EQ (rowNames (collections), (Names { "ALL", "Init", "Bass Heavy", "Keys", "Pads" }));
    pumpFor (40);

    // A right-click selects an unselected collection alone and opens the popup.
    click (collections, 3, {}, true);
    // Row 3 is "Keys"; the right-click replaced the previous selection with it.
    EXPECT_EQ (highlightedRows (collections), (std::vector<int> { 3 }));
    EXPECT_EQ (flaggedRows (collections), (Names { "Keys" }));
    ASSERT_NE (openMenu(), nullptr);
    // The menu is closed so that it cannot swallow the next click.
    closeMenu();

    // On "ALL" nothing opens.
    click (collections, 0, {}, true);
    // A right-click on "ALL" still selects it alone.
    EXPECT_EQ (highlightedRows (collections), (std::vector<int> { 0 }));
    EXPECT_EQ (openMenu(), nullptr);

    // Two collections selected: a right-click on the lower one is about the upper one.
    click (collections, 2);
    // Command-clicking row 4 ("Pads") gives two selected collections, rows 2 and 4.
    click (collections, 4, command);
    closeMenu();
    // A right-click on a row that is already selected keeps the whole selection, as the next line
    // checks.
    click (collections, 4, {}, true);
    EXPECT_EQ (highlightedRows (collections), (std::vector<int> { 2, 4 }));
    ASSERT_NE (openMenu(), nullptr);
    closeMenu();
    auto* exportEntry = findEntry (collections.rowPopup, "Export");
    ASSERT_NE (exportEntry, nullptr);
    // The item's action is called directly after the menu has closed. The export names "Bass
    // Heavy" (row 2), the first selected collection, not the row that was right-clicked.
    exportEntry->action();
    EXPECT_EQ (exports, (Names { "Bass Heavy" }));

    // The other columns have no popup.
    types.setDataList ({ "Bass" });
    // The types column gets one tag, so row 1 exists; the right-click on it must still open
    // nothing.
    click (types, 1, {}, true);
    EXPECT_EQ (openMenu(), nullptr);
    // The types column's own popup is checked as well as the collection popup.
    EXPECT_EQ (types.rowPopup.getOpenMenuWindow(), nullptr);
}

TEST_F (TagLists, RenameIsOfferedForEveryCollectionButInit)
{
    collections.setDataList ({ "Pads" });
    collections.setData ("Init");
    collections.sortData (1);
    // The pointer is looked up once; the test relies on the same item having its isEnabled updated
    // in place as the selection changes.
    auto* rename = findEntry (collections.rowPopup, "Rename");
    ASSERT_NE (rename, nullptr);

    // Selecting "Init" programmatically disables Rename but leaves Export enabled.
    collections.setToValue (1, true);
    ASSERT_EQ (collections.getRowName (1), "Init");
    EXPECT_FALSE (rename->isEnabled);
    EXPECT_TRUE (findEntry (collections.rowPopup, "Export")->isEnabled);

    pumpFor (40);
    // Row 2 is "Pads", which can be renamed.
    click (collections, 2);
    EXPECT_EQ (highlightedRows (collections), (std::vector<int> { 2 }));
    EXPECT_TRUE (rename->isEnabled);
}

TEST_F (TagLists, RenamePassesOnOnlyAUsableName)
{
    collections.setDataList ({ "Pads", "Bass Heavy" });
    pumpFor (40);
    click (collections, 1);
    // The rows are ALL, Bass Heavy and Pads, so every case renames "Bass Heavy".
    ASSERT_EQ (collections.getRowName (1), "Bass Heavy");

    // Which second alert follows the rename dialog: none, a warning with an OK button, or a
    // warning whose first button is Merge.
    enum Answer { none, warning, merge };
    // Fields: the text typed, the rename dialog button pressed (0 first, 1 second), the follow-up
    // alert, the button pressed in it, and the rename calls expected.
    struct Case { const char* typed; int press; Answer follows; int followPress; std::vector<RenameCall> calls; };
    // A name that differs once trimmed is passed on trimmed. Empty, blank, unchanged and "ALL"
    // give a warning and no call. The second button cancels. An existing name ("Pads") asks to
    // merge and passes on only through Merge.
    const Case cases[] {
        { "Deep Bass", 0, none, 0, { { "Deep Bass", "Bass Heavy" } } },
        { "  Deep Bass ", 0, none, 0, { { "Deep Bass", "Bass Heavy" } } },
        { "", 0, warning, 0, {} },
        { "   ", 0, warning, 0, {} },
        { "Bass Heavy", 0, warning, 0, {} },
        { "ALL", 0, warning, 0, {} },
        { "Deep Bass", 1, none, 0, {} },
        { "Pads", 0, merge, 0, { { "Pads", "Bass Heavy" } } },
        { "Pads", 0, merge, 1, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("\"") + c.typed + "\" button " + juce::String (c.press));
        // The calls of the previous case are cleared so each case is judged alone.
        renames.clear();

        auto* rename = findEntry (collections.rowPopup, "Rename");
        ASSERT_NE (rename, nullptr);
        // The action opens the dialog through the alert manager, so the test waits until it is
        // shown.
        rename->action();
        ASSERT_TRUE (stage.waitUntilShown());
        auto& alert = stage.newest();
        EXPECT_EQ (alert.title, "RENAME COLLECTION");
        EXPECT_EQ (alert.message, "Enter a new name.");
        // The field is a TextBar, prefilled with the current name and placed inside the alert
        // itself.
        ASSERT_NE (dynamic_cast<TextBar*> (alert.textEditor.get()), nullptr);
        EXPECT_EQ (alert.textEditor->getText(), "Bass Heavy");
        EXPECT_EQ (alert.textEditor->getParentComponent(), &alert);

        // Passing true sends the change notification, as typing would.
        alert.textEditor->setText (c.typed, true);
        stage.click (c.press == 0 ? alert.firstButton : alert.secondButton);

        if (c.follows != none)
        {
            ASSERT_TRUE (stage.waitUntilShown());
            auto& next = stage.newest();
            EXPECT_EQ (next.title, "WARNING");
            EXPECT_EQ (next.firstButton.getButtonText(), c.follows == merge ? "Merge" : "OK");
            // No rename is passed on while the warning is still unanswered.
            EXPECT_TRUE (renames.empty());
            stage.click (c.followPress == 0 ? next.firstButton : next.secondButton);
        }

        // All alerts have to be closed before the recorded calls are compared.
        ASSERT_TRUE (pumpUntil ([this] { return stage.manager.openAlerts.empty(); }));
        EXPECT_EQ (renames, c.calls);
    }
}

TEST_F (TagLists, ArrowKeysMoveTheSelectionAndTheFocusByColumn)
{
    types.setDataList ({ "Bass", "Lead", "Pad" });
    types.grabKeyboardFocus();
    // Focus moves asynchronously, so the test waits before sending any keys.
    ASSERT_TRUE (pumpUntil ([this] { return types.hasKeyboardFocus (true); }, 1000));

    struct Step { int key; int row; };
    // Four rows (ALL and three tags). Up at row 0 stays at 0, Down goes 1, 2, 3 and stops at the
    // last row, then Up walks back down to 0.
    const Step steps[] {
        { juce::KeyPress::upKey, 0 },   { juce::KeyPress::downKey, 1 }, { juce::KeyPress::downKey, 2 },
        { juce::KeyPress::downKey, 3 }, { juce::KeyPress::downKey, 3 }, { juce::KeyPress::upKey, 2 },
        { juce::KeyPress::upKey, 1 },   { juce::KeyPress::upKey, 0 },   { juce::KeyPress::upKey, 0 },
    };

    for (const auto& s : steps)
    {
        // The key counts as handled even at either end of the list.
        EXPECT_TRUE (pressKey (s.key));
        EXPECT_EQ (highlightedRows (types), (std::vector<int> { s.row }));
    }

    // Moving onto "ALL" with the keys flags it alone, just as a click does.
    EXPECT_EQ (flaggedRows (types), (Names { "ALL" }));

    // Up from several selected tags goes on from the last one clicked.
    click (types, 1);
    click (types, 3, command);
    // The command-click on row 3 was the last one, so Up goes to row 2 ("Lead") and selects it
    // alone.
    EXPECT_TRUE (pressKey (juce::KeyPress::upKey));
    EXPECT_EQ (highlightedRows (types), (std::vector<int> { 2 }));
    EXPECT_EQ (flaggedRows (types), (Names { "Lead" }));

    // The leftmost column keeps the focus on Left, but takes the key.
    collections.setDataList ({ "Pads" });
    collections.grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([this] { return collections.hasKeyboardFocus (true); }, 1000));
    EXPECT_TRUE (pressKey (juce::KeyPress::leftKey));
    pumpFor (20);
    EXPECT_TRUE (collections.hasKeyboardFocus (true));

    // Right passes the focus to the next column, categories, and Left brings it back.
    EXPECT_TRUE (pressKey (juce::KeyPress::rightKey));
    ASSERT_TRUE (pumpUntil ([this] { return categories.hasKeyboardFocus (true); }, 1000));
    EXPECT_TRUE (pressKey (juce::KeyPress::leftKey));
    ASSERT_TRUE (pumpUntil ([this] { return collections.hasKeyboardFocus (true); }, 1000));

    // Other keys are left to the rest of the browser.
    EXPECT_FALSE (collections.keyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (collections.keyPressed (juce::KeyPress (juce::KeyPress::pageDownKey)));
}

TEST_F (TagLists, RowsFollowTheFontScale)
{
    // Resets the static multiplier on every way out, a failed ASSERT included, because every other
    // test shares it.
    struct Restore
    {
        ~Restore() { ZUZ_StyleSheet::fontSizeMultiplier = 1.0f; }
    } restore;

    // With the multiplier at 1 a row is 35 pixels high.
    EXPECT_EQ (types.getRowHeight(), 35);

    ZUZ_StyleSheet::fontSizeMultiplier = 1.5f;
    KwJuce_ZUZ_List fresh { KwJuce_ZUZ_List::typesListType, gui, BrowserGuiState::typLBStateID, *manager,
                            nullptr, stage.manager };
    EXPECT_EQ (fresh.getRowHeight(), 52);

    // An existing list takes up the new scale with its next update.
    types.setData ("Bass");
    ASSERT_TRUE (pumpUntil ([this] { return types.getRowHeight() == 52; }, 1000));

    ZUZ_StyleSheet::fontSizeMultiplier = 0.01f;
    types.setData ("Lead");
    // At 0.01 the height ends at 1, not at 0.
    ASSERT_TRUE (pumpUntil ([this] { return types.getRowHeight() == 1; }, 1000));
}

TEST_F (TagLists, ListAtTheLibrarysColumnSizeLooksFinished)
{
    const juce::Array<juce::String> collectionNames { "Alpha Patches V2", "Bass Heavy", "Cinematic Worlds", "Drums & Perc",
                                                     "Keys and Bells", "Night Drive", "Pads", "Sound Design Week", "User" };
    const juce::Array<juce::String> typeNames { "Arp", "Bass", "Bell", "Brass", "Chord", "Drone", "FX", "Keys", "Lead",
                                               "Organ", "Pad", "Pluck", "Poly", "Sequence", "Strings", "Sub", "Sweep",
                                               "Texture", "Vocal", "Wobble", "Zap" };

    collections.setDataList (collectionNames);
    collections.setData ("Init");
    collections.sortData (1);
    types.setDataList (typeNames);

    // The library's column size; 21 tag rows plus "ALL" at 35 pixels each (770) do not fit in 686,
    // while 11 collection rows (385) do.
    for (auto* list : { &collections, &types })
        list->setSize (471, 686);

    pumpFor (40);
    // Row 3 is "Bass Heavy", after ALL, Init and "Alpha Patches V2".
    click (collections, 3);
    click (types, 2);
    // Rows 2 and 11 are "Bass" and "Pad", counting "ALL" as row 0.
    click (types, 11, command);
    ASSERT_EQ (flaggedRows (collections), (Names { "Bass Heavy" }));
    ASSERT_EQ (flaggedRows (types), (Names { "Bass", "Pad" }));

    auto& sheet = lf->getStyleSheet();
    const auto background = sheet.getBackgroundColour();
    const auto dark = sheet.getDarkBackgroundColour();

    // Two columns 471 wide with a 30-pixel gap, so the second column starts at x = 501.
    juce::Image picture (juce::Image::ARGB, 471 * 2 + 30, 686, true);
    {
        juce::Graphics g (picture);
        g.fillAll (lf->findColour (juce::ResizableWindow::backgroundColourId));
        int x = 0;
        for (auto* list : { &collections, &types })
        {
            const juce::Graphics::ScopedSaveState save (g);
            g.setOrigin (x, 0);
            // The list is painted with its children, scroll bar included, into the shared image at
            // the current origin.
            list->paintEntireComponent (g, true);
            x += 471 + 30;
        }
    }

    EXPECT_TRUE (ulka::test::writeSnapshot (picture, "TagLists.png"));

    // Rows 35 high, alternating, the selected ones lighter; the thin strip
    // at the right of each row and the scroll bar of the longer list.
    EXPECT_EQ (types.getViewport()->getScrollBarThickness(), 14);
    EXPECT_TRUE (types.getViewport()->getVerticalScrollBar().isVisible());
    EXPECT_FALSE (collections.getViewport()->getVerticalScrollBar().isVisible());
    // Samples 3 pixels below the top of a row at 35 pixels per row.
    const auto at = [&picture] (int x, int row) { return picture.getPixelAt (x, row * 35 + 3); };
    // Odd rows are dark and even rows use the background colour; a selected row (collections row
    // 3, types rows 2 and 11) is its stripe colour brightened by 0.75.
    EXPECT_TRUE (ulka::test::near (at (4, 1), dark));
    EXPECT_TRUE (ulka::test::near (at (4, 2), background));
    EXPECT_TRUE (ulka::test::near (at (4, 3), dark.brighter (0.75f)));
    EXPECT_TRUE (ulka::test::near (at (4, 0), background));
    EXPECT_TRUE (ulka::test::near (at (501 + 4, 2), background.brighter (0.75f)));
    EXPECT_TRUE (ulka::test::near (at (501 + 4, 11), dark.brighter (0.75f)));
    EXPECT_TRUE (ulka::test::near (at (501 + 4, 12), background));
    // Collection rows below the last one are empty.
    EXPECT_FALSE (ulka::test::near (at (4, 12), background));

    // Each row's text in its own row: white ink in the left half of the row.
    const auto white = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200; };
    // One check per collection row: more than 20 near-white pixels in the left 235 columns of that
    // row's band.
    for (int row = 0; row < collections.getNumRows(); ++row)
        EXPECT_GT (ulka::test::countPixels (picture, { 0, row * 35 + 4, 235, 27 }, white), 20) << row;

    // The rename alert over the two columns, in a parent of the browser's
    // own unscaled size, which the editor scales as a whole.
    ulka::test::AlertParent browser;
    browser.setLookAndFeel (lf.get());
    // The browser's own unscaled size; the alert lays itself out within this parent.
    browser.setBounds (0, 0, 2551, 1091);
    // Alerts from this list go to the browser's manager, not to the stage's.
    KwJuce_ZUZ_AlertManager browserAlerts (&browser);
    browser.manager = &browserAlerts;
    KwJuce_ZUZ_List renamed { KwJuce_ZUZ_List::collectionListType, gui, BrowserGuiState::colLBStateID, *manager,
                              nullptr, browserAlerts };
    renamed.initListPopup();
    renamed.setDataList (collectionNames);
    renamed.setBounds (60, 300, 471, 686);
    browser.addAndMakeVisible (renamed);
    // types is moved from the stage into the browser and removed again at the end, before the
    // local browser is destroyed.
    browser.addAndMakeVisible (types);
    types.setBounds (560, 300, 471, 686);
    // Without an "Init" row, row 2 is "Bass Heavy".
    renamed.setToValue (2, true);
    ASSERT_EQ (renamed.getRowName (2), "Bass Heavy");

    auto* rename = findEntry (renamed.rowPopup, "Rename");
    ASSERT_NE (rename, nullptr);
    rename->action();
    // Waits until the manager holds an alert and the newest one is visible.
    ASSERT_TRUE (pumpUntil ([&browserAlerts] { return ! browserAlerts.openAlerts.empty() && browserAlerts.openAlerts.back()->isVisible(); }));
    auto& alert = *browserAlerts.openAlerts.back();
    juce::Image withAlert (juce::Image::ARGB, browser.getWidth(), browser.getHeight(), true);
    {
        juce::Graphics g (withAlert);
        g.fillAll (juce::Colour (0xff1a1a1a));
        browser.paintEntireComponent (g, true);
    }
    EXPECT_TRUE (ulka::test::writeSnapshot (withAlert, "TagListRenameAlert.png"));

    // The field inside the box, above the buttons, with the old name in ink;
    // the two buttons side by side without overlapping.
    const auto field = alert.textEditor->getBoundsInParent();
    // The text field lies inside the drawn alert box.
    EXPECT_TRUE (alert.alertBounds.contains (field));
    EXPECT_GT (ulka::test::countPixels (withAlert, field, white), 20);
    EXPECT_LT (field.getBottom(), alert.firstButton.getY());
    EXPECT_LE (alert.firstButton.getRight(), alert.secondButton.getX());

    // The second button closes the dialog without passing anything on, as the rename cases show.
    alert.secondButton.onClick();
    EXPECT_TRUE (pumpUntil ([&browserAlerts] { return browserAlerts.openAlerts.empty(); }));
    EXPECT_TRUE (renames.empty());
    browser.removeChildComponent (&types);
    // The look-and-feel is cleared from the local parent while lf still exists.
    browser.setLookAndFeel (nullptr);
}
