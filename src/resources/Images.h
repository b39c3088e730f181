#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The five pictures shared by the LEDs, the strip and the module front
// panels, chosen once as a whole set by the width of the primary display's
// user area: the large set from 1920 logical pixels up, else the small set.
// Decoding goes through the framework's image cache, so every holder of one
// set shares one decoded copy of each picture.
class Images
{
public:
    // Chooses by the primary display (1920 x 1080 when there is none).
    Images();
    // Chooses by the given user area: the display seam for callers and tests.
    explicit Images (juce::Rectangle<int> displayUserArea);

    static constexpr int largeSetMinimumWidth = 1920;

    juce::Image led;             // two frames side by side: unlit left, lit right
    juce::Image productLogo;
    juce::Image brandLogo;
    juce::Image logoGraphic;     // module panel in the eight-module overview
    juce::Image zoomLogoGraphic; // zoomed module panel

private:
    void assignRelativeImages (juce::Rectangle<int> displayUserArea);
};
