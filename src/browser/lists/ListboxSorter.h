#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

// Comparators for juce::ValueTree::sort over the rows of the browser's lists.
// A row's name is its type name. Names compare in natural order without
// regard to case (a9 before A10 before b2); equal names tie.
//
//   AtoZ        "ALL" first, then names ascending
//   ZtoA        "ALL" first, then names descending
//   Collection  "ALL" first, then rows with "colOrder" by it, then the rest by name
//   Alpha       rows with "alpha" by it, then the rest by name
//   Fav         favourites first, each group by name
namespace ListboxSorter
{
// Natural, case-blind order of the two rows' names.
int compareNames (const juce::ValueTree& first, const juce::ValueTree& second);

class AtoZ
{
public:
    int compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const;
};

class ZtoA
{
public:
    int compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const;
};

class Collection
{
public:
    int compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const;
};

class Alpha
{
public:
    int compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const;
};

class Fav
{
public:
    int compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const;
};

// The orders of AtoZ, ZtoA, Fav and Alpha for long lists. The comparators
// lower both names on every comparison; this reads each row's sort fields
// once. Rows the comparators take as equal may come in either order.
enum class Order { AtoZ, ZtoA, Fav, Alpha };
void sortRows (std::vector<juce::ValueTree>& rows, Order order);
// Sorts the children of tree so, re-adding those that move (no undo manager).
void sortChildren (juce::ValueTree& tree, Order order);
}
