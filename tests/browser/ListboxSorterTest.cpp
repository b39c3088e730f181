#include "browser/lists/ListboxSorter.h"
#include "patchstore/BrowserIdentifiers.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

using namespace BrowserIdentifiers;

namespace
{
using Names = std::vector<juce::String>;

// A row named by its type, with optional properties.
struct Row
{
    juce::String name;
    juce::NamedValueSet properties {};
};

juce::ValueTree listOf (const std::vector<Row>& rows)
{
    juce::ValueTree list ("Col_VT");

    for (const auto& r : rows)
    {
        juce::ValueTree child { juce::Identifier (r.name) };
        for (const auto& p : r.properties)
            child.setProperty (p.name, p.value, nullptr);
        list.appendChild (child, nullptr);
    }

    return list;
}

template <typename Sorter>
Names sortedNames (const std::vector<Row>& rows)
{
    auto list = listOf (rows);
    Sorter sorter;
    list.sort (sorter, nullptr, false);

    Names names;
    for (const auto& child : list)
        names.push_back (child.getType().toString());
    return names;
}

juce::ValueTree row (const char* name) { return juce::ValueTree { juce::Identifier (name) }; }
}

TEST (ListboxSorter, SortsListsAsTheBrowserShowsThem)
{
    const juce::NamedValueSet init0 { { colOrderID, 0 } };

    EXPECT_EQ (sortedNames<ListboxSorter::AtoZ> ({ { "b2" }, { "A10" }, { "ALL" }, { "a9" } }),
               (Names { "ALL", "a9", "A10", "b2" }));
    EXPECT_EQ (sortedNames<ListboxSorter::ZtoA> ({ { "apple" }, { "ALL" }, { "Banana" } }),
               (Names { "ALL", "Banana", "apple" }));
    // "Init" is the factory collection order; the rest follow by name.
    EXPECT_EQ (sortedNames<ListboxSorter::Collection> ({ { "Zeta" }, { "Init", init0 }, { "alpha" }, { "ALL" }, { "Beta 2" }, { "beta 10" } }),
               (Names { "ALL", "Init", "alpha", "Beta 2", "beta 10", "Zeta" }));
    EXPECT_EQ (sortedNames<ListboxSorter::Collection> ({ { "Second", { { colOrderID, 1 } } }, { "Plain" }, { "First", { { colOrderID, 0 } } }, { "ALL" } }),
               (Names { "ALL", "First", "Second", "Plain" }));
    EXPECT_EQ (sortedNames<ListboxSorter::Alpha> ({ { "Cat" }, { "Bee", { { alphaID, 2 } } }, { "Able" }, { "Zed", { { alphaID, 1 } } } }),
               (Names { "Zed", "Bee", "Able", "Cat" }));
    // Favourites as read from a file ("1"), after an edit (int 1), a
    // non-favourite "0" and one without the property at all.
    EXPECT_EQ (sortedNames<ListboxSorter::Fav> ({ { "Cat", { { favID, "0" } } }, { "Zed", { { favID, "1" } } }, { "Bee" }, { "Able", { { favID, 1 } } } }),
               (Names { "Able", "Zed", "Bee", "Cat" }));
}

