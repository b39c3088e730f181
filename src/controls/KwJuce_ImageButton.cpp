/*
 * Paints one of two picture frames, chosen by whether the value is at its maximum, and adds the
 * learn number in learn mode.
 */
#include "controls/KwJuce_ImageButton.h"

juce::Rectangle<int> KwJuce_ImageButton::frameArea (bool on) const
{
    if (! image.isValid())
        return {};

    // An odd width loses a column: a 101-pixel picture gives two 50-pixel frames.
    const auto frameWidth = image.getWidth() / 2;
    return { on ? frameWidth : 0, 0, frameWidth, image.getHeight() };
}

void KwJuce_ImageButton::paint (juce::Graphics& g)
{
    if (const auto source = frameArea (value == maximum); ! source.isEmpty())
        g.drawImage (image, 0, 0, getWidth(), getHeight(), source.getX(), source.getY(), source.getWidth(), source.getHeight());

    if (learnMode)
        paintMIDICC (g);
}
