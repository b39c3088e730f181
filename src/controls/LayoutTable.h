#pragma once

#include "controls/CentredPlacement.h"

#include <cstddef>
#include <initializer_list>

// A layout written as data: a table of rows, one child each, and one routine
// that places them. A row gives the child's centre as the fractions (x, y)
// of an area (a box for its contents, a control for its captions) and its
// size in pixels, which the panels work out once from their own width and
// height. The centre is worked out in double precision and truncated.
struct LayoutRow
{
    juce::Component* component;
    double x, y;
    int w, h;
};

inline void placeAll (const LayoutRow* rows, std::size_t count, juce::Rectangle<double> area)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto& row = rows[i];
        CentredPlacement::place (*row.component, row.w, row.h,
                                 static_cast<int> (area.getX() + row.x * area.getWidth()),
                                 static_cast<int> (area.getY() + row.y * area.getHeight()));
    }
}

inline void placeAll (std::initializer_list<LayoutRow> rows, juce::Rectangle<double> area)
{
    placeAll (rows.begin(), rows.size(), area);
}
