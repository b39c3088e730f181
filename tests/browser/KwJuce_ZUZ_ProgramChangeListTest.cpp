/*
 * Tests the 128-slot program-change list: patches dropped or dragged onto slots, slots moved
 * between rows, the overwrite question, the per-row Clear menu and how rows are painted. The
 * fixture loads four patches into the stage's patch list and switches that list into
 * program-change mode. Most tests hand a drop straight to a slot row's itemDropped, then read the
 * result back from the manager's progChangeSlots tree. A question that a drop raises appears only
 * after the message loop runs. The tests answer it by button index. The flag "state" in
 * progChangeOverwriteState decides whether later overwrites ask again.
 */
#include "browser/PatchListTestSupport.h"
#include "support/Snapshots.h"

using namespace BrowserIdentifiers;
using ulka::test::pumpFor;
using ulka::test::pumpUntil;

namespace
{
using Names = std::vector<juce::String>;
using Details = juce::DragAndDropTarget::SourceDetails;

// Command-clicking adds a patch to the pick without clearing earlier picks, which is how the
// multi-drop tests build a pick of several patches.
const juce::ModifierKeys command { juce::ModifierKeys::commandModifier };

// The three expected messages differ only in their last sentence, which names the hide button.
// Comparing the whole message therefore shows which kind of drop asked: a single drop, a multi
// drop or a reorder.
const juce::String okQuestion { "The current drag operation will overwrite pre-existing slots. Do you want to continue?\n"
                                "Press OK & Hide to to not show this message again." };
const juce::String overwriteQuestion { "The current drag operation will overwrite pre-existing slots. Do you want to continue?\n"
                                       "Press Overwrite and Hide to to not show this message again." };
const juce::String reorderQuestion { "The current drag operation will overwrite pre-existing slots. Do you want to continue?\n"
                                     "Press Overwrite and Hide to to not show this message again when this plugin is reopened." };

// Fixture over ListStage, so the slot list, the patch list, the alert manager and the row helpers
// come from the stage.
struct ProgramChangeSlots : ulka::test::ListStage
{
    ProgramChangeSlots()
    {
        addPatches ({ { "Alpha", 0.1f, 0, -1 }, { "Bravo", 0.6f, 0, 2 }, { "Charlie", 0.9f, 1, -1 }, { "Delta", 0.3f, 1, 1 } });
        // The mode is set before the update is handled directly, so the rebuilt patch rows are
        // made in program-change mode; the pump then lets the slot rows be laid out.
        patches.progChangeMode = true;
        patches.handleAsyncUpdate();
        pumpFor (20);
    }

    juce::String assigned (int row) const { return slotTree().getChild (row)[assignedPatchID].toString(); }
    juce::String pathOf (int row) const { return slotTree().getChild (row)[pathID].toString(); }
    const juce::ValueTree& slotTree() const { return manager->progChangeSlots; }
    // True while overwriting a slot still raises the question. Answering "OK & Hide" turns it
    // false, and Cancel leaves it true.
    bool asks() const { return (bool) manager->progChangeOverwriteState["state"]; }

    // Writes the slot tree directly, with no drop and no question. The path "/patches/<name>.xml"
    // differs from real patch paths under the scratch folder, so a test can tell whether a move
    // carried the slot's own path.
    void occupy (int row, const juce::String& name)
    {
        manager->progChangeSlots.getChild (row).setProperty (assignedPatchID, name, nullptr);
        manager->progChangeSlots.getChild (row).setProperty (pathID, "/patches/" + name + ".xml", nullptr);
    }

    // Drops onto the slot row's component as the container would.
    void drop (const juce::String& description, juce::Component* source, int row)
    {
        // A ListBox only has components for rows that are on screen, so a row such as 126 must be
        // scrolled into view before slotRow can return it.
        slots.scrollToEnsureRowIsOnscreen (row);
        pumpFor (10);
        auto* target = slotRow (row);
        ASSERT_NE (target, nullptr);
        target->itemDropped (Details (description, source, {}));
        pumpFor (10);
    }

    PatchListboxRowComponent& patchRowOf (const juce::String& name) { return *patchRow (rowOf (name)); }

    // The question showing, or null when none came.
    KwJuce_ZUZ_Alert* question()
    {
        // Questions open asynchronously, so the loop is pumped before looking; back() is the one
        // shown last.
        pumpFor (30);
        return alerts.openAlerts.empty() ? nullptr : alerts.openAlerts.back().get();
    }

