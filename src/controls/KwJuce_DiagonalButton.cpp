/*
 * Paints the button as two nested right triangles in one corner of its bounds. The outer one is in
 * the background colour and casts a shadow unless the button is pressed. The inner one is inset by
 * the outline thickness and is coloured by whether the value is at its maximum.
 */
#include "controls/KwJuce_DiagonalButton.h"

namespace
{
// The triangle with its right angle in the chosen corner of the rectangle.
juce::Path cornerTriangle (juce::Rectangle<float> r, bool bottomRight)
{
    juce::Path p;

    // The right angle sits at the bottom-right or the top-left corner; the long side always runs
    // from bottom-left to top-right.
    if (bottomRight)
        p.addTriangle (r.getBottomLeft(), r.getTopRight(), r.getBottomRight());
    else
        p.addTriangle (r.getTopRight(), r.getBottomLeft(), r.getTopLeft());

    p.setUsingNonZeroWinding (true);
    return p;
}
}

KwJuce_DiagonalButton::KwJuce_DiagonalButton()
{
    backgroundColour = getColourFromHex ("9D9E93");
    onColour = getColourFromHex ("F8D576");
    outlineColour = getColourFromHex ("000000");
    foregroundColour = getColourFromHex ("A2999E");
}

void KwJuce_DiagonalButton::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto i = (float) shadowSize;
    const auto t = (float) outlineThickness;

    const auto outer = cornerTriangle ({ i, i, w - 2.0f * i, h - 2.0f * i }, bottomRight);

    // The radius is 8 % of the height cut to an integer: a 20-pixel button gets 1, and one of 12
    // pixels or less gets no shadow.
    if (! pressed && shadowSize > 0)
        if (const auto radius = (int) (0.08f * h); radius > 0)
            juce::DropShadow (juce::Colour (0x90000000), radius, {}).drawForPath (g, outer);

    g.setColour (backgroundColour);
    g.fillPath (outer);

    const auto inset = i + t;
    const auto inner = cornerTriangle ({ inset, inset, w - i - t - inset, h - i - t - inset }, bottomRight);
    g.setColour (value == maximum ? onColour : foregroundColour);
    g.fillPath (inner);
}
