#include "browser/lists/ListboxSorter.h"

#include "patchstore/BrowserIdentifiers.h"

namespace ListboxSorter
{
namespace
{
bool isAll (const juce::ValueTree& row) { return row.getType() == BrowserIdentifiers::noFilterID; }

// Strings compare as text with each other, everything else as numbers.
bool isComparable (const juce::var& v)
{
    return v.isInt() || v.isInt64() || v.isDouble() || v.isBool() || v.isString();
}

// "ALL" goes on top whatever else a sorter says; 0 when neither row is "ALL".
int allFirst (const juce::ValueTree& first, const juce::ValueTree& second)
{
    if (isAll (first))
        return -1;

    return isAll (second) ? 1 : 0;
}

// Rows that carry the property come first, ascending by it; the others follow
// by name. Equal positions never tie (each goes after the other), so their
// order is not defined.
int byPositionThenName (const juce::ValueTree& first, const juce::ValueTree& second, const juce::Identifier& property)
{
    const auto firstHas = first.hasProperty (property);
    const auto secondHas = second.hasProperty (property);

    if (firstHas && secondHas)
    {
        const auto& a = first[property];
        const auto& b = second[property];

        if (isComparable (a) && isComparable (b))
            return a < b ? -1 : 1;

        return 1;
    }

    if (firstHas)
        return -1;

    if (secondHas)
        return 1;

    return compareNames (first, second);
}
}

int compareNames (const juce::ValueTree& first, const juce::ValueTree& second)
{
    return first.getType().toString().toLowerCase().compareNatural (second.getType().toString().toLowerCase());
}

int AtoZ::compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const
{
    if (const auto top = allFirst (first, second))
        return top;

    return compareNames (first, second);
}

int ZtoA::compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const
{
    if (const auto top = allFirst (first, second))
        return top;

    return compareNames (second, first);
}

int Collection::compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const
{
    if (const auto top = allFirst (first, second))
        return top;

    return byPositionThenName (first, second, BrowserIdentifiers::colOrderID);
}

int Alpha::compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const
{
    return byPositionThenName (first, second, BrowserIdentifiers::alphaID);
}

int Fav::compareElements (const juce::ValueTree& first, const juce::ValueTree& second) const
{
    // A missing property reads as false; "1" and "0" as read from a file read
    // as their numbers.
    const auto firstIsFavourite = (bool) first[BrowserIdentifiers::favID];
    const auto secondIsFavourite = (bool) second[BrowserIdentifiers::favID];

    if (firstIsFavourite == secondIsFavourite)
        return compareNames (first, second);

    // Decided by the flags, not by comparing the raw values: a missing value
    // cannot be compared with a favourite's "1", and treating the pair as a
    // tie would make the order depend on which rows the sort happens to meet.
    return firstIsFavourite ? -1 : 1;
}
}
