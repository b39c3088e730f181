#pragma once

#include "controls/ControlsTestSupport.h"
#include "controls/KwJuce_Knob.h"
#include "support/PixelChecks.h"

#include <cmath>

// Pixel reading for the instrument knobs. Angles are clockwise from 12
// o'clock; a knob position q lies at 225 + 270 q degrees.
namespace ulka::test::knobs
{
inline juce::Colour pixelAt (const juce::Image& image, float radius, float degrees)
{
    const auto centre = juce::Point<float> ((float) image.getWidth(), (float) image.getHeight()) / 2.0f;
    const auto a = juce::degreesToRadians (degrees);
    return image.getPixelAt ((int) std::floor (centre.x + radius * std::sin (a)),
                             (int) std::floor (centre.y - radius * std::cos (a)));
}

// Holds a knob on a visible panel, the way the editor shows it: painting the
// panel draws the knob from its cached image, so a change the knob did not
// repaint for stays invisible.
struct Panel
{
    explicit Panel (juce::Component& knob)
    {
        panel.setBounds (knob.getLocalBounds());
        panel.addAndMakeVisible (knob);
        panel.setVisible (true);
    }

    ~Panel() { panel.removeAllChildren(); }

    juce::Image render() { return renderComponent (panel); }

    juce::Component panel;
};

inline float degreesOf (float position) { return 225.0f + 270.0f * position; }

// The ring colours, and the overlap green (0xd900ff4c) blended over either.
inline bool isYellow (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() < 80; }
inline bool isBlue (juce::Colour c) { return c.getRed() < 60 && c.getGreen() > 150 && c.getGreen() < 200 && c.getBlue() > 220; }
inline bool isGreen (juce::Colour c) { return c.getRed() < 80 && c.getGreen() > 220 && c.getBlue() < 130; }

inline const char* ringName (juce::Colour c)
{
    return isYellow (c) ? "yellow" : isBlue (c) ? "blue" : isGreen (c) ? "green" : "none";
}

inline int countMatching (const juce::Image& image, bool (*match) (juce::Colour))
{
    return countPixels (image, image.getBounds(), [match] (juce::Colour c) { return match (c); });
}
}
