#include "browser/AlertTestSupport.h"
#include "browser/PanelTestSupport.h"
#include "browser/PatchListTestSupport.h"
#include "browser/library/KwJuce_ZUZ_PatchLibrary.h"
#include "browser/state/BrowserGuiState.h"
#include "patchstore/BrowserIdentifiers.h"
#include "support/Snapshots.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
using namespace ulka::test;
using Names = std::set<juce::String>;

struct LibraryPatch
{
    juce::String name, collection, category;
    juce::StringArray types, timbres; // an empty entry leaves a gap in the indices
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
    const auto file = folder.getChildFile (p.name + ".xml");
    file.replaceWithText ("<patch/>");
    juce::ValueTree node (BrowserIdentifiers::MdlChildID);
    node.setProperty (BrowserIdentifiers::nameID, p.name, nullptr);
    node.setProperty (BrowserIdentifiers::pathID, file.getFullPathName(), nullptr);
    node.setProperty (BrowserIdentifiers::collectionID, p.collection, nullptr);
    node.setProperty (BrowserIdentifiers::categoryID, p.category, nullptr);
    node.setProperty (BrowserIdentifiers::favID, juce::String (p.favourite), nullptr);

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
        ignoreXErrors();
        parent.setBounds (0, 0, 1000, 560);
        parent.manager = &alerts;
        manager->patchSortState.setProperty ("id", 1, nullptr);

        for (const auto& p : fixture)
            manager->getLibrary().getLibraryTree().appendChild (nodeFor (p, folders[1]), nullptr);
    }

    ~PatchLibraryTest() override
    {
        panels.clear();
        juce::PopupMenu::dismissAllActiveMenus();
        pumpFor (20);
    }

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

    static int rowOf (const KwJuce_ZUZ_List& list, const juce::String& tag)
    {
        return list.listTree.indexOf (list.listTree.getChildWithName (tag));
    }

    // A click on a tag row, with Command held to add or remove it.
    static void click (KwJuce_ZUZ_List& list, const juce::String& tag, bool command = false)
    {
        const auto row = rowOf (list, tag);
        ASSERT_GE (row, 0) << tag;
        const auto mods = command ? juce::ModifierKeys (juce::ModifierKeys::commandModifier) : juce::ModifierKeys();
        list.selectRowsBasedOnModifierKeys (row, mods, false);

        if (command && list.getNumSelectedRows() == 0)
            list.setToValue (0, true);

        pumpFor (20);
    }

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
    std::shared_ptr<juce::ValueTree>& gui = BrowserGuiState::getOrCreate (*manager);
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
    EXPECT_EQ (listed (panel.categoryList), (Names { "ALL", "Bass", "Lead", "pad", "Pad", "Brass" }));
    EXPECT_EQ (listed (panel.typesList), (Names { "ALL", "Bass", "Lead", "Pad", "Keys", "Arp" }));
    EXPECT_EQ (listed (panel.timbresList), (Names { "ALL", "Dark", "Bright", "Warm" }));

    for (auto* list : { &panel.collectionList, &panel.categoryList, &panel.typesList, &panel.timbresList })
        EXPECT_EQ (selected (*list), allOnly);

    // The patch list follows the A to Z order.
    const std::vector<juce::String> aToZ { "Bass Drop", "Big Bass", "Brass Stab", "Gap Pad", "Init", "Lead One", "Soft Pad", "Wide Pad" };
    EXPECT_EQ (order (panel.patchList), aToZ);
    EXPECT_EQ (favouriteCalls + alphaCalls, 0) << "a rebuild is no user change of a row";
}

