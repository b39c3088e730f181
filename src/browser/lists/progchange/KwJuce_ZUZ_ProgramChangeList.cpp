/*
 * Backs the program-change column by being its own ListBoxModel: each slot's name and label are
 * painted straight from the slots tree, and each row gets a ProgramChangeListRowComponent overlay
 * that receives drops. A drop first passes through takeDrop, which copies what the source carries
 * into lastCapture, and then to a check of the slots it would fill. If an occupied slot would be
 * overwritten and the setting still asks, an alert keeps its own copy of the capture and runs the
 * matching step only on a non-cancel answer; otherwise the step runs at once. Every change to the
 * tree ends in triggerAsyncUpdate, which resets the row height and refreshes the rows.
 */
#include "browser/lists/progchange/KwJuce_ZUZ_ProgramChangeList.h"

#include "browser/alerts/KwJuce_ZUZ_AlertManager.h"
#include "browser/lists/KwJuce_ZUZ_PatchList.h"
#include "browser/lists/PatchListboxRowComponent.h"
#include "browser/lists/progchange/ProgramChangeListRowComponent.h"
#include "browser/lookandfeel/KwJuce_ZUZ_LookAndFeel.h"
#include "browser/lookandfeel/ZUZ_StyleSheet.h"
#include "patchstore/BrowserIdentifiers.h"
#include "patchstore/KwJuce_UniversalPatchManager.h"

namespace BI = BrowserIdentifiers;

namespace
{
// The text a free slot holds as its assigned patch; painting, clearing and the overwrite checks
// all compare against it.
const juce::String emptySlot { "Empty" };
const juce::Identifier stateID { "state" };
// Answers the alert passes back: cancel drops the pending step, while hide also turns the question
// off before the step runs.
constexpr int cancelAnswer = 2;
constexpr int hideAnswer = 1;
}

KwJuce_ZUZ_ProgramChangeList::KwJuce_ZUZ_ProgramChangeList (juce::ValueTree& slotsToEdit, KwJuce_ZUZ_AlertManager& alertManager,
                                                            KwJuce_UniversalPatchManager& manager)
    : juce::ListBox ({}, nullptr),
      slots (slotsToEdit),
      alerts (alertManager),
      patchManager (manager)
{
    // The list models itself; the refresh runs directly here, not through the async message, so
    // the row height is set before the first paint.
    setModel (this);
    setMultipleSelectionEnabled (false);
    handleAsyncUpdate();
}

KwJuce_ZUZ_ProgramChangeList::~KwJuce_ZUZ_ProgramChangeList()
{
    // A refresh still queued must not run on a list being destroyed, and clearing the model stops
    // the ListBox base, destroyed after this part, from calling back into it.
    cancelPendingUpdate();
    setModel (nullptr);
}

//==============================================================================
int KwJuce_ZUZ_ProgramChangeList::getNumRows()
{
    // The count is the patch manager's constant, not the tree's size; any row past the tree's
    // children paints nothing and gets no overlay.
    return KwJuce_UniversalPatchManager::numProgramChangeSlots;
}

void KwJuce_ZUZ_ProgramChangeList::resized()
{
    juce::ListBox::resized();

    // The scroll bar is 3% of the width, recomputed on each resize: a 300-pixel list gets a
    // 9-pixel bar.
    if (auto* rows = getViewport())
        rows->setScrollBarThickness ((int) (getWidth() * 0.03));
}

void KwJuce_ZUZ_ProgramChangeList::handleAsyncUpdate()
{
    // Same row height as the tag lists, 35 pixels at multiplier 1.0 and never under 1; a vertical
    // scroll step is one row.
    const auto height = juce::jmax (1, (int) (35.0f * ZUZ_StyleSheet::fontSizeMultiplier));
    setRowHeight (height);

    if (auto* rows = getViewport())
        rows->setSingleStepSizes (20, height);

    updateContent();
    updateContent();
    repaint();
}

