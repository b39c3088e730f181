#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The two steps of the panels' proportional layouts: a child gets its size
// first and then its centre, in its parent's coordinates (so an odd size
// puts the extra pixel right of and below the centre); a caption also gets
// its font. Sizes and coordinates are worked out in floating point and
// truncated to whole pixels.
namespace CentredPlacement
{
inline int px (double v) { return static_cast<int> (v); }

inline void place (juce::Component& c, int width, int height, int centreX, int centreY)
{
    c.setSize (width, height);
    c.setCentrePosition (centreX, centreY);
}

inline void placeCaption (juce::Label& label, const juce::Font& font, int width, int height, int centreX, int centreY)
{
    label.setFont (font);
    place (label, width, height, centreX, centreY);
}
}
