#include "browser/lists/ListboxSorter.h"

#include "patchstore/BrowserIdentifiers.h"

#include <algorithm>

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

int compareLoweredNames (const juce::String& first, const juce::String& second)
{
    return first.compareNatural (second);
}

juce::String loweredName (const juce::ValueTree& row)
{
    return row.getType().toString().toLowerCase();
}

// Of two positions, -1 when the first goes first, else 1: equal positions
// never tie (each goes after the other), so their order is not defined.
int comparePositions (const juce::var& a, const juce::var& b)
{
    if (isComparable (a) && isComparable (b))
        return a < b ? -1 : 1;

    return 1;
}

// Rows that carry the property come first, ascending by it; the others follow
// by name.
int byPositionThenName (const juce::ValueTree& first, const juce::ValueTree& second, const juce::Identifier& property)
{
    const auto firstHas = first.hasProperty (property);
    const auto secondHas = second.hasProperty (property);

    if (firstHas && secondHas)
        return comparePositions (first[property], second[property]);

    if (firstHas)
        return -1;

    if (secondHas)
        return 1;

    return compareNames (first, second);
}

// A row's sort fields, read once.
struct Keyed
{
    explicit Keyed (const juce::ValueTree& r, Order order)
        : row (r),
          name (loweredName (r)),
          all (isAll (r)),
          favourite (order == Order::Fav && (bool) r[BrowserIdentifiers::favID]),
          hasAlpha (order == Order::Alpha && r.hasProperty (BrowserIdentifiers::alphaID)),
          alpha (hasAlpha ? r[BrowserIdentifiers::alphaID] : juce::var())
    {
    }

    juce::ValueTree row;
    juce::String name;
    bool all, favourite, hasAlpha;
    juce::var alpha;
};

// The comparators' rules over keyed rows; negative when first goes first.
int compareKeyed (const Keyed& first, const Keyed& second, Order order)
{
    switch (order)
    {
        case Order::AtoZ:
        case Order::ZtoA:
            // Strict, as std::sort needs: "ALL" against itself is no order.
            if (first.all != second.all)
                return first.all ? -1 : 1;

            return order == Order::AtoZ ? compareLoweredNames (first.name, second.name)
                                        : compareLoweredNames (second.name, first.name);

        case Order::Fav:
            if (first.favourite != second.favourite)
                return first.favourite ? -1 : 1;

            return compareLoweredNames (first.name, second.name);

        case Order::Alpha:
            if (first.hasAlpha != second.hasAlpha)
                return first.hasAlpha ? -1 : 1;

            // The comparator leaves equal positions (and values that are no
            // position) in no defined order; here they go by name, so that
            // the order stays strict.
            if (first.hasAlpha)
            {
                const auto firstComparable = isComparable (first.alpha);

                if (firstComparable != isComparable (second.alpha))
                    return firstComparable ? -1 : 1;

                if (firstComparable && first.alpha != second.alpha)
                    return first.alpha < second.alpha ? -1 : 1;
            }

            return compareLoweredNames (first.name, second.name);
    }

    return 0;
}
}

int compareNames (const juce::ValueTree& first, const juce::ValueTree& second)
{
    return compareLoweredNames (loweredName (first), loweredName (second));
}

void sortRows (std::vector<juce::ValueTree>& rows, Order order)
{
    std::vector<Keyed> keyed;
    keyed.reserve (rows.size());

    for (const auto& row : rows)
        keyed.emplace_back (row, order);

    std::sort (keyed.begin(), keyed.end(), [order] (const Keyed& a, const Keyed& b) { return compareKeyed (a, b, order) < 0; });

    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = std::move (keyed[i].row);
}

void sortChildren (juce::ValueTree& tree, Order order)
{
    std::vector<juce::ValueTree> rows (tree.begin(), tree.end());
    sortRows (rows, order);
    int unmoved = 0;

    while (unmoved < (int) rows.size() && tree.getChild (unmoved) == rows[(size_t) unmoved])
        ++unmoved;

    // Moving rows one at a time would cost a search and a shift per row;
    // re-adding the rest keeps the same row objects.
    while (tree.getNumChildren() > unmoved)
        tree.removeChild (tree.getNumChildren() - 1, nullptr);

    for (size_t i = (size_t) unmoved; i < rows.size(); ++i)
        tree.appendChild (rows[i], nullptr);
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
