/*
 * Draws the browser's two full-width dividers at fixed fractions of its height, in the list
 * outline colour, without taking any clicks.
 */
#include "browser/shell/BrowserBorder.h"

BrowserBorder::BrowserBorder()
{
    setInterceptsMouseClicks (false, false);
}

BrowserBorder::~BrowserBorder() = default;

void BrowserBorder::paint (juce::Graphics& g)
{
    auto& lf = getLookAndFeel();
    const auto id = juce::ListBox::outlineColourId;
    // Black is used when the look-and-feel sets no outline colour.
    g.setColour (lf.isColourSpecified (id) ? lf.findColour (id) : juce::Colours::black);

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // At a height of 500, the lines fall at y 100 and 450.
    for (const auto fraction : { headerLine, footerLine })
        g.drawLine (0.0f, fraction * h, w, fraction * h, thickness);
}
