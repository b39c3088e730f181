#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The user area of the primary display (the part available to windows, in
// logical pixels), which the image sets and the editor's size rules read.
// Without a primary display (headless machines, some hosts during start-up)
// every size rule works on a 1920 x 1080 area instead.
class PrimaryDisplay
{
public:
    static juce::Rectangle<int> userArea();
    static juce::Rectangle<int> userAreaOf (const juce::Displays::Display* primary);

    static constexpr int fallbackWidth = 1920;
    static constexpr int fallbackHeight = 1080;
};