    juce::String patchPath (const juce::String& name) { return scratch ("User/" + name + ".xml").getFullPathName(); }
};

// Searches submenus as well (the true flag) and returns a pointer into the popup's own item, which
// is valid only while that popup keeps its items.
juce::PopupMenu::Item* clearEntry (TransformablePopup& popup)
{
    for (juce::PopupMenu::MenuItemIterator it (popup, true); it.next();)
        if (it.getItem().text == "Clear")
            return &it.getItem();
    return nullptr;
}
}

// A fresh list has 128 children named Slot1 to Slot128, each "Empty" and not marked overwritten.
// Painting alternates the plain and dark background between even and odd rows.
TEST_F (ProgramChangeSlots, AFreshListShowsEmptySlotsOnAlternatingRows)
{
    ASSERT_EQ (slots.getNumRows(), 128);
    for (int row : { 0, 63, 127 })
    {
        EXPECT_EQ (slotTree().getChild (row).getType().toString(), "Slot" + juce::String (row + 1));
        EXPECT_EQ (assigned (row), "Empty");
        EXPECT_FALSE (slots.testForRowOverwritten (row));
    }

    auto& sheet = lf->getStyleSheet();
    const int width = slots.getWidth(), height = slots.getRowHeight();
    // Highest HSB brightness found in the pixel columns from "from" up to "to", over the full
    // height of the row image.
    const auto brightest = [] (const juce::Image& image, int from, int to)
    {
        float b = 0.0f;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = from; x < to; ++x)
                b = juce::jmax (b, image.getPixelAt (x, y).getBrightness());
        return b;
    };

    for (int row : { 0, 1 })
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        {
            juce::Graphics g (image);
            slots.paintListBoxItem (row, g, width, height, false);
        }
        const auto background = row == 0 ? sheet.getBackgroundColour() : sheet.getDarkBackgroundColour();
        EXPECT_EQ (image.getPixelAt (width / 2, height / 2), background) << row;
        // "Empty" on the left is drawn darker than the slot's label on the right.
        const auto name = brightest (image, 0, width / 3), label = brightest (image, 2 * width / 3, width);
        EXPECT_GT (label, 0.5f);
        // The expected ratio of the name's peak brightness to the label's is near 0.714, give or
        // take 0.05.
        EXPECT_NEAR (name / label, 0.714f, 0.05f) << row;
    }
}

// A drop on an empty slot assigns the patch at once and stores its file path from the scratch User
// folder. A drop on an occupied slot asks first.
TEST_F (ProgramChangeSlots, OneDropAssignsAtOnceOrAfterTheQuestion)
{
    drop ("ProgramChange", &patchRowOf ("Alpha"), 4);
    EXPECT_EQ (question(), nullptr);
    EXPECT_EQ (assigned (4), "Alpha");
    EXPECT_EQ (pathOf (4), patchPath ("Alpha"));

    drop ("ProgramChange", &patchRowOf ("Bravo"), 4);
    auto* asked = question();
    ASSERT_NE (asked, nullptr);
    EXPECT_EQ (asked->title, "WARNING");
    EXPECT_EQ (asked->message, okQuestion);
    EXPECT_EQ (asked->firstButton.getButtonText() + "|" + asked->secondButton.getButtonText() + "|"
                   + asked->thirdButton.getButtonText(),
               "OK|OK & Hide|Cancel");
    // The third button (Cancel) leaves the slot as it was and keeps the question on.
    answer (2);
    EXPECT_EQ (assigned (4), "Alpha");
    EXPECT_TRUE (asks());

    drop ("ProgramChange", &patchRowOf ("Bravo"), 4);
    // The second button ("OK & Hide") assigns the patch and turns the question off.
    answer (1);
    EXPECT_EQ (assigned (4), "Bravo");
    EXPECT_EQ (pathOf (4), patchPath ("Bravo"));
    EXPECT_FALSE (asks());

    // Hidden questions stay hidden for every kind of drop.
    occupy (10, "Charlie");
    // With the question off, a reorder onto occupied slot 10 overwrites Charlie without asking,
    // and the source slot 4 goes back to "Empty" with an empty path.
    drop ("Reorder", slotRow (4), 10);
    EXPECT_EQ (question(), nullptr);
    EXPECT_EQ (assigned (10), "Bravo");
    EXPECT_EQ (assigned (4), "Empty");
    EXPECT_EQ (pathOf (4), "");
}

