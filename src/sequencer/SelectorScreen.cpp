/*
 * Gives the scale and reverb-preset read-outs their shared look and drawing. applyLook stores the
 * colours, glow and font factor on the display once. paint rebuilds the font and a fresh overlay
 * from the display's current size on every repaint, reading the fontHeightFactor that applyLook
 * stored. isPopupClick tells a selector whether a click should open its menu rather than step its
 * value.
 */
#include "sequencer/SelectorScreen.h"

namespace SelectorScreen
{
void applyLook (KwJuce_Display& display, float fontHeightFactor)
{
    display.dragMode = false;
    display.fontHeightFactor = fontHeightFactor;
    display.glowRadius = 1.0f;
    display.backgroundColour = KwJuce_View::getColourFromHex ("2F2D2E");
    display.outlineColour = juce::Colours::black;
    display.foregroundColour = juce::Colours::white;
    display.textColour = juce::Colours::white;
}

void paint (KwJuce_Display& display, juce::Graphics& g, const juce::String& name,
            float textCentreX, juce::Justification justification)
{
    const auto w = display.getWidth();
    const auto h = display.getHeight();

    // Nothing is drawn, and no font or overlay image is made, until the display has a non-zero
    // area.
    if (w <= 0 || h <= 0)
        return;

    // The text height follows the width: a display 100 pixels wide with a factor of 0.2 gets
    // 20-pixel text.
    display.displayFont = KwJuce_View::getMenloFont().withHeight ((float) w * display.fontHeightFactor);
    // A new cleared image each paint, so the previous name never shows under the new one.
    display.overlayImage = juce::Image (juce::Image::ARGB, w, h, true);

    juce::Path field;
    field.addRectangle (0.0f, 0.0f, (float) w, (float) h);
    g.setColour (display.backgroundColour);
    g.fillPath (field);
    g.setColour (display.outlineColour);
    g.strokePath (field, juce::PathStrokeType ((float) display.outlineThickness, juce::PathStrokeType::mitered,
                                               juce::PathStrokeType::butt));

    display.shownText = name;

    {
        // The overlay's Graphics is scoped so its drawing is finished before drawOverlayWithGlow
        // reads the image.
        juce::Graphics overlay (display.overlayImage);
        overlay.setFont (display.displayFont);
        overlay.setColour (display.foregroundColour);
        const auto boxHeight = 0.75f * (float) h;
        overlay.drawText (name,
                          juce::Rectangle<float> ((float) w, boxHeight)
                              .withCentre ({ textCentreX * (float) w, (float) (h / 2) }),
                          justification, true);
    }

    display.drawOverlayWithGlow (g);
}

bool isPopupClick (const juce::MouseEvent& e)
{
    return e.mods.isRightButtonDown() || e.mods.isCommandDown();
}
}
