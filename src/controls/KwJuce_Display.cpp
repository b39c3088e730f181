#include "controls/KwJuce_Display.h"

#include "controls/ShortestNumberText.h"

#include <array>
#include <cmath>

KwJuce_Display::KwJuce_Display()
{
    continuous = false;
    minimum = 0.0f;
    maximum = 127.0f;
    defaultValue = 60.0f;
    value = 1.0f;
    backgroundColour = getColourFromHex ("31322D");
    outlineColour = getColourFromHex ("31322D");
    foregroundColour = juce::Colours::orangered;
}

KwJuce_Display::~KwJuce_Display()
{
    overlayImage = {};
    displayFont = {};
    shownText = {};
}

juce::String KwJuce_Display::noteName (int noteNumber)
{
    static const std::array<const char*, 12> pitches { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "Bb", "B" };

    // 127 is outside the table, as is anything a wider range could give.
    if (noteNumber < 0 || noteNumber > 126)
        return {};

    const auto octave = noteNumber / 12 - 1;
    return juce::String (pitches[(size_t) (noteNumber % 12)]) + (octave < 0 ? juce::String ("-") : juce::String (octave));
}

juce::String KwJuce_Display::textForValue() const
{
    if (! continuous && noteNames)
        return noteName ((int) std::trunc (value));

    return shortestNumberText (value);
}

//==============================================================================
void KwJuce_Display::mouseDown (const juce::MouseEvent& e)
{
    if (! enabled)
        return;

    if (dragMode)
    {
        mouseDownPosition = e.position;
        dragStart = value;
    }
    else
    {
        pressed = true;
        upperHalf = e.position.y < (float) (getHeight() / 2);
    }

    // The binding writes nothing for a locked display; in learn mode the
    // click makes it the learn target.
    handleAsyncUpdate();
}

void KwJuce_Display::mouseDrag (const juce::MouseEvent& e)
{
    if (locked || ! dragMode)
        return;

    // Measured from the mouse-down point each time, never accumulated.
    auto v = dragStart + (mouseDownPosition.y - e.position.y) / pixelsPerUnit;
    v = juce::jlimit (minimum, maximum, v);

    if (! continuous)
        v = std::trunc (v);

    setValue (v);
    repaint();
    handleAsyncUpdate();
}

void KwJuce_Display::mouseUp (const juce::MouseEvent&)
{
    if (locked)
        return;

    pressed = false;

    // The member itself steps: the position follows when the bound
    // parameter echoes the change.
    if (! dragMode && ! continuous)
        value += upperHalf ? 1.0f : -1.0f;

    value = juce::jlimit (minimum, maximum, value);
    repaint();
    handleAsyncUpdate();
}

void KwJuce_Display::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! enabled || ! dragMode || locked)
        return;

    if (! returnToDefaultNow())
        return;

    repaint();
    handleAsyncUpdate();
}

void KwJuce_Display::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (w <= 0 || h <= 0)
        return;

    displayFont = getMenloFont().withHeight ((float) h * fontHeightFactor);
    overlayImage = juce::Image (juce::Image::ARGB, w, h, true);

    g.setColour (backgroundColour);
    g.fillRect (0, 0, w, h);

    shownText = textForValue();

    {
        juce::Graphics overlay (overlayImage);
        overlay.setColour (foregroundColour);
        overlay.setFont (displayFont);
        overlay.drawText (shownText,
                          juce::Rectangle<float> ((float) (w / 2) - (float) w / 2.0f, (float) (h / 2) - 0.375f * (float) h,
                                                  (float) w, 0.75f * (float) h),
                          juce::Justification::centred, true);
    }

    g.setColour (outlineColour);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h), (float) outlineThickness);

    drawOverlayWithGlow (g);
}

void KwJuce_Display::drawOverlayWithGlow (juce::Graphics& g)
{
    // The glow goes into the overlay around its text and strokes. It is
    // rendered into a fresh layer rather than the layer onto itself, and the
    // overlay goes on top at full strength, so that a line drawn in another
    // colour than the glow (group editing) keeps its own colour.
    juce::Image glowing (juce::Image::ARGB, overlayImage.getWidth(), overlayImage.getHeight(), true);
    {
        juce::Graphics target (glowing);
        juce::GlowEffect glow;
        glow.setGlowProperties (glowRadius, foregroundColour);
        glow.applyEffect (overlayImage, target, 0.8f, 0.3f);
        target.setOpacity (1.0f);
        target.drawImageAt (overlayImage, 0, 0);
    }
    overlayImage = glowing;

    g.drawImageAt (overlayImage, 0, 0);
}
