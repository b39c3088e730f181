/*
 * Turns clicks into lever positions and draws the lever switch. The press only opens the host
 * gesture. The release computes the new value, tells the listeners through handleAsyncUpdate,
 * repaints and closes the gesture. paint recomputes positions from the range on every call, and
 * mouseUp reads it to choose between flipping and placing by the click, so a switch clicked before
 * its first paint takes the placing path. In learn mode a press only notifies the listeners, and
 * paint adds a dimmed overlay with the mapped CC number.
 */
#include "controls/KwJuce_ULKA_Switch.h"

#include <cmath>

KwJuce_ULKA_Switch::KwJuce_ULKA_Switch()
{
    // Values passed through setValueNormalised snap to whole numbers because the switch is not
    // continuous.
    continuous = false;
    outlineThickness = 2;
    shadowSize = 1;
    cornerSize = 2;
    backgroundColour = getColourFromHex ("EAE2D6");
    outlineColour = juce::Colours::darkgrey;
    foregroundColour = juce::Colours::grey;
}

void KwJuce_ULKA_Switch::mouseDown (const juce::MouseEvent&)
{
    if (locked)
        return;

    // In learn mode a click only makes this switch the learn target.
    if (learnMode)
    {
        // handleAsyncUpdate tells the listeners directly. No gesture is opened here, and the
        // release below skips its value change.
        handleAsyncUpdate();
        return;
    }

    gesture.begin (*this);
}

void KwJuce_ULKA_Switch::mouseUp (const juce::MouseEvent& e)
{
    if (! locked && ! learnMode)
    {
        // positions is written only by paint. Two positions toggle between 0 and 1 whatever the
        // current value, so any non-zero value flips to 0.
        if (positions == 2)
        {
            setValue (value == 0.0f ? 1.0f : 0.0f);
        }
        else
        {
            const auto w = (float) getWidth();
            const auto h = (float) getHeight();
            // The fraction along the switch, measured up from the bottom on a vertical switch.
            // Example: range 0 to 2, vertical, click a quarter of the way down: p is 0.75,
            // setValueNormalised gets 1.5, which rounds to 2.
            const auto p = vertical ? (h - e.position.y) / h : e.position.x / w;
            setValueNormalised (juce::jlimit (0.0f, 1.0f, p));
        }

        // A listener may delete the switch; the checker keeps the repaint and the gesture end off
        // a destroyed component.
        const juce::Component::BailOutChecker checker (this);
        handleAsyncUpdate();

        if (checker.shouldBailOut())
            return;

        repaint();
    }

    // Ends exactly what the press opened, locked or in learn mode or not.
    gesture.end();
}

void KwJuce_ULKA_Switch::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto s = shadowSize;

    // Latched: a switch once drawn wide stays horizontal.
    if (h < w)
        vertical = false;

    const auto fw = (float) w;
    const auto fh = (float) h;
    // The slot fills 65% of the narrow side and 80% of the long one, centred on the integer
    // half-size.
    const auto sw = vertical ? 0.65f * fw : 0.8f * fw;
    const auto sh = vertical ? 0.8f * fh : 0.65f * fh;
    const auto sx = (float) (w / 2) - sw / 2.0f;
    const auto sy = (float) (h / 2) - sh / 2.0f;

    // The outline is 12% of the narrow side, truncated: a vertical switch 20 pixels wide gets 2.
    outlineThickness = (int) (0.12f * (vertical ? fw : fh));

    g.setColour (slotColour);
    g.fillRect (sx, sy, sw, sh);
    g.setColour (outlineColour);
    g.drawRect (juce::Rectangle<float> (sx, sy, sw, sh), (float) outlineThickness);

    // One position per whole step of the range: 0 to 1 gives 2, 0 to 2 gives 3. An inverted range
    // gives 0, and then no lever is drawn.
    positions = juce::jmax (0, (int) (maximum + 1.0f) - (int) minimum);

    if (positions > 0)
    {
        juce::Rectangle<float> lever;
        float length;

        if (vertical)
        {
            length = sh / (float) positions;
            // k is position rounded to the nearest half, so a vertical lever sits at one of three
            // heights: position 0.7 gives 0.5 and 0.8 gives 1. With k at 1 the lever centres 10%
            // below the slot top; with k at 0 it centres at 90%.
            const auto k = std::floor (2.0f * position + 0.5f) / 2.0f;
            lever = { 0.25f * sw, sy + 0.1f * sh + 0.8f * sh * (1.0f - k) - length / 2.0f, 0.7f * fw, length };
        }
        else
        {
            length = sw / (float) positions;
            // A horizontal lever steps by value, one lever length per unit.
            lever = { sx + value * length, 0.15f * fh, length, 0.7f * fh };
        }

        juce::Path leverPath;
        leverPath.addRoundedRectangle (lever, (float) cornerSize);

        // The shadow is drawn first so that the lever's fill covers its inner part.
        if (s > 0)
            juce::DropShadow (juce::Colour (0x90000000), s, { 0, 1 }).drawForPath (g, leverPath);

        g.setColour (slotColour);
        g.fillPath (leverPath);

        // Five grip lines are spaced by a fraction of the lever length less the shadow, and their
        // stroke width scales with the same length.
        const auto d = length - (float) s;
        g.setColour (foregroundColour);

        for (int i = 1; i <= 5; ++i)
        {
            juce::Path grip;

            if (vertical)
            {
                const auto y = lever.getY() + 1.5f * (float) s + (float) i * 0.7f * d / 5.0f;
                grip.startNewSubPath (0.35f * sw, y);
                grip.lineTo (1.2f * sw, y);
                g.strokePath (grip, juce::PathStrokeType (0.075f * d, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
            }
            else
            {
                const auto x = lever.getX() + (float) s / 2.0f + (float) i * 0.8f * d / 5.0f;
                grip.startNewSubPath (x, 0.3f * sh);
                grip.lineTo (x, 1.2f * sh);
                g.strokePath (grip, juce::PathStrokeType (0.1f * d, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
            }
        }
    }

    if (learnMode)
        paintLearnOverlay (g);
}

void KwJuce_ULKA_Switch::paintLearnOverlay (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.setColour (juce::Colour (0x80000000));
    g.fillRect (getLocalBounds());

    const auto label = ccNumber == -1 ? juce::String ("--") : juce::String (ccNumber);
    // The label is a quarter of the width high, but never below 10.25.
    const juce::Font labelFont (juce::jmax (0.25f * (float) w, 10.25f));
    const auto x = (int) ((float) (w / 2) - 0.2f * (float) w);
    // The text box is as wide as the label and starts 0.2 w left of the centre, so the label
    // begins at a fixed point rather than being centred on the switch.
    const auto textWidth = (int) std::ceil (labelFont.getStringWidthFloat (label));

    g.setColour (learnSelected ? learnSelectedColour : learnColour);
    g.setFont (labelFont);

    if (vertical)
        g.drawText (label, x, (int) ((float) (h / 2) - 0.2f * (float) h), textWidth, (int) (0.4f * (float) h),
                    juce::Justification::centred, true);
    else
        g.drawText (label, x, (int) ((float) (h / 2) - 0.1f * (float) h), textWidth, (int) (0.2f * (float) h),
                    juce::Justification::centred, true);
}
