/*
 * Helpers shared by the tag lists: a row's name and its "selected" flag both live on the list
 * tree's child at that index, so a row past the last child gives an empty name and setting its
 * flag changes nothing.
 */
#include "browser/lists/TagListRows.h"

#include "browser/lookandfeel/ZUZ_StyleSheet.h"
#include "patchstore/BrowserIdentifiers.h"

namespace TagListRows
{
juce::String rowName (const juce::ValueTree& listTree, int row)
{
    const auto child = listTree.getChild (row);
    return child.isValid() ? child.getType().toString() : juce::String();
}

void setRowFlag (juce::ValueTree listTree, int row, bool isSelected)
{
    auto child = listTree.getChild (row);

    if (child.isValid())
        child.setProperty (BrowserIdentifiers::selectedID, isSelected, nullptr);
}

int rowHeight()
{
    // With a multiplier of 1.0 this is 35 pixels; jmax keeps it at 1 or more for a very small
    // multiplier.
    return juce::jmax (1, (int) (35.0f * ZUZ_StyleSheet::fontSizeMultiplier));
}

juce::Array<juce::var> selectedRows (const juce::ListBox& list)
{
    juce::Array<juce::var> rows;

    for (int i = 0; i < list.getNumSelectedRows(); ++i)
        rows.add (list.getSelectedRow (i));

    return rows;
}

void fitScrollBar (juce::ListBox& list)
{
    if (auto* rows = list.getViewport())
        rows->setScrollBarThickness ((int) (0.03 * list.getWidth()));
}
} // namespace TagListRows