void KwJuce_ZUZ_ProgramChangeList::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    auto* lf = dynamic_cast<KwJuce_ZUZ_LookAndFeel*> (&getLookAndFeel());
    const auto slot = slots.getChild (row);

    if (lf == nullptr || ! slot.isValid())
        return;

    auto& sheet = lf->getStyleSheet();
    const auto name = slot[BI::assignedPatchID].toString();
    const auto label = slot.getType().toString();

    // Even and odd rows alternate between the two background shades; a selected row is brightened
    // on top of its shade.
    auto background = row % 2 == 0 ? sheet.getBackgroundColour() : sheet.getDarkBackgroundColour();

    if (rowIsSelected)
        background = background.brighter (0.75f);

    g.setColour (background);
    g.fillRect (-1, -1, width + 2, height + 2);

    const auto textColour = lf->findColour (juce::ListBox::textColourId);
    auto nameColour = textColour;

    // A free slot's "Empty" text is dimmed, and dimmed a second time on a selected row.
    if (name == emptySlot)
    {
        nameColour = nameColour.darker (0.4f);

        if (rowIsSelected)
            nameColour = nameColour.darker (0.4f);
    }

    const auto indent = lf->rowTextIndentProportion;
    const auto w = (float) width;
    const auto font = sheet.getCustomFont();
    const auto x = (int) (indent * w);
    // Worked example, say indent 0.05 and width 400: x is 20 and labelWidth 360; a label 60 wide
    // gives labelStart 20 + 360 − 60 − 40 = 280, so the name gets 260 pixels, capped at 0.95 × 400
    // = 380 and floored at 0.
    const auto labelWidth = (int) ((1.0f - 2.0f * indent) * w);
    // A long name ends in an ellipsis before the slot's label instead of
    // running under it.
    const auto labelStart = x + labelWidth - font.getStringWidth (label) - (int) (2.0f * indent * w);
    const auto nameWidth = juce::jmax (0, juce::jmin ((int) ((1.0f - indent) * w), labelStart - x));

    g.setFont (font);
    g.setColour (nameColour);
    g.drawText (name, x, 0, nameWidth, height, juce::Justification::left, true);
    g.setColour (textColour);
    g.drawText (label, x, 0, labelWidth, height, juce::Justification::right, true);
}

juce::Component* KwJuce_ZUZ_ProgramChangeList::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    // Rows past the tree's children get no overlay; the component handed in belongs to this call,
    // so an unused one is deleted.
    if (! slots.getChild (row).isValid())
    {
        delete existing;
        return nullptr;
    }

    // A reused overlay only receives its new row and the current menu item height; a new one picks
    // up its menu height on its first mouse press.
    if (auto* rowComponent = dynamic_cast<ProgramChangeListRowComponent*> (existing))
    {
        rowComponent->row = row;
        rowComponent->popup.itemHeight = getMenuItemHeight();
        return rowComponent;
    }

    delete existing;
    auto* rowComponent = new ProgramChangeListRowComponent (*this);
    rowComponent->row = row;
    return rowComponent;
}

float KwJuce_ZUZ_ProgramChangeList::getMenuItemHeight() const
{
    // This is the y of the point (50, 50) under the transform: with the identity transform mat10
    // is 0, mat11 is 1 and mat12 is 0, giving 50 before the multiplier.
    return (50.0f * shellTransform.mat10 + 50.0f * shellTransform.mat11 + shellTransform.mat12)
           * ZUZ_StyleSheet::fontSizeMultiplier;
}

//==============================================================================
void KwJuce_ZUZ_ProgramChangeList::clearRow (int i)
{
    // An index outside the tree changes nothing.
    if (i < 0 || i >= slots.getNumChildren())
        return;

    // The slot is replaced by a new child named "Slot" plus its one-based index (row 0 becomes
    // "Slot1"), holding "Empty" and an empty path, so testForRowOverwritten sees it as free.
    slots.removeChild (i, nullptr);
    slots.addChild (juce::ValueTree ("Slot" + juce::String (i + 1),
                                     { { BI::assignedPatchID, emptySlot }, { BI::pathID, juce::String() } }),
                    i, nullptr);
    triggerAsyncUpdate();
}

