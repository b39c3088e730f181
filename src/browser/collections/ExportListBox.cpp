/*
 * Lists the children of the collections tree by their type names and acts as its own list model.
 * The row count is read from the tree on every call, so after the owner rebuilds the tree,
 * triggerAsyncUpdate makes the list re-read it and apply the current row height.
 */
#include "browser/collections/ExportListBox.h"

#include "browser/collections/CollectionPageParts.h"
#include "browser/lookandfeel/KwJuce_ZUZ_LookAndFeel.h"

ExportListBox::ExportListBox (juce::ValueTree* collections)
    : collectionsTree (collections)
{
    setModel (this);
    setMultipleSelectionEnabled (false);
    applyRowHeight();
}

ExportListBox::~ExportListBox()
{
    // Cancelling first means no queued update can run on a half-destroyed list, and the model is
    // detached before the ListBox base goes away.
    cancelPendingUpdate();
    setModel (nullptr);
}

void ExportListBox::mouseDown (const juce::MouseEvent&)
{
    deselectAllRows();
}

int ExportListBox::getNumRows()
{
    // A null or invalid tree gives zero rows, so every row access below is guarded by this count.
    return collectionsTree != nullptr && collectionsTree->isValid() ? collectionsTree->getNumChildren() : 0;
}

void ExportListBox::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // A row index outside the current count is skipped, because the tree may have shrunk since the
    // list last counted its rows.
    if (! juce::isPositiveAndBelow (row, getNumRows()))
        return;

    if (auto* lf = dynamic_cast<KwJuce_ZUZ_LookAndFeel*> (&getLookAndFeel()))
        lf->drawListboxRow (row, g, width, height, collectionsTree->getChild (row).getType().toString(), rowIsSelected);
}

void ExportListBox::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    if (juce::isPositiveAndBelow (row, getNumRows()) && onCollectionClicked != nullptr)
        onCollectionClicked (collectionsTree->getChild (row).getType().toString());
}

void ExportListBox::handleAsyncUpdate()
{
    applyRowHeight();
    updateContent();
    repaint();
}

void ExportListBox::applyRowHeight()
{
    const auto height = CollectionPageParts::rowHeight();
    setRowHeight (height);
    // One scroll step moves exactly one row.
    getViewport()->setSingleStepSizes (20, height);
}
