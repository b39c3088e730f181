/*
 * A lamp that works as a momentary push button: a press sets the value to 1 and a release to 0,
 * each offered to the value callback and announced as a "cg" action message, and paint draws a
 * round shadow and the lit or unlit frame of the lamp picture.
 */
#include "controls/KwJuce_ULKA_LED.h"

#include "controls/ShortestNumberText.h"

KwJuce_ULKA_LED::KwJuce_ULKA_LED()
{
    image = images.led;
}

void KwJuce_ULKA_LED::sendStateMessage()
{
    // The effective value in its shortest number text, then the lamp's index.
    sendActionMessage ("cg," + shortestNumberText (getEffectiveValue()) + "," + juce::String (index));
}

void KwJuce_ULKA_LED::mouseDown (const juce::MouseEvent&)
{
    if (locked || learnMode)
        return;

    pressed = true;

    if (valueCallback)
    {
        // The callback may delete this lamp; the checker stops the method from touching it
        // afterwards.
        const juce::Component::BailOutChecker checker (this);
        valueCallback (1.0f);

        if (checker.shouldBailOut())
            return;
    }

    setValue (1.0f);
    sendStateMessage();
    repaint();
}

void KwJuce_ULKA_LED::mouseUp (const juce::MouseEvent&)
{
    // The lock is not tested: whatever a held lamp started (a module playing)
    // is always stopped by the release.
    if (! learnMode)
    {
        pressed = false;
        // Unlike the press, the release stores the value before calling back, so the callback
        // already sees 0.
        setValue (0.0f);

        if (valueCallback)
        {
            const juce::Component::BailOutChecker checker (this);
            valueCallback (0.0f);

            if (checker.shouldBailOut())
                return;
        }
    }

    // In learn mode the value is left as it was, but the message and the repaint still go out.
    sendStateMessage();
    repaint();
}

juce::Rectangle<int> KwJuce_ULKA_LED::getPictureArea() const
{
    const auto s = shadowSize;
    return { s, 0, getWidth() - 2 * s, getHeight() - 2 * s };
}

void KwJuce_ULKA_LED::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    // The shadow margin is recomputed as 10% of the height, truncated, before getPictureArea reads
    // it; e.g. 25 px tall gives 2.
    shadowSize = (int) (0.1f * (float) h);

    if (w == 0 || h == 0)
        return;

    const auto s = shadowSize;

    if (s > 0)
    {
        juce::Path circle;
        // The shadow is cast by a centred circle half the width across, not by the picture's
        // rectangle.
        const auto radius = (float) w / 4.0f;
        circle.addEllipse ((float) w / 2.0f - radius, (float) h / 2.0f - radius, 2.0f * radius, 2.0f * radius);
        juce::DropShadow (juce::Colours::black, s, { 0, 1 }).drawForPath (g, circle);
    }

    const auto area = getPictureArea();

    if (const auto source = frameArea (value == maximum); ! source.isEmpty() && ! area.isEmpty())
        g.drawImage (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                     source.getX(), source.getY(), source.getWidth(), source.getHeight());
}
