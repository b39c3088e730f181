/*
 * Paints the strip filled with its colour, and repaints only when setStripColour receives a colour
 * different from the current one; it never intercepts mouse clicks.
 */
#include "editor/main/KeyboardSplitStrip.h"

KeyboardSplitStrip::KeyboardSplitStrip()
{
    setInterceptsMouseClicks (false, false);
}

void KeyboardSplitStrip::setStripColour (juce::Colour newColour)
{
    if (newColour == colour)
        return;

    colour = newColour;
    repaint();
}

void KeyboardSplitStrip::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds();
    g.setColour (juce::Colours::black);
    g.drawRect (area.toFloat(), 1.0f);
    g.setColour (colour);
    g.fillRect (area);
}
