/*
 * Turns vertical mouse drags into values for a rotary control and paints a plain knob with a
 * pointer. A press opens the host gesture, calls handleAsyncUpdate and records the start point,
 * value and modifier keys, which the drag then reads. The release closes the gesture. In learn
 * mode a drag leaves the value as it is. The ring setters store message-thread state and ask for a
 * repaint.
 */
#include "controls/KwJuce_Knob.h"

#include <cmath>

void KwJuce_Knob::mouseDown (const juce::MouseEvent& e)
{
    if (locked)
        return;

    // In learn mode a click only makes this knob the learn target.
    if (learnMode)
    {
        handleAsyncUpdate();
        return;
    }

    gesture.begin (*this);

    // handleAsyncUpdate may delete this knob, so the checker stops the method before any member is
    // written.
    const juce::Component::BailOutChecker checker (this);
    handleAsyncUpdate();

    if (checker.shouldBailOut())
        return;

    mouseDownPosition = e.position;
    dragStart = value;
    dragModifiers = e.mods.getRawFlags();

    const juce::Point<float> centre ((float) (getWidth() / 2), (float) (getHeight() / 2));
    // Example: on a 100-pixel knob, a click within 18 pixels of the centre drags finely when
    // centreClickIsFine is set.
    fineMode = e.mods.isShiftDown()
            || (centreClickIsFine && e.position.getDistanceFrom (centre) <= 0.18f * (float) getWidth());
}

void KwJuce_Knob::mouseDrag (const juce::MouseEvent& e)
{
    if (locked)
        return;

    dragPosition = e.position;

    // The scale is the maximum, not the span: -24..24 takes 294 pixels.
    const auto d = maximum * (mouseDownPosition.y - e.position.y) / pixelsPerMaximum;
    float v;

    if (learnMode)
    {
        // The value is left unchanged; only the listeners are told again.
        v = value;
        dragStart = position;
    }
    else
    {
        // Measured from the press point each time, never accumulated: with a maximum of 24, 147
        // pixels up add 24, or 4.8 in fine mode.
        v = dragStart + (fineMode ? d * fineFactor : d);
    }

    v = juce::jlimit (minimum, maximum, v);

    const juce::ModifierKeys downModifiers (dragModifiers);
    // Reads the buttons and keys held at the press, not those held at this event.
    const auto stepped = stepOnRightOrCtrlDrag && (downModifiers.isRightButtonDown() || downModifiers.isCtrlDown());

    // Such a drag steps even a continuous knob; truncation moves toward zero, so -3.7 becomes -3.
    if (! continuous || stepped)
        v = std::trunc (v);

    setValue (v);
    handleAsyncUpdate();
}

void KwJuce_Knob::mouseUp (const juce::MouseEvent&)
{
    if (! learnMode && ! locked)
        fineMode = false;

    // Ends exactly what the press opened, locked or in learn mode or not.
    gesture.end();
}

void KwJuce_Knob::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto s = shadowSize;
    const auto t = outlineThickness;
    const auto bodyWidth = (float) (w - 2 * s);
    // Example: 60 pixels wide with a shadow of 4 leaves a 52-pixel body; with an outline of 2 the
    // ellipse is 48 wide at (6, 6).
    const auto bodyHeight = (float) (h - 2 * s);

    if (bodyWidth <= 0.0f || bodyHeight <= 0.0f)
        return;

    if (s > 0)
    {
        juce::Path shadow;
        shadow.addEllipse ((float) s, (float) s, bodyWidth, bodyHeight);
        juce::DropShadow (juce::Colour (0x90000000), s, {}).drawForPath (g, shadow);
    }

    const juce::Rectangle<float> body ((float) (s + t), (float) (s + t), bodyWidth - 2.0f * (float) t, bodyHeight - 2.0f * (float) t);
    g.setColour (backgroundColour);
    g.fillEllipse (body);
    g.setColour (outlineColour);
    g.drawEllipse (body, (float) t);

    const auto half = (float) h / 2.0f;
    const auto radius = half - (float) s;
    // Each unit of value turns the pointer rotaryRange radians on from rotaryStart.
    const auto angle = rotaryStart + value * rotaryRange;
    g.setColour (foregroundColour);
    // The pointer runs from (h/2, h/2) out to a radius of h/2 minus the shadow.
    g.drawLine (half, half, half + radius * std::cos (angle), half + radius * std::sin (angle), (float) t);

    if (learnMode)
        paintMIDICC (g);
}

void KwJuce_Knob::paintMIDICC (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto r = std::abs (std::floor ((float) ((w - 2 * shadowSize) / 2) - (float) knobMargin - bodyInset) - (float) velocityRingInset);
    const juce::Point<float> centre ((float) (w / 2), (float) (h / 2));

    // Half-transparent black dims the knob face before the number is written.
    g.setColour (juce::Colour (0x80000000));
    g.fillEllipse (centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);

    g.setColour (learnSelected ? learnSelectedColour : learnColour);
    g.setFont (getOptimaFont().withHeight (0.25f * (float) w));
    // A ccNumber of -1 shows "--".
    g.drawText (ccNumber == -1 ? juce::String ("--") : juce::String (ccNumber),
                (int) ((float) (w / 2) - 0.2f * (float) w), (int) ((float) (h / 2) - 0.1f * (float) h),
                (int) (0.4f * (float) w), (int) (0.2f * (float) h), juce::Justification::centred, true);
}

void KwJuce_Knob::makeGlowFromCenter (juce::Graphics& g, juce::Colour colour, juce::Point<float>& centre, int w, int h)
{
    g.setGradientFill (juce::ColourGradient (colour, centre, juce::Colour (0x99000000),
                                             { centre.x, 0.65f * (float) h }, true));
    // Both the offset and the shrink come from the width: with w 90 the ellipse starts at (30, 30)
    // and is 30 wide.
    g.fillEllipse ((float) (w / 3), (float) (w / 3), (float) juce::jmax (0, w - 2 * w / 3), (float) juce::jmax (0, h - 2 * w / 3));
}

void KwJuce_Knob::setVelocityRingAmount (float amount)
{
    // The debug assertion catches calls from any other thread.
    JUCE_ASSERT_MESSAGE_THREAD
    velocityRingAmount = amount;
    repaint();
}

void KwJuce_Knob::setAftertouchRingAmount (float amount)
{
    JUCE_ASSERT_MESSAGE_THREAD
    aftertouchRingAmount = amount;
    repaint();
}
