#include "browser/lists/ListboxSorter.h"
#include "patchstore/BrowserIdentifiers.h"

#include <gtest/gtest.h>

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
