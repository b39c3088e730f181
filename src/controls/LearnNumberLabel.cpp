#include "controls/LearnNumberLabel.h"

namespace LearnNumberLabel
{
juce::String textFor (int ccNumber)
{
    return ccNumber == -1 ? juce::String ("--") : juce::String (ccNumber);
}

void draw (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<int> box,
           juce::Rectangle<int> area)
{
    const auto width = font.getStringWidthFloat (text);
    const auto height = font.getHeight();

    // Centred text occupies the font's height around the box's middle line.
    const auto middle = (float) box.getY() + 0.5f * (float) box.getHeight();
    const auto fitsBox = width <= (float) box.getWidth() && box.getX() >= area.getX() && box.getRight() <= area.getRight()
                      && middle - 0.5f * height >= (float) area.getY() && middle + 0.5f * height <= (float) area.getBottom();

    if (fitsBox)
    {
        g.setFont (font);
        g.drawText (text, box, juce::Justification::centred, true);
        return;
    }

    const auto room = area.reduced (1);

    if (room.isEmpty() || width <= 0.0f || height <= 0.0f)
        return;

    // The width of a line grows with the font's height; a little slack
    // covers rounding in the glyph positions.
    constexpr float slack = 0.96f;
    const auto fitted = juce::jmin (height, (float) room.getHeight(), slack * height * (float) room.getWidth() / width);
    g.setFont (font.withHeight (fitted));
    g.drawText (text, room, juce::Justification::centred, false);
}
}