TEST_F (ProgramChangeSlots, PickedPatchesFillTheFollowingSlotsInNaturalOrder)
{
    // Picked in the order Charlie, Alpha, Bravo, but the slots are filled in natural name order:
    // Alpha, Bravo, Charlie.
    for (const auto* name : { "Charlie", "Alpha", "Bravo" })
        clickRow (patches, rowOf (name), command);

    // From row 126 only two slots are left: the third patch finds none.
    drop ("ProgramChangeMulti", &patchRowOf ("Charlie"), 126);
    EXPECT_EQ (question(), nullptr);
    EXPECT_EQ (assigned (126), "Alpha");
    EXPECT_EQ (assigned (127), "Bravo");
    EXPECT_EQ (pathOf (127), patchPath ("Bravo"));
    EXPECT_EQ (assigned (125), "Empty");
    EXPECT_TRUE (pickedNames().empty());

    // Slot 123 occupied under a drop on row 120.
    for (const auto* name : { "Charlie", "Alpha", "Bravo" })
        clickRow (patches, rowOf (name), command);
    // Row 122 is Slot123. A drop of three patches on row 120 covers rows 120 to 122, so it reaches
    // the occupied slot and asks with the multi-drop message.
    occupy (122, "Delta");
    drop ("ProgramChangeMulti", &patchRowOf ("Alpha"), 120);
    auto* asked = question();
    ASSERT_NE (asked, nullptr);
    EXPECT_EQ (asked->message, overwriteQuestion);
    EXPECT_EQ (asked->firstButton.getButtonText(), "Overwrite");
    EXPECT_EQ (asked->secondButton.getButtonText(), "Overwrite and Hide");
    // "Overwrite" replaces Delta with Charlie, leaves row 123 empty and keeps the question on.
    answer (0);
    EXPECT_EQ ((Names { assigned (120), assigned (121), assigned (122), assigned (123) }),
               (Names { "Alpha", "Bravo", "Charlie", "Empty" }));
    EXPECT_TRUE (asks());
    EXPECT_TRUE (pickedNames().empty());
}

TEST_F (ProgramChangeSlots, ASlotMovesToAFreeSlotAndAsksOnItsOwnRow)
{
    occupy (4, "Delta");
    // A move carries both the name and the stored path. The child at row 8 keeps its type Slot9,
    // so only the properties move between the fixed slot nodes.
    drop ("Reorder", slotRow (4), 8);
    EXPECT_EQ (assigned (8), "Delta");
    EXPECT_EQ (pathOf (8), "/patches/Delta.xml");
    EXPECT_EQ (assigned (4), "Empty");
    EXPECT_EQ (pathOf (4), "");
    EXPECT_EQ (slotTree().getChild (8).getType().toString(), "Slot9");

    // Dropping a slot onto its own row still counts as landing on an occupied slot and asks with
    // the reorder message; answering "Overwrite" leaves the slot as it was.
    drop ("Reorder", slotRow (8), 8);
    auto* asked = question();
    ASSERT_NE (asked, nullptr);
    EXPECT_EQ (asked->message, reorderQuestion);
    answer (0);
    EXPECT_EQ (assigned (8), "Delta");
    EXPECT_EQ (pathOf (8), "/patches/Delta.xml");
}

// The question stays open while the source row is deleted, and answering still assigns Bravo. The
// assignment therefore does not depend on the source component surviving until the answer.
TEST_F (ProgramChangeSlots, AnAnswerAfterTheSourceRowWentAssignsWhatTheDropCarried)
{
    occupy (3, "Delta");
    drop ("ProgramChange", &patchRowOf ("Bravo"), 3);
    ASSERT_NE (question(), nullptr);

    // The library panel rebuilds the rows while the question is open.
    juce::Component::SafePointer<juce::Component> source (&patchRowOf ("Bravo"));
    // Clearing the list tree and handling the update makes the patch panel rebuild its rows, which
    // deletes the old row component.
    patches.listTree.removeAllChildren (nullptr);
    patches.handleAsyncUpdate();
    pumpFor (20);
    ASSERT_EQ (source.getComponent(), nullptr);

    answer (0);
    EXPECT_EQ (assigned (3), "Bravo");
    EXPECT_EQ (pathOf (3), patchPath ("Bravo"));
}

