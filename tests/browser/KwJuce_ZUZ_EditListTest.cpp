#include "browser/SaveStageSupport.h"
#include "browser/lists/KwJuce_ZUZ_EditList.h"
#include "browser/lookandfeel/ZUZ_StyleSheet.h"

#include <gtest/gtest.h>

using namespace ulka::test;

namespace
{
struct EditLists : ::testing::Test
{
    EditLists()
    {
        types.multiSelect = true;
        types.setMultipleSelectionEnabled (true);
        types.setClickingTogglesRowSelection (true);
        types.setBounds (0, 0, 200, 400);
        collections.setBounds (0, 0, 200, 400);
    }

    ~EditLists() override { ZUZ_StyleSheet::fontSizeMultiplier = 1.0f; }

    void fillTypes (const Names& tags)
    {
        for (const auto& tag : tags)
            lib.addPatch ("P " + tag, {}, { tag });
        types.setDataList (lib.library(), "types", true);
        pumpFor (30);
    }

    int rowOf (const juce::String& tag) const { return types.listTree.indexOf (types.listTree.getChildWithName (tag)); }

    SaveLibrary lib;
    KwJuce_ZUZ_EditList types { KwJuce_ZUZ_EditList::typesListType, *lib.manager, &lib.manager->getLibrary() };
    KwJuce_ZUZ_EditList collections { KwJuce_ZUZ_EditList::collectionListType, *lib.manager, &lib.manager->getLibrary() };
};
}

TEST_F (EditLists, RowsAreTheDistinctTagsSortedAfterNoTagWithoutInit)
{
    // Indexed keys are read past an empty entry; duplicates across patches
    // and case variants are kept apart exactly.
    lib.addPatch ("A", {}, { "Bass", "", "Init" });
    lib.library().getChild (0).setProperty ("types3", "Pad", nullptr);
    lib.addPatch ("B", {}, { "bass", "Bass" });
    types.setDataList (lib.library(), "types", true);

    const auto rows = rowNamesOf (types.listTree);
    ASSERT_EQ (rows.size(), 4u);
    EXPECT_EQ (rows[0], "NO TAG");
    EXPECT_TRUE ((rows[1] == "Bass" && rows[2] == "bass") || (rows[1] == "bass" && rows[2] == "Bass"));
    EXPECT_EQ (rows[3], "Pad");

    // A single key; an empty library leaves "NO TAG" alone.
    lib.library().getChild (0).setProperty ("collection", "Zeta", nullptr);
    lib.library().getChild (1).setProperty ("collection", "alpha", nullptr);
    lib.addPatch ("C", { { "collection", "Init" } });
    collections.setDataList (lib.library(), "collection", false);
    // The base manager's factory order names only "Init", which is no row:
    // every collection sorts A to Z.
    EXPECT_EQ (rowNamesOf (collections.listTree), (Names { "NO TAG", "alpha", "Zeta" }));

    lib.library().removeAllChildren (nullptr);
    collections.setDataList (lib.library(), "collection", false);
    pumpFor (30);
    EXPECT_EQ (rowNamesOf (collections.listTree), (Names { "NO TAG" }));
    EXPECT_EQ (chosenRows (collections), (std::vector<int> { 0 }));
    EXPECT_EQ (flaggedRowsOf (collections.listTree), (Names { "NO TAG" }));
}

TEST_F (EditLists, ChoiceIsCappedAtTenAndNoTagClearsIt)
{
    fillTypes ({ "t00", "t01", "t02", "t03", "t04", "t05", "t06", "t07", "t08", "t09", "t10" });
    EXPECT_EQ (flaggedRowsOf (types.listTree), (Names { "NO TAG" }));

    // Picking a tag drops "NO TAG".
    types.flipRowSelection (rowOf ("t00"));
    EXPECT_EQ (chosenRows (types), (std::vector<int> { 1 }));
    EXPECT_EQ (flaggedRowsOf (types.listTree), (Names { "t00" }));

    for (int i = 1; i < 10; ++i)
        types.flipRowSelection (rowOf ("t0" + juce::String (i)));

    const Names ten { "t00", "t01", "t02", "t03", "t04", "t05", "t06", "t07", "t08", "t09" };
    EXPECT_EQ (flaggedRowsOf (types.listTree), ten);

    // An eleventh is refused: the same ten stay chosen and flagged.
    types.flipRowSelection (rowOf ("t10"));
    EXPECT_EQ (types.getNumSelectedRows(), 10);
    EXPECT_FALSE (types.isRowSelected (rowOf ("t10")));
    EXPECT_EQ (flaggedRowsOf (types.listTree), ten);

    // "NO TAG" alone, flagged alone.
    types.flipRowSelection (0);
    EXPECT_EQ (chosenRows (types), (std::vector<int> { 0 }));
    EXPECT_EQ (flaggedRowsOf (types.listTree), (Names { "NO TAG" }));
}

TEST_F (EditLists, RebuildKeepsTheChosenTagAtItsNewRow)
{
    fillTypes ({ "Keys", "Pads" });
    types.flipRowSelection (rowOf ("Pads"));
    ASSERT_EQ (chosenRows (types), (std::vector<int> { 2 }));

    // A new tag sorts in before Pads, which moves down a row.
    lib.addPatch ("New", {}, { "Lead" });
    types.setDataList (lib.library(), "types", true);
    types.updatePaintedRows();
    pumpFor (30);

    EXPECT_EQ (rowNamesOf (types.listTree), (Names { "NO TAG", "Keys", "Lead", "Pads" }));
    EXPECT_EQ (chosenRows (types), (std::vector<int> { 3 }));

    // A tag the rebuild lost is not chosen again: the list falls back to "NO TAG".
    lib.library().removeAllChildren (nullptr);
    lib.addPatch ("Other", {}, { "Keys" });
    types.setDataList (lib.library(), "types", true);
    types.updatePaintedRows();
    pumpFor (30);
    EXPECT_EQ (chosenRows (types), (std::vector<int> { 0 }));
}

TEST_F (EditLists, ArrowKeysMoveOneChoiceAndStopAtTheEnds)
{
    fillTypes ({ "A", "B" });
    struct Case { int key; int expectedRow; };

    for (auto [key, expected] : { Case { juce::KeyPress::upKey, 0 }, Case { juce::KeyPress::downKey, 1 },
                                  Case { juce::KeyPress::downKey, 2 }, Case { juce::KeyPress::downKey, 2 },
                                  Case { juce::KeyPress::upKey, 1 } })
    {
        EXPECT_TRUE (types.keyPressed (juce::KeyPress (key)));
        EXPECT_EQ (chosenRows (types), (std::vector<int> { expected }));
    }

    EXPECT_EQ (flaggedRowsOf (types.listTree), (Names { "A" }));

    // Left and right are consumed even without a place to go; others are not.
    types.listPosition = -1;
    EXPECT_TRUE (types.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_FALSE (types.keyPressed (juce::KeyPress ('a')));
}

TEST_F (EditLists, RowHeightFollowsTheFontScale)
{
    ZUZ_StyleSheet::fontSizeMultiplier = 1.5f;
    fillTypes ({ "A" });
    EXPECT_EQ (types.getRowHeight(), 52);
}
