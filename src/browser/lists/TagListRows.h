#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What the browser's two kinds of tag list (the filter list and the save
// panel's edit list) share: rows are the children of a list tree, named by
// their type and flagged with "selected", drawn at the browser's row height.
namespace TagListRows
{
juce::String rowName (const juce::ValueTree& listTree, int row);
void setRowFlag (juce::ValueTree listTree, int row, bool isSelected);
int rowHeight();
juce::Array<juce::var> selectedRows (const juce::ListBox& list);
// The scroll bar keeps its share of the list's width.
void fitScrollBar (juce::ListBox& list);
} // namespace TagListRows
