#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Gives an image button one picture for all its states. The overlay colours
// are tokens the browser look-and-feel draws white, light grey and its accent.
inline void setIconButtonImages (juce::ImageButton& button, const juce::Image& image)
{
    button.setImages (false, true, true,
                      image, 1.0f, juce::Colours::red,
                      image, 1.0f, juce::Colours::green,
                      image, 1.0f, juce::Colours::blue, 0.0f);
}