TEST (ListboxSorter, ComparesSingleRowsByTheirRules)
{
    const ListboxSorter::AtoZ atoZ;
    const ListboxSorter::ZtoA ztoA;
    const ListboxSorter::Collection collection;
    const ListboxSorter::Fav fav;

    // Case does not separate names; digits compare by value.
    EXPECT_EQ (atoZ.compareElements (row ("Bass"), row ("bass")), 0);
    EXPECT_LT (atoZ.compareElements (row ("a9"), row ("A10")), 0);
    EXPECT_GT (atoZ.compareElements (row ("A10"), row ("a9")), 0);

    // "ALL" stays on top of every tag list, whichever side it is on.
    for (const auto* other : { "0", "aaa", "Init" })
    {
        SCOPED_TRACE (other);
        EXPECT_LT (atoZ.compareElements (row ("ALL"), row (other)), 0);
        EXPECT_GT (atoZ.compareElements (row (other), row ("ALL")), 0);
        EXPECT_LT (ztoA.compareElements (row ("ALL"), row (other)), 0);
        EXPECT_GT (ztoA.compareElements (row (other), row ("ALL")), 0);
        EXPECT_LT (collection.compareElements (row ("ALL"), row (other)), 0);
        EXPECT_GT (collection.compareElements (row (other), row ("ALL")), 0);
    }

    // A favourite goes first from either side, whatever form the flag has.
    const auto withFav = [] (const char* name, juce::var value) { return row (name).setProperty (favID, value, nullptr); };
    for (const auto& value : { juce::var ("1"), juce::var (1), juce::var (true) })
    {
        SCOPED_TRACE (value.toString());
        EXPECT_LT (fav.compareElements (withFav ("Zed", value), row ("Able")), 0);
        EXPECT_GT (fav.compareElements (row ("Able"), withFav ("Zed", value)), 0);
        EXPECT_LT (fav.compareElements (withFav ("Zed", value), withFav ("Able", "0")), 0);
    }
}

// The bulk sort must give the comparators' order. A generated table of
// names unequal even without case (so that no two rows tie), numbers inside
// names, favourites in every form the flag takes, distinct alpha positions
// and an "ALL" row.
TEST (ListboxSorter, BulkSortOrdersRowsAsTheComparators)
{
    juce::Random random (77);
    const char* words[] { "pad", "Pad", "bass", "BASS", "lead", "Lead 2", "lead 10", "Ärger", "zed", "a9", "A10", "b 01" };
    const juce::var favourites[] { "1", "0", 1, true, false, {} };

    juce::ValueTree table ("Patch_VT");
    juce::StringArray lowered;
    table.appendChild (row ("ALL"), nullptr);

    for (int i = 0; table.getNumChildren() < 400; ++i)
    {
        const auto name = juce::String (words[random.nextInt ((int) std::size (words))]) + " " + juce::String (random.nextInt (300));

        if (lowered.contains (name.toLowerCase()))
            continue;

        lowered.add (name.toLowerCase());
        auto child = row (name.toRawUTF8());
        const auto& fav = favourites[random.nextInt ((int) std::size (favourites))];

        if (! fav.isVoid())
            child.setProperty (favID, fav, nullptr);

        if (random.nextInt (5) == 0)
            child.setProperty (alphaID, 1000 - i, nullptr);

        table.appendChild (child, nullptr);
    }

    const auto namesOf = [] (const auto& rows)
    {
        Names names;
        for (const auto& r : rows)
            names.push_back (r.getType().toString());
        return names;
    };

    const auto byComparator = [&] (auto sorter)
    {
        auto copy = table.createCopy();
        copy.sort (sorter, nullptr, false);
        return namesOf (copy);
    };

    const std::pair<ListboxSorter::Order, Names> cases[] {
        { ListboxSorter::Order::AtoZ, byComparator (ListboxSorter::AtoZ()) },
        { ListboxSorter::Order::ZtoA, byComparator (ListboxSorter::ZtoA()) },
        { ListboxSorter::Order::Fav, byComparator (ListboxSorter::Fav()) },
        { ListboxSorter::Order::Alpha, byComparator (ListboxSorter::Alpha()) },
    };

    for (const auto& [order, expected] : cases)
    {
        SCOPED_TRACE ((int) order);
        std::vector<juce::ValueTree> rows (table.begin(), table.end());
        ListboxSorter::sortRows (rows, order);
        EXPECT_EQ (namesOf (rows), expected);

        // In place, the tree keeps its row objects and ends in that order.
        auto tree = table.createCopy();
        const auto someRow = tree.getChild (17);
        ListboxSorter::sortChildren (tree, order);
        EXPECT_EQ (namesOf (tree), expected);
        EXPECT_EQ (tree.getNumChildren(), table.getNumChildren());
        EXPECT_TRUE (tree.getChildWithName (someRow.getType()) == someRow);

        // A sorted tree is left alone.
        ListboxSorter::sortChildren (tree, order);
        EXPECT_EQ (namesOf (tree), expected);
    }
}
