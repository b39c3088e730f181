#pragma once

#include <juce_core/juce_core.h>

// A number in its shortest general decimal form with at most six
// significant digits: 60 -> "60", 0.5 -> "0.5", -2 -> "-2". The form
// controls put into action messages and value displays show.
inline juce::String shortestNumberText (double number)
{
    return juce::String::formatted ("%g", number);
}