bool KwJuce_ZUZ_ProgramChangeList::testForRowOverwritten (int i) const
{
    const auto slot = slots.getChild (i);
    // A slot counts as occupied when it exists and names anything other than "Empty"; a missing
    // row counts as free.
    return slot.isValid() && slot[BI::assignedPatchID].toString() != emptySlot;
}

bool KwJuce_ZUZ_ProgramChangeList::asksBeforeOverwriting() const
{
    // Asks by default while the setting tree has no "state" property.
    return (bool) patchManager.progChangeOverwriteState.getProperty (stateID, true);
}

void KwJuce_ZUZ_ProgramChangeList::setSlot (int row, const juce::String& name, const juce::String& path)
{
    auto slot = slots.getChild (row);

    // A missing row is ignored; this does not refresh, its callers queue that.
    if (! slot.isValid())
        return;

    slot.setProperty (BI::assignedPatchID, name, nullptr);
    slot.setProperty (BI::pathID, path, nullptr);
}

//==============================================================================
KwJuce_ZUZ_ProgramChangeList::CapturedDrop KwJuce_ZUZ_ProgramChangeList::capture (
    const juce::DragAndDropTarget::SourceDetails& details)
{
    CapturedDrop drop;
    // Everything needed is copied out of the source now: a single patch row gives its node's type
    // as the name plus its path, a multi drag gives every picked patch in
    // getSortedMultiDragChildren order, and a slot row being reordered gives only its index. Any
    // other mix leaves the capture empty, which the drop methods ignore.
    drop.description = details.description.toString();

    if (auto* patchRow = dynamic_cast<PatchListboxRowComponent*> (details.sourceComponent.get()))
    {
        // Held by SafePointer so assignMultipleStep clears the picked marks only if the patch list
        // still exists when the step runs.
        drop.patchList = &patchRow->list;

        if (drop.description == "ProgramChange" && patchRow->node.isValid())
            drop.patches.push_back ({ patchRow->node.getType().toString(), patchRow->node[BI::pathID].toString() });
        else if (drop.description == "ProgramChangeMulti")
            for (const auto& picked : patchRow->list.getSortedMultiDragChildren())
                drop.patches.push_back ({ picked.getType().toString(), picked[BI::pathID].toString() });
    }
    else if (auto* slotRow = dynamic_cast<ProgramChangeListRowComponent*> (details.sourceComponent.get()))
    {
        if (drop.description == "Reorder")
            drop.sourceSlot = slotRow->row;
    }

    return drop;
}

void KwJuce_ZUZ_ProgramChangeList::takeDrop (const juce::DragAndDropTarget::SourceDetails& details, int row)
{
    dropRow = row;
    lastDrop = details;
    // The steps act on lastCapture; the alert closure copies it, so a later drop replacing it does
    // not change a pending question.
    lastCapture = capture (details);
}

void KwJuce_ZUZ_ProgramChangeList::ask (const juce::String& message, const juce::String& yes, const juce::String& yesAndHide,
                                        void (KwJuce_ZUZ_ProgramChangeList::*step) (const CapturedDrop&, int))
{
    // The alert may be answered after the list is deleted; the SafePointer turns that answer into
    // a no-op.
    juce::Component::SafePointer<KwJuce_ZUZ_ProgramChangeList> self (this);

    // The closure holds its own copy of the capture and row, so the step acts on this drop even if
    // another drop arrives before the answer.
    alerts.createAndShowAlert ([self, step, drop = lastCapture, row = dropRow] (int answer)
    {
        if (self == nullptr || answer == cancelAnswer)
            return;

        // "Hide" stores false in the setting, so asksBeforeOverwriting stops asking, and the step
        // still runs.
        if (answer == hideAnswer)
            self->patchManager.progChangeOverwriteState.setProperty (stateID, false, nullptr);

        ((*self).*step) (drop, row);
    },
    "WARNING", message, yes, yesAndHide, "Cancel", false, false);
}