TEST_F (PatchLibraryTest, CollectionChangesNarrowAndResetTheColumnsBelow)
{
    auto& panel = build();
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
    EXPECT_EQ (listed (panel.patchList), (Names { "Bass Drop", "Big Bass", "Lead One", "Brass Stab" }));

    // Deselecting Lead keeps Big Bass, which carries Bass too.
    click (panel.typesList, "Lead", true);
    EXPECT_EQ (listed (panel.patchList), (Names { "Bass Drop", "Big Bass" }));

    click (panel.typesList, "Lead", true);
    panel.typeAndOrButton.triggerClick();
    pumpFor (30);
    EXPECT_EQ (panel.typeAndOrButton.getButtonText(), "AND");
    EXPECT_EQ (manager->andOrStates["typeAndFilterState"].toString(), "and");
    EXPECT_EQ ((*gui)["typeAndFilterState"], juce::var (true));
    EXPECT_EQ (selected (panel.typesList), (Names { "Bass", "Lead" }));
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
    EXPECT_EQ (listed (panel.patchList), (Names { "Soft Pad" }));
    click (panel.categoryList, "Pad");
    EXPECT_EQ (listed (panel.patchList), (Names { "Wide Pad", "Gap Pad" }));

    // "Init" stays out of the three tag columns but names a collection.
    EXPECT_EQ (rowOf (panel.categoryList, "Init"), -1);
    click (panel.categoryList, "ALL");
    EXPECT_EQ (rowOf (panel.typesList, "Init"), -1);
    EXPECT_EQ (rowOf (panel.timbresList, "Init"), -1);
    EXPECT_GT (rowOf (panel.collectionList, "Init"), 0);
    click (panel.collectionList, "Init");
    EXPECT_EQ (listed (panel.patchList), (Names { "Init" }));
}

TEST_F (PatchLibraryTest, SearchNarrowsTheFilterAndTildeSearchesTheWholeLibrary)
{
    auto& panel = build();
    auto& field = panel.patchHeader.searchBar;

    field.setText ("bAs", true);
    pumpFor (40);
    EXPECT_EQ (listed (panel.patchList), (Names { "Bass Drop", "Big Bass" }));

    click (panel.collectionList, "B");
    EXPECT_TRUE (listed (panel.patchList).empty());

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
    EXPECT_EQ (listed (panel.patchList), (Names { "Bass Drop", "Big Bass", "Lead One" }));
}

TEST_F (PatchLibraryTest, SortChoiceIsStoredTickedAndKeepsTheLoadedPatchHighlighted)
{
    auto& panel = build();
    ASSERT_EQ (panel.sortPopup.getNumItems(), 4);
    panel.patchList.currentNode = manager->getLibrary().getLibraryTree().getChildWithProperty (BrowserIdentifiers::nameID, "Wide Pad");
    panel.patchList.updatePaintedPatchRow ({});
    ASSERT_EQ (selected (panel.patchList), (Names { "Wide Pad" }));

    for (juce::PopupMenu::MenuItemIterator it (panel.sortPopup); it.next();)
        if (it.getItem().text == "Favourites")
            it.getItem().action();

    EXPECT_EQ ((int) manager->patchSortState["id"], 3);
    EXPECT_EQ (panel.sortPopup.tickedItemId, 3);
    const auto rows = order (panel.patchList);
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
    row.removeProperty (BrowserIdentifiers::alphaID, nullptr);
    EXPECT_EQ (alpha, -1);
}

TEST_F (PatchLibraryTest, ClearAlertKeepsSlotsOnCancelAndEmptiesThemOnClear)
{
    auto& panel = build();
    auto& slots = manager->progChangeSlots;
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

    for (const auto& [button, expected] : { std::pair { 1, 128 }, { 0, 0 } })
    {
        panel.clearProgChangeButton.onClick();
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
    panel.nodeRemoved (removed);
    pumpFor (40);
    EXPECT_EQ (selected (panel.categoryList), (Names { "Pad" }));
    EXPECT_EQ (selected (panel.typesList), (Names { "Keys" }));
    EXPECT_EQ (listed (panel.patchList), (Names { "Wide Pad" }));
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
        EXPECT_FLOAT_EQ (panel.columnWidthFraction, c.progChange ? 0.1666f : 0.2f);
        EXPECT_EQ (panel.patchList.getRight(), c.patchRight);
        EXPECT_EQ (panel.patchHeader.getRight(), c.patchRight);
        EXPECT_EQ (panel.sortButton.getX(), c.sortX);
        EXPECT_EQ (panel.clearProgChangeButton.getBounds().isEmpty(), ! c.progChange);
        EXPECT_EQ (panel.collectionHeader.getHeight(), (int) (0.1 * c.height));
        if (c.progChange)
        {
            EXPECT_LE (panel.programChangeList.getRight(), c.width) << "all six columns fit";
        }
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
        EXPECT_EQ (image.getPixelAt (border.getRight() - 2, border.getCentreY()).getBrightness(), 1.0f) << "white separator";
        EXPECT_TRUE (ulka::test::writeSnapshot (image, progChange ? "PatchLibraryProgChange.png" : "PatchLibrary.png"));
    }
}
}
