/*
 * Paints the square backlit button: a drop shadow over the whole bounds, a fill in the lit or
 * unlit colour inside the shadow margin, the matching frame of the shared picture stretched over
 * that fill, then a black caption or the learn overlay. Subclasses can call paintFace with their
 * own fill and caption font.
 */
#include "controls/KwJuce_ULKA_ImageButton.h"

#include "controls/EmbeddedTypefaces.h"

#include <BinaryData.h>

KwJuce_ULKA_ImageButton::KwJuce_ULKA_ImageButton()
{
    foregroundColour = getColourFromHex ("9D9E93");
    litColour = getColourFromHex ("F8D576");
    // Through the cache, so that every such button shares one decoded picture.
    image = juce::ImageCache::getFromMemory (BinaryData::UlkaBtn_trans_png, BinaryData::UlkaBtn_trans_pngSize);
}

juce::Rectangle<int> KwJuce_ULKA_ImageButton::getInnerArea() const
{
    const auto m = shadowSize;
    return { m, m, getWidth() - 2 * m, getHeight() - 2 * m };
}

juce::Colour KwJuce_ULKA_ImageButton::getLitFill() const
{
    // Full brightness of the lit colour's hue, with 80% of its saturation.
    return litColour.withBrightness (1.0f).withMultipliedSaturation (0.8f);
}

juce::Colour KwJuce_ULKA_ImageButton::getUnlitFill() const
{
    // The body colour darkened to 72.5% brightness with 40% of its saturation, a greyer tone.
    return foregroundColour.withBrightness (0.725f).withMultipliedSaturation (0.4f);
}

void KwJuce_ULKA_ImageButton::paint (juce::Graphics& g)
{
    // A toggle is lit when its raw value equals the maximum, a momentary button only while
    // pressed.
    const auto lit = toggle ? value == maximum : pressed;
    // "Oriya Mn" is rarely installed; the lookup gives our caption face instead.
    paintFace (g, lit ? getLitFill() : getUnlitFill(), lit,
               kestrow::EmbeddedTypefaces::font ("Oriya Mn", 0.7f * (float) getHeight(), true));
}

void KwJuce_ULKA_ImageButton::paintFace (juce::Graphics& g, juce::Colour fill, bool onFrame, const juce::Font& captionFont)
{
    const auto m = shadowSize;

    if (m > 0)
        juce::DropShadow (juce::Colour (0x90000000), m, { 0, 1 }).drawForRectangle (g, getLocalBounds());

    const auto inner = getInnerArea();
    g.setColour (fill);
    g.fillRect (inner);

    // frameArea gives the source rectangle of the picture for the lit or unlit state; an empty
    // source, or a button too small for any inner area, skips the picture but keeps the fill.
    if (const auto source = frameArea (onFrame); ! source.isEmpty() && ! inner.isEmpty())
        g.drawImage (image, inner.getX(), inner.getY(), inner.getWidth(), inner.getHeight(),
                     source.getX(), source.getY(), source.getWidth(), source.getHeight());

    // In learn mode the controller number takes the caption's place.
    if (showText && ! learnMode)
    {
        g.setColour (juce::Colours::black);
        g.setFont (captionFont);
        g.drawText (text, inner, juce::Justification::centred, true);
    }

    if (learnMode)
        paintMIDICC (g);
}
