/*
 * Tests the patch library panel. Four filter columns (collection, category, types, timbres) each
 * narrow the set seen by the next column to the right and, finally, the patch list. Search, sort,
 * AND/OR modes, row hooks, clearing program-change slots, layout, pixels and restoring a second
 * panel from the shared GUI state are covered too. The fixture fills the manager's library tree
 * with eight hand-worked patches before any panel exists. build adds a panel under an alert parent
 * and pumps the message loop so that deferred updates land. The random-walk test works out each
 * list on its own from the library and compares it after every step.
 */
#include "browser/AlertTestSupport.h"
#include "browser/PanelTestSupport.h"
#include "browser/PatchListTestSupport.h"
#include "browser/library/KwJuce_ZUZ_PatchLibrary.h"
#include "browser/lists/ListboxSorter.h"
#include "browser/state/BrowserGuiState.h"
#include "patchstore/BrowserIdentifiers.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <set>
#include <vector>

namespace
{
using namespace ulka::test;
using Names = std::set<juce::String>;

// One library entry as a test describes it. nodeFor turns it into a library node with indexed tag
// properties.
struct LibraryPatch
{
    juce::String name, collection, category;
    // Entry k becomes property types<k> or timbres<k>; an empty entry writes nothing, so the
    // indices after it sit past a gap.
    juce::StringArray types, timbres; // an empty entry leaves a gap in the indices
    // Written as the string "0" or "1"; the Favourites sort puts 1 first.
    int favourite = 0;
};

// Eight patches whose sets under each selection are worked out by hand.
const std::vector<LibraryPatch> fixture {
    { "Bass Drop", "A", "Bass", { "Bass" }, { "Dark" }, 0 },
    { "Big Bass", "A", "Bass", { "Bass", "Lead" }, { "Bright" }, 1 },
    { "Lead One", "A", "Lead", { "Lead" }, { "Bright" }, 0 },
    { "Soft Pad", "B", "pad", { "Pad" }, { "Dark" }, 1 },
    { "Wide Pad", "B", "Pad", { "Keys", "Pad" }, { "Warm" }, 0 },
    { "Gap Pad", "B", "Pad", { "Keys", "Arp", "", "Pad" }, { "Warm" }, 0 },
    { "Brass Stab", "B", "Brass", { "Lead" }, { "Bright" }, 0 },
    { "Init", "Init", "Init", { "Init" }, { "Init" }, 0 },
};

// A library node for p whose patch file exists in folder: the library drops
// nodes of missing files when it is read back.
juce::ValueTree nodeFor (const LibraryPatch& p, const juce::File& folder)
{
    // Writes a placeholder file so the node's path points at an existing file.
    const auto file = folder.getChildFile (p.name + ".xml");
    file.replaceWithText ("<patch/>");
    juce::ValueTree node (BrowserIdentifiers::MdlChildID);
    node.setProperty (BrowserIdentifiers::nameID, p.name, nullptr);
    node.setProperty (BrowserIdentifiers::pathID, file.getFullPathName(), nullptr);
    node.setProperty (BrowserIdentifiers::collectionID, p.collection, nullptr);
    node.setProperty (BrowserIdentifiers::categoryID, p.category, nullptr);
    node.setProperty (BrowserIdentifiers::favID, juce::String (p.favourite), nullptr);

    // For Gap Pad's types { "Keys", "Arp", "", "Pad" }, this writes types0 Keys, types1 Arp and
    // types3 Pad, with no types2.
    for (auto [key, tags] : { std::pair<juce::String, const juce::StringArray*> { "types", &p.types }, { "timbres", &p.timbres } })
        for (int k = 0; k < tags->size(); ++k)
            if ((*tags)[k].isNotEmpty())
                node.setProperty (key + juce::String (k), (*tags)[k], nullptr);

    return node;
}

struct PatchLibraryTest : ::testing::Test
{
    PatchLibraryTest()
    {
        // Sort id 1 is the A to Z order that the first test expects. The nodes all go in before
        // any panel is built.
        ignoreXErrors();
        parent.setBounds (0, 0, 1000, 560);
        parent.manager = &alerts;
        manager->patchSortState.setProperty ("id", 1, nullptr);

        for (const auto& p : fixture)
            manager->getLibrary().getLibraryTree().appendChild (nodeFor (p, folders[1]), nullptr);
    }

    // Destroys the panels first and then pumps, so any deferred work runs while the manager and
    // alert manager they reference still exist.
    ~PatchLibraryTest() override
    {
        panels.clear();
        juce::PopupMenu::dismissAllActiveMenus();
        pumpFor (20);
    }

    // Panels stay in a vector, so a second build coexists with the first and shows what it
    // restored from the shared gui tree. The hooks only count calls, so tests can check that a
    // rebuild fires none.
    KwJuce_ZUZ_PatchLibrary& build (int width = 1000, int height = 560)
    {
        panels.push_back (std::make_unique<KwJuce_ZUZ_PatchLibrary> (folders, *manager, gui, alerts));
        auto& panel = *panels.back();
        panel.setLookAndFeel (lf.get());
        panel.onFavouriteChanged = [this] (bool, juce::ValueTree&) { ++favouriteCalls; };
        panel.onAlphaChanged = [this] (int, juce::ValueTree&) { ++alphaCalls; };
        panel.setBounds (0, 0, width, height);
        parent.addAndMakeVisible (panel);
        pumpFor (60);
        return panel;
    }

