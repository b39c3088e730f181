#pragma once

#include "browser/lookandfeel/KwJuce_ZUZ_LookAndFeel.h"
#include "support/PixelChecks.h"

namespace ulka::test
{
// A transparent picture of the given size with something painted into it.
template <typename Paint>
juce::Image paintInto (int width, int height, Paint&& paint)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g (image);
        paint (g);
    }
    return image;
}

inline bool isPureWhite (juce::Colour c) { return c == juce::Colours::white; }

// The audition-note slider, 300 x 50, whose value reads "C3".
inline juce::Image paintNoteSlider (KwJuce_ZUZ_LookAndFeel& lf)
{
    juce::Slider note (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    note.setRange (36.0, 108.0, 1.0);
    note.setBounds (0, 0, 300, 50);
    note.textFromValueFunction = [] (double) { return juce::String ("C3"); };
    return paintInto (300, 50, [&] (juce::Graphics& g) { lf.drawMidiNoteSlider (g, &note); });
}

// How many pixels a text button 4 pixels high paints, hovered and held.
inline int paintedPixelsOfAFlatButton (KwJuce_ZUZ_LookAndFeel& lf)
{
    juce::TextButton button;
    button.setBounds (0, 0, 60, 4);
    const auto image = paintInto (60, 4, [&] (juce::Graphics& g)
                                  { lf.drawButtonBackground (g, button, juce::Colours::red, true, true); });
    return countPixels (image, image.getBounds(), [] (juce::Colour p) { return p.getAlpha() > 0; });
}
}
