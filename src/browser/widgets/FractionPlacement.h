#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Places children by fractions of an owner's width and height, each value
// rounded to the nearest pixel. T is the precision the layout is worked out
// in (float or double), which decides where exact halves fall.
template <typename T>
struct FractionPlacement
{
    T width {};
    T height {};

    void operator() (juce::Component& child, T x, T y, T w, T h) const
    {
        child.setBounds (juce::roundToInt (x * width), juce::roundToInt (y * height), juce::roundToInt (w * width),
                         juce::roundToInt (h * height));
    }
};