    // Gives -1 when the tag has no row.
    static int rowOf (const KwJuce_ZUZ_List& list, const juce::String& tag)
    {
        return list.listTree.indexOf (list.listTree.getChildWithName (tag));
    }

    // A click on a tag row, with Command held to add or remove it.
    static void click (KwJuce_ZUZ_List& list, const juce::String& tag, bool command = false)
    {
        // Fails the test and returns when the tag is not listed, so a missing row is reported
        // rather than clicked.
        const auto row = rowOf (list, tag);
        ASSERT_GE (row, 0) << tag;
        const auto mods = command ? juce::ModifierKeys (juce::ModifierKeys::commandModifier) : juce::ModifierKeys();
        // Goes through the same modifier-key selection path as a mouse click.
        list.selectRowsBasedOnModifierKeys (row, mods, false);

        // If a Command-click took away the last selected row, the helper selects ALL at row 0 so
        // the column is not left with nothing selected.
        if (command && list.getNumSelectedRows() == 0)
            list.setToValue (0, true);

        pumpFor (20);
    }

    // A set of the row names, so the checks ignore order; order keeps the display order for
    // sorting checks.
    static Names listed (const KwJuce_ZUZ_List& list)
    {
        Names names;
        for (const auto& row : list.listTree)
            names.insert (row.getType().toString());
        return names;
    }

    static std::vector<juce::String> order (const KwJuce_ZUZ_List& list)
    {
        std::vector<juce::String> names;
        for (const auto& row : list.listTree)
            names.push_back (row.getType().toString());
        return names;
    }

    // Reads each selected row index back as its row name.
    static Names selected (const KwJuce_ZUZ_List& list)
    {
        Names names;
        for (int i = 0; i < list.getNumSelectedRows(); ++i)
            names.insert (list.getRowName (list.getSelectedRow (i)));
        return names;
    }

