/*
 * Paints the common text button from the body down: a shadow under the rounded body unless it sits
 * flush, a black frame, a face tinted by the on colour, then the lit colour under a bright radial
 * gloss or a grey-to-white gloss, and finally the caption or, in learn mode, the controller
 * number.
 */
#include "controls/KwJuce_ULKA_Button.h"

KwJuce_ULKA_Button::KwJuce_ULKA_Button()
{
    toggle = true;
    outlineThickness = 1;
    shadowSize = 1;
    cornerSize = 2;
    faceColour = getColourFromHex ("9D9E93");
    onColour = juce::Colours::transparentWhite; // its tint is a faint white veil
    outlineColour = getColourFromHex ("000000");
    litColour = getColourFromHex ("F8D576");
}

juce::Rectangle<float> KwJuce_ULKA_Button::getFaceArea() const
{
    const auto m = shadowSize;
    // The body is inset by the shadow margin at left and right but starts at y = 0, so the whole 2
    // m of height margin lies below; e.g. 40 x 20 with m = 1 gives a body at 1,0,38,18 and a face
    // at 1.5,0.5,37,17.
    return juce::Rectangle<float> ((float) m, 0.0f, (float) (getWidth() - 2 * m), (float) (getHeight() - 2 * m)).reduced (0.5f);
}

void KwJuce_ULKA_Button::paint (juce::Graphics& g)
{
    // This look always uses a one-pixel frame, whatever the owner set.
    outlineThickness = 1;

    const auto h = (float) getHeight();
    const auto m = shadowSize;
    const auto bodyWidth = getWidth() - 2 * m;
    const auto bodyHeight = getHeight() - 2 * m;

    // A button no wider or taller than twice the shadow margin has no body, so nothing is painted.
    if (bodyWidth <= 0 || bodyHeight <= 0)
        return;

    const juce::Rectangle<float> body ((float) m, 0.0f, (float) bodyWidth, (float) bodyHeight);

    // A lit toggle and a pressed button sit flush with the panel.
    if (! pressed && value != maximum && m > 0)
    {
        // The shadow radius is 8% of the height, truncated, so a button 12 px tall or less casts
        // none.
        if (const auto radius = (int) (0.08f * h); radius > 0)
        {
            juce::Path shape;
            shape.addRoundedRectangle (body, (float) cornerSize);
            juce::DropShadow (juce::Colour (0x90000000), radius, { 0, 1 }).drawForPath (g, shape);
        }
    }

    g.setColour (outlineColour);
    g.fillRoundedRectangle (body, 0.1f * h);

    const auto face = getFaceArea();
    const auto faceCorner = 0.15f * h;
    g.setColour (faceColour);
    g.fillRoundedRectangle (face, faceCorner);
    // The on colour is laid over the face at 0x33 alpha; with the default transparent white this
    // gives the faint white veil.
    g.setColour (onColour.withAlpha ((juce::uint8) 0x33));
    g.fillRoundedRectangle (face, faceCorner);

    // A toggle is lit when its effective value equals the maximum, a momentary button only while
    // pressed.
    const auto lit = toggle ? getEffectiveValue() == maximum : pressed;

    if (lit)
    {
        g.setColour (litColour);
        g.fillRoundedRectangle (face, faceCorner);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x80ffffff), face.getCentre(),
                                                 juce::Colour (0x33ffffff), { 0.25f * face.getWidth(), 0.0f }, true));
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (juce::Colours::grey.withAlpha ((juce::uint8) 0x1a), face.getCentre(),
                                                 juce::Colours::white.withAlpha ((juce::uint8) 0x66), { face.getWidth() / 3.0f, 0.0f }, true));
    }

    // One fill serves both branches, painting whichever gradient was set above.
    g.fillRoundedRectangle (face, faceCorner);

    // In learn mode the controller number takes the caption's place.
    if (showText && ! learnMode)
    {
        g.setColour (textColour);
        g.setFont (font);
        g.drawText (text, face, juce::Justification::centred, true);
    }

    if (learnMode)
        paintMIDICC (g);
}
