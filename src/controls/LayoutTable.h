#pragma once

#include "controls/CentredPlacement.h"

#include <cstddef>
#include <initializer_list>

// A layout written as data: a table of rows, one child each, and one routine
// that places them. A row gives the child's centre as the fractions (x, y)
// of an area (a box for its contents, a control for its captions) and its
// size in whole pixels, which a panel works out once from its own size.
// The centre is worked out in the area's number type and truncated, so a
// layout keeps the precision it was drawn up in.
template <typename Number>
struct LayoutRow
{
    juce::Component* component;
    Number x, y;
    int w, h;
};

template <typename Number>
void placeAll (const LayoutRow<Number>* rows, std::size_t count, juce::Rectangle<Number> area)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto& row = rows[i];
        CentredPlacement::place (*row.component, row.w, row.h, CentredPlacement::px (area.getX() + row.x * area.getWidth()),
                                 CentredPlacement::px (area.getY() + row.y * area.getHeight()));
    }
}

template <typename Number>
void placeAll (std::initializer_list<LayoutRow<Number>> rows, juce::Rectangle<Number> area)
{
    placeAll (rows.begin(), rows.size(), area);
}