    std::unique_ptr<KwJuce_ZUZ_LookAndFeel> lf = makeBrowserLookAndFeel();
    SmallState state;
    ScratchFolder scratch;
    std::unique_ptr<KwJuce_UniversalPatchManager> manager = makeListManager (state, scratch);
    // One state tree shared per manager. Every panel built here reads it, which is how a second
    // panel restores the first one's choices.
    std::shared_ptr<juce::ValueTree>& gui = BrowserGuiState::getOrCreate (*manager);
    // nodeFor writes its placeholder files into the User folder at index 1.
    juce::Array<juce::File> folders { scratch ("Factory"), scratch ("User") };
    AlertParent parent;
    KwJuce_ZUZ_AlertManager alerts { &parent };
    std::vector<std::unique_ptr<KwJuce_ZUZ_PatchLibrary>> panels;
    int favouriteCalls = 0, alphaCalls = 0;
};

const Names everyPatch { "Bass Drop", "Big Bass", "Lead One", "Soft Pad", "Wide Pad", "Gap Pad", "Brass Stab", "Init" };
const Names allOnly { "ALL" };

TEST_F (PatchLibraryTest, ABuiltPanelListsTheWholeLibraryUnderAll)
{
    auto& panel = build();

    EXPECT_EQ (listed (panel.patchList), everyPatch);
    EXPECT_EQ (listed (panel.collectionList), (Names { "ALL", "A", "B", "Init" }));
    // Category tags are case-sensitive, so "pad" and "Pad" are separate rows. No tag column lists
    // "Init". Gap Pad adds Keys and Arp but not its Pad, which sits after the gap.
    EXPECT_EQ (listed (panel.categoryList), (Names { "ALL", "Bass", "Lead", "pad", "Pad", "Brass" }));
    EXPECT_EQ (listed (panel.typesList), (Names { "ALL", "Bass", "Lead", "Pad", "Keys", "Arp" }));
    EXPECT_EQ (listed (panel.timbresList), (Names { "ALL", "Dark", "Bright", "Warm" }));

    for (auto* list : { &panel.collectionList, &panel.categoryList, &panel.typesList, &panel.timbresList })
        EXPECT_EQ (selected (*list), allOnly);

    // The patch list follows the A to Z order.
    const std::vector<juce::String> aToZ { "Bass Drop", "Big Bass", "Brass Stab", "Gap Pad", "Init", "Lead One", "Soft Pad", "Wide Pad" };
    EXPECT_EQ (order (panel.patchList), aToZ);
    // Building and filling the lists must not look like a user changing a row's favourite or
    // alpha.
    EXPECT_EQ (favouriteCalls + alphaCalls, 0) << "a rebuild is no user change of a row";
}

TEST_F (PatchLibraryTest, CollectionChangesNarrowAndResetTheColumnsBelow)
{
    auto& panel = build();
    // Lead in types is selected first, so each step also checks that a collection click returns
    // the columns below to ALL.
    click (panel.typesList, "Lead");

    struct Step
    {
        const char* tag;
        bool command;
        Names patches, categories;
    };
    const Step steps[] {
        { "A", false, { "Bass Drop", "Big Bass", "Lead One" }, { "ALL", "Bass", "Lead" } },
        { "B", true, { "Bass Drop", "Big Bass", "Lead One", "Soft Pad", "Wide Pad", "Gap Pad", "Brass Stab" },
          { "ALL", "Bass", "Lead", "pad", "Pad", "Brass" } },
        { "A", true, { "Soft Pad", "Wide Pad", "Gap Pad", "Brass Stab" }, { "ALL", "pad", "Pad", "Brass" } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.tag);
        click (panel.collectionList, step.tag, step.command);
        EXPECT_EQ (listed (panel.patchList), step.patches);
        EXPECT_EQ (listed (panel.categoryList), step.categories);
        for (auto* list : { &panel.categoryList, &panel.typesList, &panel.timbresList })
            EXPECT_EQ (selected (*list), allOnly);
    }
}

TEST_F (PatchLibraryTest, TypesMatchAnyTagInOrAndEveryTagInAnd)
{
    auto& panel = build();
    click (panel.typesList, "Bass");
    click (panel.typesList, "Lead", true);
    // In OR mode a patch passes with any selected tag: Bass or Lead gives these four patches.
    EXPECT_EQ (listed (panel.patchList), (Names { "Bass Drop", "Big Bass", "Lead One", "Brass Stab" }));

    // Deselecting Lead keeps Big Bass, which carries Bass too.
    click (panel.typesList, "Lead", true);
    EXPECT_EQ (listed (panel.patchList), (Names { "Bass Drop", "Big Bass" }));

    click (panel.typesList, "Lead", true);
    panel.typeAndOrButton.triggerClick();
    pumpFor (30);
    EXPECT_EQ (panel.typeAndOrButton.getButtonText(), "AND");
    // The mode is stored twice: as "and"/"or" in the manager's andOrStates and as a bool in the
    // gui tree.
    EXPECT_EQ (manager->andOrStates["typeAndFilterState"].toString(), "and");
    EXPECT_EQ ((*gui)["typeAndFilterState"], juce::var (true));
    EXPECT_EQ (selected (panel.typesList), (Names { "Bass", "Lead" }));
    // In AND mode a patch needs every selected tag. Big Bass is the only one with both Bass and
    // Lead, and the selection is kept across the switch.
    EXPECT_EQ (listed (panel.patchList), (Names { "Big Bass" }));

    panel.typeAndOrButton.triggerClick();
    pumpFor (30);
    EXPECT_EQ (panel.typeAndOrButton.getButtonText(), "OR");
    EXPECT_EQ (manager->andOrStates["typeAndFilterState"].toString(), "or");
    EXPECT_EQ (listed (panel.patchList), (Names { "Bass Drop", "Big Bass", "Lead One", "Brass Stab" }));
}

TEST_F (PatchLibraryTest, TagsAreExactAndIndexedTagsEndAtTheFirstGap)
{
    auto& panel = build();

    click (panel.typesList, "Pad");
    EXPECT_EQ (listed (panel.patchList), (Names { "Soft Pad", "Wide Pad" })) << "Gap Pad's Pad sits after a gap";

    click (panel.typesList, "ALL");
    click (panel.categoryList, "pad");
    // Matching is exact: "pad" finds only Soft Pad, and "Pad" finds Wide Pad and Gap Pad.
    EXPECT_EQ (listed (panel.patchList), (Names { "Soft Pad" }));
    click (panel.categoryList, "Pad");
    EXPECT_EQ (listed (panel.patchList), (Names { "Wide Pad", "Gap Pad" }));

    // "Init" stays out of the three tag columns but names a collection.
    EXPECT_EQ (rowOf (panel.categoryList, "Init"), -1);
    click (panel.categoryList, "ALL");
    EXPECT_EQ (rowOf (panel.typesList, "Init"), -1);
    EXPECT_EQ (rowOf (panel.timbresList, "Init"), -1);
    // Greater than zero because row 0 is ALL.
    EXPECT_GT (rowOf (panel.collectionList, "Init"), 0);
    click (panel.collectionList, "Init");
    EXPECT_EQ (listed (panel.patchList), (Names { "Init" }));
}

TEST_F (PatchLibraryTest, SearchNarrowsTheFilterAndTildeSearchesTheWholeLibrary)
{
    auto& panel = build();
    auto& field = panel.patchHeader.searchBar;

    // The search is a case-insensitive substring, so "bAs" matches Bass Drop and Big Bass, but not
    // Brass Stab.
    field.setText ("bAs", true);
    pumpFor (40);
    EXPECT_EQ (listed (panel.patchList), (Names { "Bass Drop", "Big Bass" }));

    click (panel.collectionList, "B");
    // Under collection B, no patch name contains "bas".
    EXPECT_TRUE (listed (panel.patchList).empty());

    // A leading "~" searches the whole library whatever the filters, and the gui state stores the
    // text without the tilde.
    field.setText ("~ba", true);
    pumpFor (40);
    EXPECT_EQ (listed (panel.patchList), (Names { "Bass Drop", "Big Bass" })) << "whatever the filters";
    EXPECT_EQ ((*gui)["searchBarText"].toString(), "ba");

    // The next tag click filters again, still searching "ba".
    click (panel.categoryList, "Brass");
    EXPECT_TRUE (listed (panel.patchList).empty());
    click (panel.collectionList, "A");
    EXPECT_EQ (listed (panel.patchList), (Names { "Bass Drop", "Big Bass" }));

    field.setText ({}, true);
    pumpFor (40);
    // Clearing the search leaves collection A's three patches.
    EXPECT_EQ (listed (panel.patchList), (Names { "Bass Drop", "Big Bass", "Lead One" }));
}

TEST_F (PatchLibraryTest, SortChoiceIsStoredTickedAndKeepsTheLoadedPatchHighlighted)
{
    auto& panel = build();
    ASSERT_EQ (panel.sortPopup.getNumItems(), 4);
    // Making Wide Pad the loaded node and repainting highlights it as the one selected row.
    panel.patchList.currentNode = manager->getLibrary().getLibraryTree().getChildWithProperty (BrowserIdentifiers::nameID, "Wide Pad");
    panel.patchList.updatePaintedPatchRow ({});
    ASSERT_EQ (selected (panel.patchList), (Names { "Wide Pad" }));

    // Runs the Favourites item's action as a menu pick would.
    for (juce::PopupMenu::MenuItemIterator it (panel.sortPopup); it.next();)
        if (it.getItem().text == "Favourites")
            it.getItem().action();

    // Favourites is id 3. The choice is stored in the manager's patchSortState, which is why the
    // second panel below starts on it.
    EXPECT_EQ ((int) manager->patchSortState["id"], 3);
    EXPECT_EQ (panel.sortPopup.tickedItemId, 3);
    const auto rows = order (panel.patchList);
    // Big Bass and Soft Pad are the two favourites, so they fill the first two rows in some order.
    EXPECT_EQ ((Names { rows[0], rows[1] }), (Names { "Big Bass", "Soft Pad" })) << "favourites first";
    EXPECT_EQ (selected (panel.patchList), (Names { "Wide Pad" })) << "the loaded patch stays highlighted";

    auto& second = build();
    EXPECT_EQ (second.sortPopup.tickedItemId, 3);
    EXPECT_EQ ((Names { order (second.patchList)[0], order (second.patchList)[1] }), (Names { "Big Bass", "Soft Pad" }));
}

TEST_F (PatchLibraryTest, UserChangesOfARowReachTheHooks)
{
    auto& panel = build();
    bool favourite = false;
    int alpha = 0;
    juce::String rowName;
    // The hooks fire when a property of a patch-list row changes, and the row is passed along with
    // the new value.
    panel.onFavouriteChanged = [&] (bool f, juce::ValueTree& row) { favourite = f; rowName = row.getType().toString(); };
    panel.onAlphaChanged = [&] (int a, juce::ValueTree&) { alpha = a; };

    auto row = panel.patchList.listTree.getChildWithName ("Lead One");
    row.setProperty (BrowserIdentifiers::favID, "1", nullptr);
    EXPECT_TRUE (favourite);
    EXPECT_EQ (rowName, "Lead One");
    row.setProperty (BrowserIdentifiers::favID, "0", nullptr);
    EXPECT_FALSE (favourite);
    row.setProperty (BrowserIdentifiers::alphaID, 7, nullptr);
    EXPECT_EQ (alpha, 7);
    // Removing alphaID reports -1.
    row.removeProperty (BrowserIdentifiers::alphaID, nullptr);
    EXPECT_EQ (alpha, -1);
}

TEST_F (PatchLibraryTest, ClearAlertKeepsSlotsOnCancelAndEmptiesThemOnClear)
{
    auto& panel = build();
    auto& slots = manager->progChangeSlots;
    // 128 slots, each given the same assigned patch so the count shows whether clearing happened.
    ASSERT_EQ (slots.getNumChildren(), 128);
    for (auto slot : slots)
        slot.setProperty ("assigned_patch", "Big Bass", nullptr);

    const auto assigned = [&slots]
    {
        int n = 0;
        for (const auto& slot : slots)
            n += slot["assigned_patch"].toString() == "Big Bass" ? 1 : 0;
        return n;
    };

    // First the second button, Cancel, which keeps all 128; then the first button, Clear, which
    // empties them.
    for (const auto& [button, expected] : { std::pair { 1, 128 }, { 0, 0 } })
    {
        panel.clearProgChangeButton.onClick();
        // The alert opens asynchronously, so the test waits for it.
        ASSERT_TRUE (pumpUntil ([this] { return ! alerts.openAlerts.empty(); }));
        auto& alert = *alerts.openAlerts.back();
        EXPECT_EQ (alert.firstButton.getButtonText(), "Clear");
        EXPECT_EQ (alert.secondButton.getButtonText(), "Cancel");
        (button == 0 ? alert.firstButton : alert.secondButton).triggerClick();
        pumpUntil ([this] { return alerts.openAlerts.empty(); });
        EXPECT_EQ (assigned(), expected);
    }
}

TEST_F (PatchLibraryTest, SecondPanelRestoresSelectionsSearchSortAndModes)
{
    auto& first = build();
    // Collection B, category Pad, then types Keys and Pad in AND mode, sorted by id 2 and searched
    // for "pad", leave only Wide Pad.
    click (first.collectionList, "B");
    click (first.categoryList, "Pad");
    click (first.typesList, "Keys");
    click (first.typesList, "Pad", true);
    first.typeAndOrButton.triggerClick();
    first.sortTypeChanged (2);
    first.patchHeader.searchBar.setText ("pad", true);
    pumpFor (40);
    const auto expected = listed (first.patchList);
    EXPECT_EQ (expected, (Names { "Wide Pad" }));

    auto& second = build();
    // The second panel restores each column's selection, the AND mode, the search text and the
    // sort from the shared gui tree, and lists the same patches.
    EXPECT_EQ (selected (second.collectionList), (Names { "B" }));
    EXPECT_EQ (selected (second.categoryList), (Names { "Pad" }));
    EXPECT_EQ (selected (second.typesList), (Names { "Keys", "Pad" }));
    EXPECT_EQ (second.typeAndOrButton.getButtonText(), "AND");
    EXPECT_EQ (second.patchHeader.searchBar.getText(), "pad");
    EXPECT_EQ (second.sortPopup.tickedItemId, 2);
    EXPECT_EQ (listed (second.patchList), expected);
}

TEST_F (PatchLibraryTest, RebuildsKeepTheSelectedTagsWhereNewTagsSortInAbove)
{
    auto& panel = build();
    click (panel.categoryList, "Pad");
    click (panel.typesList, "Keys");
    ASSERT_EQ (listed (panel.patchList), (Names { "Wide Pad", "Gap Pad" }));

    // A save adds a category and a type that sort above the selected ones.
    manager->getLibrary().getLibraryTree().appendChild (nodeFor ({ "Arp Saved", "A", "Arp", { "Keys" }, { "Dark" } }, folders[1]), nullptr);
    manager->getLibrary().getLibraryTree().appendChild (nodeFor ({ "Choir Saved", "A", "Pad", { "Choir" }, { "Dark" } }, folders[1]), nullptr);
    // Copies the gui state before the rebuild so updateListboxesAfterSave can reselect by name the
    // tags chosen before the save.
    const auto before = gui->createCopy();
    panel.updatePatches();
    panel.collectionList.setToValue (0, true);
    panel.updateListboxesAfterSave (before);
    pumpFor (40);
    EXPECT_EQ (selected (panel.categoryList), (Names { "Pad" }));
    EXPECT_EQ (selected (panel.typesList), (Names { "Keys" }));
    EXPECT_EQ (listed (panel.patchList), (Names { "Wide Pad", "Gap Pad" }));

    // Removing a patch keeps the other selections.
    auto& library = manager->getLibrary().getLibraryTree();
    auto removed = library.getChildWithProperty (BrowserIdentifiers::nameID, "Gap Pad");
    library.removeChild (removed, nullptr);
    // nodeRemoved gets the node after the library no longer holds it.
    panel.nodeRemoved (removed);
    pumpFor (40);
    EXPECT_EQ (selected (panel.categoryList), (Names { "Pad" }));
    EXPECT_EQ (selected (panel.typesList), (Names { "Keys" }));
    EXPECT_EQ (listed (panel.patchList), (Names { "Wide Pad" }));
    // Neither the save rebuild nor the removal fires a row hook.
    EXPECT_EQ (favouriteCalls + alphaCalls, 0);
}

TEST_F (PatchLibraryTest, LayoutForBothColumnFractions)
{
    struct Case
    {
        int width, height;
        bool progChange;
        int patchRight, sortX;
    };
    const Case cases[] {
        { 1000, 560, false, 1000, 955 },
        { 2551, 763, false, 2547, 2436 },
        { 1000, 560, true, 154 * 4 + 216, 796 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        (*gui).setProperty ("showProgChange", c.progChange, nullptr);
        auto& panel = build (c.width, c.height);
        // The column width fraction is 0.2 without the program-change column and 0.1666 with it.
        EXPECT_FLOAT_EQ (panel.columnWidthFraction, c.progChange ? 0.1666f : 0.2f);
        EXPECT_EQ (panel.patchList.getRight(), c.patchRight);
        EXPECT_EQ (panel.patchHeader.getRight(), c.patchRight);
        EXPECT_EQ (panel.sortButton.getX(), c.sortX);
        EXPECT_EQ (panel.clearProgChangeButton.getBounds().isEmpty(), ! c.progChange);
        // Headers take a tenth of the height: 56 pixels at 560.
        EXPECT_EQ (panel.collectionHeader.getHeight(), (int) (0.1 * c.height));
        if (c.progChange)
        {
            EXPECT_LE (panel.programChangeList.getRight(), c.width) << "all six columns fit";
        }
        // The white border shares its bounds with the timbres list.
        EXPECT_EQ (panel.whiteBorder.getBounds(), panel.timbresList.getBounds());
    }
}

TEST_F (PatchLibraryTest, SnapshotsWithAndWithoutProgramChangeColumn)
{
    for (const bool progChange : { false, true })
    {
        (*gui).setProperty ("showProgChange", progChange, nullptr);
        auto& panel = build (2551, 763);
        click (panel.collectionList, "B");
        click (panel.categoryList, "Pad");
        click (panel.typesList, "Keys");
        click (panel.timbresList, "Warm");
        panel.patchHeader.searchBar.setText ("pad", true);
        pumpFor (80);

        const auto image = renderWhole (panel);
        const auto border = panel.whiteBorder.getBounds();
        // A pixel two in from the border's right edge must be pure white.
        EXPECT_EQ (image.getPixelAt (border.getRight() - 2, border.getCentreY()).getBrightness(), 1.0f) << "white separator";
        EXPECT_TRUE (ulka::test::writeSnapshot (image, progChange ? "PatchLibraryProgChange.png" : "PatchLibrary.png"));
    }
}

// The Types and Timbres titles at the browser's layout size (every window
// shows the browser scaled from it), with and without the program-change
// column, at font scale 100 % and 130 %: each title and a margin end before
// its AND/OR button, which lies over the header's right end.
TEST_F (PatchLibraryTest, TagTitlesEndBeforeTheirAndOrButtons)
{
    for (const bool progChange : { false, true })
    {
        for (const auto scale : { 1.0f, 1.3f })
        {
            SCOPED_TRACE (juce::String (progChange ? "with" : "without") + " program change at " + juce::String (scale));
            ScopedValue<float> multiplier (ZUZ_StyleSheet::fontSizeMultiplier, scale);
            (*gui).setProperty ("showProgChange", progChange, nullptr);
            auto& panel = build (2551, 763);

            for (auto [header, button] : { std::pair (&panel.typesHeader, &panel.typeAndOrButton),
                                           std::pair (&panel.timbresHeader, &panel.timbreAndOrButton) })
            {
                SCOPED_TRACE (header->title);
                ASSERT_TRUE (header->getBounds().intersects (button->getBounds()));
                const auto buttonLeft = (float) (button->getX() - header->getX());
                const auto font = header->getTitleFont();
                const auto words = header->getTitleBounds();
                // The title bounds are exactly as wide as the title string in the header's title
                // font.
                EXPECT_NEAR (words.getWidth(), font.getStringWidthFloat (header->title), 0.01f);
                EXPECT_GE (words.getX(), 0.0f);
                // Between the title's end and the button's left edge there is at least a quarter
                // of the Oswald font's height.
                EXPECT_LE (words.getRight() + 0.25f * ZUZ_StyleSheet::getOswaldFont().getHeight(), buttonLeft);
                EXPECT_GE (font.getHeight(), 0.6f * ZUZ_StyleSheet::getOswaldFont().getHeight()) << "shrunk only a little if at all";

                // The header's own pixels: no ink of the title from the margin on.
                header->setOpaque (true);
                const auto image = renderWhole (*header);
                const auto textColour = header->findColour (juce::ListBox::textColourId);
                // Ink is every pixel within 60 of the text colour; its bounds show where the title
                // actually drew.
                const auto ink = boundsOfPixels (image, image.getBounds(), [textColour] (juce::Colour c) { return near (c, textColour, 60); });
                EXPECT_FALSE (ink.isEmpty());
                EXPECT_LE ((float) ink.getRight(), buttonLeft - 0.2f * ZUZ_StyleSheet::getOswaldFont().getHeight()) << ink.toString();
            }

            const auto image = renderWhole (panel);

            for (const auto width : { 1220, 891, 2551 })
            {
                const auto factor = (float) width / 2551.0f;
                // Takes the strip as tall as the headers from the full render and scales it by
                // width / 2551, for example about 0.48 at 1220.
                const auto strip = image.getClippedImage (image.getBounds().withHeight (panel.typesHeader.getHeight()));
                juce::Image scaled (juce::Image::RGB, width, juce::jmax (1, juce::roundToInt ((float) strip.getHeight() * factor)), true);
                juce::Graphics g (scaled);
                g.drawImageTransformed (strip, juce::AffineTransform::scale (factor));
                EXPECT_TRUE (writeSnapshot (scaled, juce::String ("library_headers_") + (progChange ? "progchange_" : "") + juce::String (width)
                                                        + "_" + juce::String (juce::roundToInt (scale * 100)) + ".png"));
            }
        }
    }
}

// With more collections than the column shows, its scroll bar's thumb keeps
// to the Collection side: a clear gap parts it from the Category column,
// wider than the gap to the Collection rows, so it reads as the Collection
// list's own.
TEST_F (PatchLibraryTest, CollectionScrollBarKeepsClearOfTheCategoryColumn)
{
    // Forty more collections make the collection column taller than it can show, so its scroll bar
    // appears.
    for (int i = 0; i < 40; ++i)
        manager->getLibrary().getLibraryTree().appendChild (
            nodeFor ({ "Many " + juce::String (i), "Collection " + juce::String (i), "Pad", { "Pad" }, { "Warm" }, 0 }, folders[1]), nullptr);

    auto& panel = build (2551, 763);
    ASSERT_GT (panel.collectionList.getNumRows() * panel.collectionList.getRowHeight(), panel.collectionList.getHeight());
    auto* bar = &panel.collectionList.getVerticalScrollBar();
    ASSERT_TRUE (bar->isVisible());

    const auto image = renderWhole (panel);
    const auto accent = lf->getStyleSheet().getMainAccentColour();
    // The bar's bounds are relative to the viewport, so adding the viewport and list positions
    // gives the track in panel pixels.
    const auto track = bar->getBounds() + panel.collectionList.getViewport()->getPosition() + panel.collectionList.getPosition();
    // The thumb is found as the accent-coloured pixels inside the track.
    const auto thumb = boundsOfPixels (image, track, [accent] (juce::Colour c) { return near (c, accent, 40); });
    ASSERT_FALSE (thumb.isEmpty());

    // The rows run up to the track while the bar shows.
    const auto toCategory = panel.categoryList.getX() - thumb.getRight();
    const auto toOwnRows = thumb.getX() - track.getX();
    // The gap to the category column is at least a third of the track width.
    EXPECT_GE (toCategory, track.getWidth() / 3) << thumb.toString() << " in " << track.toString();
    EXPECT_GT (toCategory, toOwnRows + 2);
    EXPECT_GE (thumb.getWidth(), track.getWidth() / 3) << "still a thumb to take hold of";

    for (const auto width : { 1220, 891, 2551 })
    {
        const auto factor = (float) width / 2551.0f;
        // The scaled snapshot covers the panel from the left edge up to the types column.
        const auto area = image.getBounds().withWidth (panel.typesList.getX());
        juce::Image scaled (juce::Image::RGB, juce::roundToInt ((float) area.getWidth() * factor),
                            juce::roundToInt ((float) area.getHeight() * factor), true);
        juce::Graphics g (scaled);
        g.drawImageTransformed (image.getClippedImage (area), juce::AffineTransform::scale (factor));
        EXPECT_TRUE (writeSnapshot (scaled, "library_collection_scrollbar_" + juce::String (width) + ".png"));
    }
}

// The tags of a patch under "types0", "types1", ... read up to the first gap.
juce::StringArray indexedTags (const juce::ValueTree& patch, const juce::String& column)
{
    juce::StringArray tags;
    // Stops at the first missing index, so Gap Pad's types read Keys and Arp.
    for (int k = 0; patch.hasProperty (column + juce::String (k)); ++k)
        tags.add (patch[column + juce::String (k)].toString());
    return tags;
}

// A generated library under a random walk of clicks, Command-clicks, mode
// switches, searches and sort changes. After each action the lists must show
// what the selections define, worked out here the plain way: each column's
// set from the one above, the tag lists from those sets, and the patch list
// as the distinct names of the last set that pass the search, sorted.
TEST_F (PatchLibraryTest, ListsFollowTheSelectionsThroughARandomWalk)
{
    // A fixed seed makes the generated library and the walk the same on every run.
    juce::Random random (2024);
    auto& library = manager->getLibrary().getLibraryTree();
    // The empty entries mean some patches get an empty collection or category.
    const juce::StringArray collections { "A", "B", "C", "Init", "" };
    const juce::StringArray categoryTags { "Bass", "bass", "Pad", "Lead", "Init", "" };
    // An empty tag leaves a gap in the indices.
    const juce::StringArray typeTags { "Bass", "Lead", "Pad", "Keys", "Init", "" };
    const juce::StringArray timbreTags { "Dark", "Bright", "Warm", "Init", "" };
    const auto any = [&random] (const juce::StringArray& pool) { return pool[random.nextInt (pool.size())]; };

    for (int i = 0; i < 160; ++i)
    {
        juce::ValueTree node (BrowserIdentifiers::MdlChildID);
        // Every third name ends in " pad", so the searches "PAD" and "~gen 2" have matches.
        node.setProperty (BrowserIdentifiers::nameID, "Gen " + juce::String (i) + (i % 3 == 0 ? " pad" : ""), nullptr);
        node.setProperty (BrowserIdentifiers::pathID, "/generated/" + juce::String (i) + ".xml", nullptr);
        node.setProperty (BrowserIdentifiers::collectionID, any (collections), nullptr);
        node.setProperty (BrowserIdentifiers::categoryID, any (categoryTags), nullptr);
        node.setProperty (BrowserIdentifiers::favID, random.nextInt (4) == 0 ? "1" : "0", nullptr);
        // About one patch in six gets an alpha of 300 - i, so these values are distinct for the
        // Alpha sort.
        if (random.nextInt (6) == 0)
            node.setProperty (BrowserIdentifiers::alphaID, 300 - i, nullptr);

        for (const auto& [column, pool] : { std::pair<juce::String, const juce::StringArray*> { "types", &typeTags }, { "timbres", &timbreTags } })
            for (int k = 0, count = random.nextInt (5); k < count; ++k)
                if (const auto tag = any (*pool); tag.isNotEmpty())
                    node.setProperty (column + juce::String (k), tag, nullptr);

        library.appendChild (node, nullptr);
    }

    auto& panel = build();
    const std::array<KwJuce_ZUZ_List*, 4> columns { &panel.collectionList, &panel.categoryList, &panel.typesList, &panel.timbresList };
    auto& field = panel.patchHeader.searchBar;

    const auto check = [&] (const juce::String& step)
    {
        SCOPED_TRACE (step);
        // A column with nothing or ALL selected passes every patch. Types and timbres follow their
        // AND/OR mode; collection and category pass a patch when its single value is selected.
        const auto passes = [&] (int column, const juce::StringArray& tags)
        {
            const auto chosen = selected (*columns[(size_t) column]);
            if (chosen.empty() || chosen.count ("ALL") > 0)
                return true;
            const auto isAnd = (column == 2 && panel.typeAndMode) || (column == 3 && panel.timbreAndMode);
            const auto carries = [&tags] (const juce::String& t) { return tags.contains (t); };
            return isAnd ? std::all_of (chosen.begin(), chosen.end(), carries) : std::any_of (chosen.begin(), chosen.end(), carries);
        };

        std::vector<juce::ValueTree> sets[4];
        for (const auto& patch : library)
        {
            const juce::StringArray facets[] { { patch["collection"].toString() }, { patch["category"].toString() },
                                                indexedTags (patch, "types"), indexedTags (patch, "timbres") };
            // A patch joins sets[c] only after passing every column up to c, so sets[3] is the
            // fully filtered set.
            for (int c = 0; c < 4 && passes (c, facets[c]); ++c)
                sets[c].push_back (patch);
        }

        // A column's rows are ALL plus the non-empty, non-Init tags of the patches passing the
        // columns to its left.
        const auto tagRows = [] (const std::vector<juce::ValueTree>& patches, const juce::String& column)
        {
            Names rows { "ALL" };
            for (const auto& patch : patches)
                for (const auto& tag : column == "category" ? juce::StringArray (patch[column].toString()) : indexedTags (patch, column))
                    if (tag.isNotEmpty() && tag != "Init")
                        rows.insert (tag);
            return rows;
        };

        // The collection column lists every non-empty collection in the library, whatever is
        // selected.
        Names allCollections { "ALL" };
        for (const auto& patch : library)
            if (patch["collection"].toString().isNotEmpty())
                allCollections.insert (patch["collection"].toString());

        EXPECT_EQ (listed (panel.collectionList), allCollections);
        EXPECT_EQ (listed (panel.categoryList), tagRows (sets[0], "category"));
        EXPECT_EQ (listed (panel.typesList), tagRows (sets[1], "types"));
        EXPECT_EQ (listed (panel.timbresList), tagRows (sets[2], "timbres"));

        const auto text = field.getText();
        const auto wholeLibrary = text.startsWith ("~");
        const auto search = wholeLibrary ? text.substring (1) : text;
        juce::ValueTree expected ("Patch_VT");
        // Keeps the first row for each name that contains the search text case-insensitively,
        // taken from the whole library under "~" or from the filtered set otherwise.
        for (const auto& patch : wholeLibrary ? std::vector<juce::ValueTree> (library.begin(), library.end()) : sets[3])
        {
            const auto name = patch["name"].toString();
            if (! name.containsIgnoreCase (search) || expected.getChildWithName (name).isValid())
                continue;
            juce::ValueTree row (name);
            // Copies the favourite and alpha values the sorters compare, so expected sorts the
            // same way as the panel.
            row.setProperty ("favourite", (int) patch["favourite"], nullptr);
            if (patch.hasProperty ("alpha"))
                row.setProperty ("alpha", patch["alpha"], nullptr);
            expected.appendChild (row, nullptr);
        }

        // Sorts in place with the same ListboxSorter as the chosen sort id; any other id keeps the
        // library order.
        const auto sortBy = [&expected] (auto sorter) { expected.sort (sorter, nullptr, false); };
        switch (panel.patchList.sortType)
        {
            case 1: sortBy (ListboxSorter::AtoZ()); break;
            case 2: sortBy (ListboxSorter::ZtoA()); break;
            case 3: sortBy (ListboxSorter::Fav()); break;
            case 4: sortBy (ListboxSorter::Alpha()); break;
            default: break;
        }

        std::vector<juce::String> expectedOrder;
        for (const auto& child : expected)
            expectedOrder.push_back (child.getType().toString());
        EXPECT_EQ (order (panel.patchList), expectedOrder);
    };

    check ("built");
    // The empty search appears twice so it is drawn more often. "~" alone lists the whole library.
    const char* searches[] { "", "", "gen", "PAD", "~gen 2", "~" };

    for (int step = 0; step < 200; ++step)
    {
        // Actions 0 to 6 click a column (0 and 1 plain, 2 to 6 with Command), 7 switches a mode, 8
        // searches, and 9 sorts.
        const auto action = random.nextInt (10);
        juce::String description;

        if (action < 7)
        {
            // Types and Timbres, where several tags combine, come up most.
            const int columnOfChoice[] { 0, 1, 2, 2, 3, 3 };
            // Types and timbres each take two of the six slots.
            auto& list = *columns[(size_t) columnOfChoice[random.nextInt (6)]];
            const auto command = action >= 2;
            // Half the Command-clicks take back one of several chosen tags.
            const auto row = command && list.getNumSelectedRows() > 1 && random.nextBool()
                                 ? list.getSelectedRow (random.nextInt (list.getNumSelectedRows()))
                                 : random.nextInt (list.getNumRows());
            // The description names the row and list, so a failing step's trace says what was
            // clicked.
            description << (command ? "Command-click " : "click ") << list.getRowName (row) << " in " << list.listTree.getType().toString();
            click (list, list.getRowName (row), command);
        }
        else if (action == 7)
        {
            auto& button = random.nextBool() ? panel.typeAndOrButton : panel.timbreAndOrButton;
            description << "switch " << button.getButtonText();
            button.triggerClick();
            pumpFor (20);
        }
        else if (action == 8)
        {
            const juce::String text (searches[random.nextInt ((int) std::size (searches))]);
            description << "search " << text;
            field.setText (text, true);
            pumpFor (30);

            // The whole-library listing lasts only until the next filter change.
            if (text.startsWith ("~"))
            {
                check (description);
                description << ", then " << text.substring (1);
                field.setText (text.substring (1), true);
                pumpFor (30);
            }
        }
        else
        {
            // Sort ids 1 to 4 are the four sortPopup entries.
            const auto sort = 1 + random.nextInt (4);
            description << "sort " << sort;
            panel.sortTypeChanged (sort);
            pumpFor (20);
        }

        check (juce::String (step) + ": " + description);
        // Stopping at the first failure keeps the report on the step where the lists first went
        // wrong.
        if (HasFailure())
            break;
    }
}
}
