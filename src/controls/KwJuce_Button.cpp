/*
 * Handles a toggle button's press, release and painting. A press opens a held gesture. The release
 * flips the value between 0 and 1, reports it through valueCallback and handleAsyncUpdate, then
 * ends that gesture.
 */
#include "controls/KwJuce_Button.h"

void KwJuce_Button::mouseDown (const juce::MouseEvent&)
{
    if (locked || learnMode)
        return;

    pressed = true;
    gesture.begin (*this);
    repaint();
}

void KwJuce_Button::mouseUp (const juce::MouseEvent&)
{
    // pressed is cleared first, so the repaint below draws the released look, and it repaints only
    // when a press was actually shown.
    const auto wasPressed = std::exchange (pressed, false);

    if (! locked && ! learnMode)
    {
        setValue (value == 1.0f ? 0.0f : 1.0f);

        if (valueCallback)
            valueCallback (value);

        // If the button is deleted during handleAsyncUpdate, the checker makes mouseUp return
        // before it touches gesture or repaints.
        const juce::Component::BailOutChecker checker (this);
        handleAsyncUpdate();

        if (checker.shouldBailOut())
            return;
    }

    gesture.end();

    if (wasPressed)
        repaint();
}

void KwJuce_Button::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto s = shadowSize;
    const auto t = outlineThickness;
    const auto bodyWidth = w - s;
    const auto bodyHeight = h - s;

    if (bodyWidth <= 0 || bodyHeight <= 0)
        return;

    const juce::Rectangle<int> body (s / 2, s / 2, bodyWidth, bodyHeight);

    // The shadow disappears while pressed, so the body looks pushed in; the body is inset by half
    // the shadow size on the top and left.
    if (! pressed && s > 0)
        juce::DropShadow (juce::Colour (0x90000000), s, {}).drawForRectangle (g, body);

    g.setColour (backgroundColour);
    g.fillRect (body);

    g.setColour (getEffectiveValue() == maximum ? onColour : foregroundColour);
    g.fillRoundedRectangle ((float) (s / 2 + t), (float) (s / 2 + t), (float) (bodyWidth - 2 * t), (float) (bodyHeight - 2 * t), (float) cornerSize);

    // In learn mode the controller number takes the caption's place: both
    // would sit on the same middle line.
    if (showText && text.isNotEmpty() && ! learnMode)
    {
        g.setColour (textColour);
        g.setFont (font);
        g.drawText (text, juce::Rectangle<float> ((float) (w / 2) - 0.4f * (float) w, 0.5f * (float) h - 0.2f * (float) h,
                                                  0.8f * (float) w, 0.4f * (float) h),
                    juce::Justification::centred, true);
    }

    if (learnMode)
        paintMIDICC (g);
}
