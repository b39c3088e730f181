/*
 * Tests for the browser's GUI state tree, which BrowserGuiState::getOrCreate keeps in the patch
 * manager's browserGuiState member. The first call builds a GUIProperties tree of flags, search
 * text, the save folder and list-box selections, with one IVT_State child for entries such as name
 * and author. A later call on the same manager returns the tree that is already there, with its
 * edits, instead of building a new one. The fixture gives each test a manager over scratch
 * folders.
 */
#include "browser/state/BrowserGuiState.h"
#include "patchstore/KwJuce_UniversalPatchManager.h"
#include "patchstore/PatchStoreTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Names = std::vector<juce::String>;

// Keeps the tree's own property order, so the comparisons check the order as well as the names.
Names propertyNames (const juce::ValueTree& tree)
{
    Names names;
    for (int i = 0; i < tree.getNumProperties(); ++i)
        names.push_back (tree.getPropertyName (i).toString());
    return names;
}

// A list-box state in the tree is an array of row numbers; this builds one holding a single row.
juce::var rows (int row) { return juce::Array<juce::var> { row }; }

struct GuiStateFixture : ::testing::Test
{
    std::unique_ptr<KwJuce_UniversalPatchManager> makeManager (juce::Array<juce::File> folders)
    {
        for (auto& f : folders)
            f.createDirectory();
        // Each folder is created on disk first. The same list serves as both folder arguments, and
        // the two settings files live in the scratch folder.
        return std::make_unique<KwJuce_UniversalPatchManager> (state.state, folders, folders, scratch ("settings.xml"),
                                                               scratch ("ZUZ_md_lib.xml"));
    }

    ulka::test::SmallState state;
    ulka::test::ScratchFolder scratch;
};
}

TEST_F (GuiStateFixture, IsMadeOnceWithTheBrowsersStartingArrangement)
{
    const auto user = scratch ("User Patches");
    auto manager = makeManager ({ scratch ("Factory"), user, scratch ("Extra") });
    // The manager starts with no browser state; only getOrCreate fills it in.
    ASSERT_EQ (manager->browserGuiState, nullptr);

    auto& shared = BrowserGuiState::getOrCreate (*manager);
    // The reference handed back is the manager's own member, not a copy, so later calls see the
    // same object.
    ASSERT_EQ (&shared, &manager->browserGuiState);
    ASSERT_NE (shared, nullptr);
    const auto& tree = *shared;

    EXPECT_EQ (tree.getType().toString(), "GUIProperties");
    EXPECT_EQ (propertyNames (tree), (Names { "addCollectionVisible", "saveMenuVisible", "searchBarText", "showProgChange",
                                              "lastDirectorySaved", "colLBState", "catLBState", "typLBState",
                                              "timLBState", "patchLBState" }));
    EXPECT_EQ (tree["addCollectionVisible"], juce::var (false));
    EXPECT_EQ (tree["saveMenuVisible"], juce::var (false));
    EXPECT_EQ (tree["searchBarText"], juce::var (""));
    EXPECT_EQ (tree["showProgChange"], juce::var (false));
    // With three folders, the save folder starts as the second one, the user folder, rather than
    // the first one, Factory.
    EXPECT_EQ (tree["lastDirectorySaved"].toString(), user.getFullPathName());
    for (const auto* key : { "colLBState", "catLBState", "typLBState", "timLBState" })
        EXPECT_EQ (tree[key], rows (0)) << key;
    // The patch list starts with row -1, meaning no patch is selected, while the other four lists
    // start on row 0.
    EXPECT_EQ (tree["patchLBState"], rows (-1));
    EXPECT_FALSE (tree.hasProperty ("typeAndFilterState"));

    ASSERT_EQ (tree.getNumChildren(), 1);
    const auto entries = tree.getChild (0);
    EXPECT_EQ (entries.getType().toString(), "IVT_State");
    Names expected { "name", "author", "collection", "category" };
    // Ten types and ten timbres, interleaved as types0, timbres0, types1 and so on after the four
    // fixed names.
    for (int i = 0; i < 10; ++i)
    {
        expected.push_back ("types" + juce::String (i));
        expected.push_back ("timbres" + juce::String (i));
    }
    EXPECT_EQ (propertyNames (entries), expected);
    EXPECT_EQ (entries["name"], juce::var ("Untitled"));
    EXPECT_EQ (entries["collection"], juce::var ("Init"));
    EXPECT_EQ (entries["author"], juce::var (""));
    EXPECT_EQ (entries["timbres9"], juce::var (""));
}

TEST_F (GuiStateFixture, WithOnlyTheFactoryFolderThereIsNoSaveFolder)
{
    auto manager = makeManager ({ scratch ("Factory") });
    const auto& tree = *BrowserGuiState::getOrCreate (*manager);
    EXPECT_TRUE (tree.hasProperty ("lastDirectorySaved"));
    // The property is still created with only one folder, but it holds an empty string.
    EXPECT_EQ (tree["lastDirectorySaved"].toString(), "");
}

TEST_F (GuiStateFixture, AReopenedBrowserFindsTheTreeAsItWasLeft)
{
    auto manager = makeManager ({ scratch ("Factory"), scratch ("User") });
    const auto first = BrowserGuiState::getOrCreate (*manager);
    first->setProperty ("saveMenuVisible", true, nullptr);
    first->setProperty ("colLBState", juce::Array<juce::var> { 2, 3 }, nullptr);
    first->removeProperty ("searchBarText", nullptr);
    first->getChild (0).setProperty ("name", "Half Typed", nullptr);
    // The folders change while the editor is closed: the tree does not follow.
    manager->patchFolders.set (1, scratch ("Elsewhere"));

    // The second call gives back what the first handed out. The changed flag and selection, the
    // removed search text and the half-typed name all survive.
    const auto second = BrowserGuiState::getOrCreate (*manager);
    EXPECT_EQ (second, first);
    EXPECT_EQ ((*second)["saveMenuVisible"], juce::var (true));
    EXPECT_EQ ((*second)["colLBState"], juce::var (juce::Array<juce::var> { 2, 3 }));
    EXPECT_FALSE (second->hasProperty ("searchBarText"));
    // The save folder still names the old second folder: the tree is not rebuilt when the
    // manager's folders change.
    EXPECT_EQ ((*second)["lastDirectorySaved"].toString(), scratch ("User").getFullPathName());
    EXPECT_EQ (second->getChild (0)["name"], juce::var ("Half Typed"));
    EXPECT_EQ (second->getNumChildren(), 1);
}