void KwJuce_ZUZ_ProgramChangeList::assignToSlot (const juce::DragAndDropTarget::SourceDetails& details, int row)
{
    takeDrop (details, row);

    if (lastCapture.patches.empty())
        return;

    // Only the target slot is checked; with no question needed the assignment runs at once.
    if (testForRowOverwritten (row) && asksBeforeOverwriting())
        return ask ("The current drag operation will overwrite pre-existing slots. Do you want to continue?\n"
                    "Press OK & Hide to to not show this message again.",
                    "OK", "OK & Hide", &KwJuce_ZUZ_ProgramChangeList::assignStep);

    assignStep (lastCapture, row);
}

void KwJuce_ZUZ_ProgramChangeList::assignStep (const CapturedDrop& drop, int row)
{
    if (drop.patches.empty())
        return;

    // A single drop uses only the first captured patch.
    setSlot (row, drop.patches.front().name, drop.patches.front().path);
    triggerAsyncUpdate();
}

void KwJuce_ZUZ_ProgramChangeList::assignToMultipleSlots (const juce::DragAndDropTarget::SourceDetails& details, int row)
{
    takeDrop (details, row);

    if (lastCapture.patches.empty())
        return;

    auto overwrites = false;

    // Every slot the group would land on is checked, each later patch one row further down; rows
    // past the tree's end count as free.
    for (int k = 0; k < (int) lastCapture.patches.size(); ++k)
        overwrites = overwrites || testForRowOverwritten (row + k);

    if (overwrites && asksBeforeOverwriting())
        return ask ("The current drag operation will overwrite pre-existing slots. Do you want to continue?\n"
                    "Press Overwrite and Hide to to not show this message again.",
                    "Overwrite", "Overwrite and Hide", &KwJuce_ZUZ_ProgramChangeList::assignMultipleStep);

    assignMultipleStep (lastCapture, row);
}

void KwJuce_ZUZ_ProgramChangeList::assignMultipleStep (const CapturedDrop& drop, int row)
{
    // Patches that run past the last slot find none and are left out.
    for (int k = 0; k < (int) drop.patches.size() && row + k < slots.getNumChildren(); ++k)
        setSlot (row + k, drop.patches[(size_t) k].name, drop.patches[(size_t) k].path);

    // Once the group is placed, the source list's picked marks are cleared, provided that list
    // still exists.
    if (drop.patchList != nullptr)
        drop.patchList->setAllMultiDragFalse();

    triggerAsyncUpdate();
}

void KwJuce_ZUZ_ProgramChangeList::reorderSlots (const juce::DragAndDropTarget::SourceDetails& details, int row)
{
    takeDrop (details, row);

    // Only a "Reorder" drag from a slot row sets sourceSlot, so anything else stops here.
    if (lastCapture.sourceSlot < 0)
        return;

    if (testForRowOverwritten (row) && asksBeforeOverwriting())
        return ask ("The current drag operation will overwrite pre-existing slots. Do you want to continue?\n"
                    "Press Overwrite and Hide to to not show this message again when this plugin is reopened.",
                    "Overwrite", "Overwrite and Hide", &KwJuce_ZUZ_ProgramChangeList::moveStep);

    moveStep (lastCapture, row);
}

void KwJuce_ZUZ_ProgramChangeList::moveStep (const CapturedDrop& drop, int row)
{
    const auto source = slots.getChild (drop.sourceSlot);
    auto target = slots.getChild (row);

    // Dropping a slot on itself must do nothing, since copying and then clearing the source would
    // empty the slot just filled; missing rows are ignored as well.
    if (drop.sourceSlot == row || ! source.isValid() || ! target.isValid())
        return;

    // The target takes the source's name and path, then the source is freed; clearRow queues the
    // refresh.
    target.copyPropertiesFrom (source, nullptr);
    clearRow (drop.sourceSlot);
}