// Interest depends on the description alone, even with a null source. A drop, however, also needs
// a source of the kind that matches its description, and for a multi drop a non-empty pick.
TEST_F (ProgramChangeSlots, DropsOfAnotherKindOrWithoutTheirSourceDoNothing)
{
    auto* target = slotRow (0);
    ASSERT_NE (target, nullptr);
    for (const auto* description : { "ProgramChange", "ProgramChangeMulti", "Reorder" })
        EXPECT_TRUE (target->isInterestedInDragSource (Details (description, nullptr, {}))) << description;
    EXPECT_FALSE (target->isInterestedInDragSource (Details ("Files", nullptr, {})));

    drop ("Files", &patchRowOf ("Alpha"), 0);
    drop ("ProgramChange", nullptr, 1);
    drop ("ProgramChange", slotRow (5), 2);      // a slot is no patch row
    drop ("Reorder", &patchRowOf ("Alpha"), 3);  // a patch row is no slot
    drop ("ProgramChangeMulti", &patchRowOf ("Alpha"), 4);  // nothing picked
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ (assigned (row), "Empty") << row;
    EXPECT_EQ (question(), nullptr);
}

TEST_F (ProgramChangeSlots, TheRowMenuClearsItsSlotAndScalesWithTheBrowser)
{
    occupy (2, "Charlie");
    auto* row = slotRow (2);
    ASSERT_NE (row, nullptr);

    // Opening the row's menu highlights the row. At scale 1 with the default font multiplier, the
    // menu items are 50 px high.
    clickRow (slots, 2, {}, true);
    ASSERT_TRUE (pumpUntil ([row] { return row->popup.getOpenMenuWindow() != nullptr; }, 1000));
    EXPECT_TRUE (row->highlighted);
    EXPECT_FLOAT_EQ (row->popup.itemHeight, 50.0f);

    auto* clear = clearEntry (row->popup);
    ASSERT_NE (clear, nullptr);
    // Clear is triggered only after the menu has closed and the highlight has gone. It empties the
    // slot but keeps the slot's node type and the count of 128 slots.
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (pumpUntil ([row] { return row->popup.getOpenMenuWindow() == nullptr; }, 1000));
    pumpFor (20);
    EXPECT_FALSE (row->highlighted);
    clear->action();
    EXPECT_EQ (assigned (2), "Empty");
    EXPECT_EQ (slotTree().getChild (2).getType().toString(), "Slot3");
    EXPECT_EQ (slotTree().getNumChildren(), 128);

    // The browser at 1.5 times its size with the fonts at 1.2.
    const auto multiplier = ZUZ_StyleSheet::fontSizeMultiplier;
    ZUZ_StyleSheet::fontSizeMultiplier = 1.2f;
    slots.shellTransform = juce::AffineTransform::scale (1.5f);
    // Another click on the row recomputes the item height from the current transform and
    // multiplier: 50 × 1.5 × 1.2 = 90.
    clickRow (slots, 2, {}, false);
    EXPECT_NEAR (row->popup.itemHeight, 90.0f, 1.0e-3f);
    EXPECT_EQ (row->popup.getShowOptions (row).getStandardItemHeight(), 90);
    ZUZ_StyleSheet::fontSizeMultiplier = multiplier;
}

TEST_F (ProgramChangeSlots, RealDragsFillAndMoveSlots)
{
    // The point at the horizontal middle of a slot row, at the vertical centre of that row, in the
    // list's coordinates.
    const auto rowPoint = [this] (int row) { return juce::Point<int> { slots.getWidth() / 2, slots.getRowPosition (row, true).getCentreY() }; };

    // These drags use real mouse events through the window's drag container, so each drop carries
    // the description that the drag source chose.
    clickRow (patches, rowOf ("Alpha"));
    pressAndMove (patchRowOf ("Alpha"));
    ASSERT_TRUE (window.isDragAndDropActive());
    dropOn (slots, rowPoint (2));
    EXPECT_EQ (assigned (2), "Alpha");
    EXPECT_EQ (pathOf (2), patchPath ("Alpha"));

    // Two patches are picked here, so the drag carries "ProgramChangeMulti" and fills slots 5 and
    // 6 in natural order.
    clickRow (patches, rowOf ("Bravo"));
    clickRow (patches, rowOf ("Delta"), command);
    pressAndMove (patchRowOf ("Delta"));
    EXPECT_EQ (window.getCurrentDragDescription().toString(), "ProgramChangeMulti");
    dropOn (slots, rowPoint (5));
    EXPECT_EQ ((Names { assigned (5), assigned (6) }), (Names { "Bravo", "Delta" }));

    pressAndMove (*slotRow (2));
    EXPECT_EQ (window.getCurrentDragDescription().toString(), "Reorder");
    dropOn (slots, rowPoint (9));
    EXPECT_EQ (assigned (9), "Alpha");
    EXPECT_EQ (assigned (2), "Empty");

    // A free slot cannot be dragged.
    pressAndMove (*slotRow (3));
    EXPECT_FALSE (window.isDragAndDropActive());
    releaseMouse (*slotRow (3));
    EXPECT_EQ (loads, 0);
}

