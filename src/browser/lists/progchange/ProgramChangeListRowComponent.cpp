/*
 * The per-slot overlay inside the program-change list: it reaches its slot through row, which the
 * list resets whenever it reuses the overlay, and hands drops and the "Clear" action back to the
 * list. Highlight changes only set a flag and queue a repaint through the AsyncUpdater, so
 * repainting happens later on the message thread.
 */
#include "browser/lists/progchange/ProgramChangeListRowComponent.h"

#include "browser/lists/PatchListboxRowComponent.h"
#include "browser/lists/progchange/KwJuce_ZUZ_ProgramChangeList.h"
#include "browser/lookandfeel/KwJuce_ZUZ_LookAndFeel.h"
#include "patchstore/BrowserIdentifiers.h"

ProgramChangeListRowComponent::ProgramChangeListRowComponent (KwJuce_ZUZ_ProgramChangeList& owner)
    : list (owner)
{
    // The action reads row when chosen, so it clears whichever slot the overlay shows at that
    // moment.
    popup.addItem (juce::PopupMenu::Item ("Clear").setID (1).setAction ([this] { list.clearRow (row); }));
}

ProgramChangeListRowComponent::~ProgramChangeListRowComponent()
{
    cancelPendingUpdate();
    // The popup closes its own open menu when it goes.
    popup.setLookAndFeel (nullptr);
}

void ProgramChangeListRowComponent::mouseDown (const juce::MouseEvent& event)
{
    // Refreshed on every press so the menu follows any change to the list's transform.
    popup.itemHeight = list.getMenuItemHeight();

    // Only a right-click or a command-click opens the menu; other presses do nothing here.
    if (! (event.mods.isRightButtonDown() || event.mods.isCommandDown()))
        return;

    highlighted = true;
    // The row stays highlighted while the menu is open; the callback clears the highlight when the
    // menu closes, whatever was chosen.
    popup.showPopupMenu ([this] (int)
    {
        highlighted = false;
        triggerAsyncUpdate();
    },
    this);
    triggerAsyncUpdate();
}

void ProgramChangeListRowComponent::mouseDrag (const juce::MouseEvent&)
{
    // A free slot cannot be dragged, and no drag starts while another is already running.
    if (! list.testForRowOverwritten (row))
        return;

    const auto label = list.slots.getChild (row)[BrowserIdentifiers::assignedPatchID].toString();
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);

    if (container != nullptr && ! container->isDragAndDropActive())
        container->startDragging (dragDescription, this, PatchListboxRowComponent::makeDragImage (label, getWidth(), getHeight()),
                                  false);
}

void ProgramChangeListRowComponent::paint (juce::Graphics& g)
{
    if (! highlighted)
        return;

    if (auto* lf = dynamic_cast<KwJuce_ZUZ_LookAndFeel*> (&getLookAndFeel()))
    {
        g.setColour (lf->getStyleSheet().getMainAccentColour().withAlpha ((juce::uint8) 0x40));
        g.fillRect (-1, -1, getWidth() + 2, getHeight() + 2);
    }
}

bool ProgramChangeListRowComponent::isInterestedInDragSource (const SourceDetails& details)
{
    const auto description = details.description.toString();
    return description == "ProgramChange" || description == "ProgramChangeMulti" || description == "Reorder";
}

void ProgramChangeListRowComponent::itemDragEnter (const SourceDetails&)
{
    highlighted = true;
    triggerAsyncUpdate();
}

void ProgramChangeListRowComponent::itemDragExit (const SourceDetails&)
{
    highlighted = false;
    triggerAsyncUpdate();
}

void ProgramChangeListRowComponent::itemDropped (const SourceDetails& details)
{
    list.dropRow = row;
    list.lastDrop = details;
    const auto description = details.description.toString();

    // The description picks the list method; isInterestedInDragSource has already limited drops to
    // these three kinds.
    if (description == "ProgramChange")
        list.assignToSlot (details, row);
    else if (description == "ProgramChangeMulti")
        list.assignToMultipleSlots (details, row);
    else if (description == "Reorder")
        list.reorderSlots (details, row);

    highlighted = false;
    triggerAsyncUpdate();
}

void ProgramChangeListRowComponent::handleAsyncUpdate()
{
    repaint();
}
