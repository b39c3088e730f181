/*
 * Tests TransformablePopup, which is used wherever a juce::PopupMenu is expected. The fixture puts
 * a 300 by 200 owner component on the desktop under the ZUZ look and feel. Each test shows menus
 * against that owner, then pumps the message loop so that windows can open, close and be deleted
 * before the checks run. The tests cover how tickedItemId rewrites the ticks, how itemHeight
 * reaches the show options and the item rows, that dismissal calls back with 0, and that
 * destroying one popup closes only its own window.
 */
#include "browser/lookandfeel/KwJuce_ZUZ_LookAndFeel.h"
#include "browser/widgets/TransformablePopup.h"

#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Opening, dismissing and deleting menu windows all happen asynchronously, so each test runs the
// loop for a while before it checks the result.
void pump (int milliseconds = 60)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Item 2 starts ticked and item 4 sits in a submenu, so the tests can see a tick being cleared and
// a tick reached inside a submenu.
void addSortItems (juce::PopupMenu& menu)
{
    menu.addItem (1, "A to Z");
    menu.addItem (2, "Z to A", true, true);
    menu.addSeparator();
    menu.addItem (3, "Collection order");
    juce::PopupMenu more;
    more.addItem (4, "Alpha position");
    menu.addSubMenu ("More", more);
}

std::vector<int> tickedIds (juce::PopupMenu& menu)
{
    std::vector<int> ids;
    // The second argument makes the iterator recurse into submenus, so item 4 is counted; IDs come
    // out in menu order.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().isTicked)
            ids.push_back (it.getItem().itemID);
    return ids;
}

// The heights of the item rows in an open menu window.
int countDescendantsOfHeight (juce::Component& parent, int height)
{
    int n = 0;
    // Matches are counted at every depth, so rows nested below the window's direct children count
    // too.
    for (auto* child : parent.getChildren())
        n += (child->getHeight() == height ? 1 : 0) + countDescendantsOfHeight (*child, height);
    return n;
}

struct PopupFixture : ::testing::Test
{
    PopupFixture()
    {
        ulka::test::ignoreXErrors();
        owner.setLookAndFeel (&lf);
        owner.setBounds (100, 100, 300, 200);
        owner.addToDesktop (0);
        owner.setVisible (true);
        pump();
    }

    ~PopupFixture() override
    {
        // Menus left open are dismissed and pumped away while the owner is still on the desktop
        // and still has its look and feel.
        juce::PopupMenu::dismissAllActiveMenus();
        pump();
        owner.removeFromDesktop();
        owner.setLookAndFeel (nullptr);
    }

    // lf is declared before owner, so owner is destroyed first and never points at a deleted look
    // and feel.
    KwJuce_ZUZ_LookAndFeel lf { std::make_unique<ZUZ_StyleSheet>() };
    juce::Component owner;
};
}

TEST_F (PopupFixture, TickedItemIdTicksOnlyThatItemAndZeroLeavesTheTicks)
{
    struct Case { int ticked; std::vector<int> expected; };
    // A nonzero ID ticks that item alone and clears every other tick, even when no item has the ID
    // (9 gives {}); 0 keeps the ticks as they were added, so item 2 stays ticked.
    const Case cases[] {
        { 3, { 3 } },
        { 4, { 4 } },      // in a submenu too
        { 0, { 2 } },      // as added
        { 9, {} },         // no such item: nothing ticked
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ticked);
        // Each case builds a new popup, so ticks from an earlier case cannot carry over.
        TransformablePopup popup;
        addSortItems (popup);
        popup.tickedItemId = c.ticked;
        popup.showPopupMenu ([] (int) {}, &owner);
        // The ticks are read from the popup itself after showing, so showPopupMenu writes them
        // into the stored items.
        EXPECT_EQ (tickedIds (popup), c.expected);
    }

    // Separators alone: nothing to tick, nothing shown.
    TransformablePopup empty;
    empty.addSeparator();
    empty.tickedItemId = 1;
    empty.showPopupMenu ([] (int) {}, &owner);
    // A menu that holds only a separator opens no window at all.
    EXPECT_EQ (empty.getOpenMenuWindow(), nullptr);
}

TEST_F (PopupFixture, ItemHeightIsTruncatedAndDismissalCallsBackWithZero)
{
    TransformablePopup popup;
    popup.addItem (1, "Rename");
    popup.addItem (2, "Export");
    popup.addItem (3, "Delete");
    popup.itemHeight = 37.5f;
    // 37.5 is truncated rather than rounded, giving 37.
    EXPECT_EQ (popup.getShowOptions (&owner).getStandardItemHeight(), 37);

    std::vector<int> results;
    popup.showPopupMenu ([&results] (int id) { results.push_back (id); }, &owner);
    pump();

    auto* window = popup.getOpenMenuWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isShowing());
    EXPECT_EQ (&window->getLookAndFeel(), &lf);
    // The three items should give exactly three components of that height.
    EXPECT_EQ (countDescendantsOfHeight (*window, 37), 3);

    juce::PopupMenu::dismissAllActiveMenus();
    pump();
    // Dismissing without a choice calls the callback once, with 0.
    EXPECT_EQ (results, std::vector<int> { 0 });
    EXPECT_EQ (popup.getOpenMenuWindow(), nullptr);
}

TEST_F (PopupFixture, DestructionClosesItsOwnMenuOnly)
{
    // Another instance's menu stays open while this one goes.
    std::vector<int> otherResults, ownResults;
    TransformablePopup other;
    other.addItem (1, "Keep me");
    other.showPopupMenu ([&otherResults] (int id) { otherResults.push_back (id); }, &owner);

    auto own = std::make_unique<TransformablePopup>();
    own->addItem (1, "Close me");
    own->showPopupMenu ([&ownResults] (int id) { ownResults.push_back (id); }, &owner);
    pump();

    // SafePointer turns null when the window is deleted, so the check after own.reset() can see
    // the deletion without touching freed memory.
    juce::Component::SafePointer<juce::Component> ownWindow (own->getOpenMenuWindow());
    ASSERT_NE (ownWindow.getComponent(), nullptr);
    ASSERT_NE (other.getOpenMenuWindow(), nullptr);
    ASSERT_NE (ownWindow.getComponent(), other.getOpenMenuWindow());

    own.reset();
    pump();

    EXPECT_EQ (ownWindow.getComponent(), nullptr);
    EXPECT_TRUE (ownResults.empty()) << "its owner is gone: no callback";
    ASSERT_NE (other.getOpenMenuWindow(), nullptr);
    // Two windows were open at once; destroying own removes only its window, calls neither
    // callback, and leaves other's window visible.
    EXPECT_TRUE (other.getOpenMenuWindow()->isVisible());
    EXPECT_TRUE (otherResults.empty());
}