TEST_F (ProgramChangeSlots, Snapshot)
{
    occupy (0, "Alpha");
    occupy (1, "Bravo");
    occupy (4, "A patch with a name too long for its slot row");
    // Entering row 3 with a patch drag highlights that row. Row 3 is odd, so its tint is the dark
    // background overlaid with the accent colour at alpha 0x40.
    slotRow (3)->itemDragEnter (Details ("ProgramChange", &patchRowOf ("Alpha"), {}));
    pumpFor (30);
    slots.repaint();

    auto image = ulka::test::renderWhole (slots);
    auto& sheet = lf->getStyleSheet();
    const auto y = [this] (int row) { return slots.getRowPosition (row, true).getCentreY(); };
    const auto x = slots.getWidth() / 2;
    const auto tinted = sheet.getDarkBackgroundColour().overlaidWith (sheet.getMainAccentColour().withAlpha ((juce::uint8) 0x40));
    // Allows ±2 per colour channel, to absorb rounding when colours are blended.
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
               && std::abs (a.getBlue() - b.getBlue()) <= 2;
    };
    EXPECT_TRUE (near (image.getPixelAt (x, y (3)), tinted)) << image.getPixelAt (x, y (3)).toDisplayString (true);
    EXPECT_TRUE (near (image.getPixelAt (x, y (5)), sheet.getDarkBackgroundColour()));
    EXPECT_TRUE (ulka::test::writeSnapshot (image, "program_change_slots.png"));

    // The long name ends before "Slot5": nothing of it lands in the label's
    // columns or the 4 px before them.
    const int width = slots.getWidth(), height = slots.getRowHeight();
    // Paints slot row 4 alone into a fresh transparent image, with the same size as a row in the
    // list.
    const auto paintSlot = [&]
    {
        juce::Image row (juce::Image::ARGB, width, height, true);
        juce::Graphics g (row);
        slots.paintListBoxItem (4, g, width, height, false);
        return row;
    };
    const auto withName = paintSlot();
    // Painting row 4 again with its name emptied gives an image where only the label differs from
    // the background.
    occupy (4, "");
    const auto labelOnly = paintSlot();
    // Because px rises and a column is accepted only when px < labelStart, this finds the leftmost
    // non-background column in the right half. Row 4 is even, so its background is the plain one.
    int labelStart = width;
    for (int px = 0; px < width; ++px)
        for (int py = 0; py < height; ++py)
            if (px < labelStart && px > width / 2 && ! near (labelOnly.getPixelAt (px, py), sheet.getBackgroundColour()))
                labelStart = px;
    ASSERT_LT (labelStart, width);
    // Each pixel that changed when the name was added counts as differing if it lies at labelStart
    // − 4 or to its right, and as name ink otherwise.
    int differing = 0, nameInk = 0;
    for (int px = 0; px < width; ++px)
        for (int py = 0; py < height; ++py)
            if (withName.getPixelAt (px, py) != labelOnly.getPixelAt (px, py))
                (px >= labelStart - 4 ? differing : nameInk)++;
    EXPECT_EQ (differing, 0);
    EXPECT_GT (nameInk, 0);

    // Leaving the row with the drag removes its highlight again.
    slotRow (3)->itemDragExit (Details ("ProgramChange", &patchRowOf ("Alpha"), {}));
    pumpFor (30);
    EXPECT_FALSE (slotRow (3)->highlighted);
}
