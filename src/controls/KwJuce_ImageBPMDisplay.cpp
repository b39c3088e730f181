/*
 * Shows the tempo as a whole number over a screen picture, with a child label carrying the text
 * and the glow. A drag computes the value from the press point and reports it as action text. The
 * press and the release bracket the drag with "bg," and "eg,", and each also calls
 * handleAsyncUpdate. setValue keeps the label in step with the stored value.
 */
#include "controls/KwJuce_ImageBPMDisplay.h"

#include "controls/ShortestNumberText.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
// A plain value that went through the parameter's 0..1 scale can come back a
// hair below a whole number (118 as 117.99999); counted as that number, so
// that neither the label nor a drag loses a beat.
double wholePart (double v)
{
    // Example: 117.99999 + 0.0001 truncates to 118, while 117.5 stays 117; negative values are
    // pushed away from zero in the same way.
    constexpr double tolerance = 1.0e-4;
    return std::trunc (v + (v < 0.0 ? -tolerance : tolerance));
}
}

KwJuce_ImageBPMDisplay::KwJuce_ImageBPMDisplay()
{
    value = 60.0f;
    defaultValue = 60.0f;
    minimum = 0.0f;
    maximum = 127.0f;
    continuous = false;
    backgroundColour = getColourFromHex ("31322D");

    screenImage = juce::ImageCache::getFromMemory (BinaryData::Ulka_BPM_screen_png, BinaryData::Ulka_BPM_screen_pngSize);

    glow.setGlowProperties (glowRadius, juce::Colours::whitesmoke);
    valueLabel.setComponentEffect (&glow);
    valueLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setEditable (false, false, false);
    // Every click belongs to the display.
    valueLabel.setInterceptsMouseClicks (false, false);
    // Matches the default value set above, so the label reads right before the first setValue.
    valueLabel.setText ("60", juce::dontSendNotification);
    addAndMakeVisible (valueLabel);
}

KwJuce_ImageBPMDisplay::~KwJuce_ImageBPMDisplay()
{
    // Detaches the glow from the label so the label no longer points at the effect while this
    // object is torn down.
    valueLabel.setComponentEffect (nullptr);
}

//==============================================================================
void KwJuce_ImageBPMDisplay::setValue (float newValue)
{
    value = newValue;
    valueLabel.setText (juce::String ((int) wholePart (newValue)), juce::dontSendNotification);
}

void KwJuce_ImageBPMDisplay::setValueNormalised (float normalised)
{
    // position keeps the normalised input: with the range 0..127, 0.5 gives 63.5, which is stored
    // as is and shown as 63.
    position = normalised;
    setValue (minimum + normalised * (maximum - minimum));
}

void KwJuce_ImageBPMDisplay::sendValueText()
{
    // The value text, then a comma, then this display's index.
    sendActionMessage (shortestNumberText (value) + "," + indexText());
}

//==============================================================================
void KwJuce_ImageBPMDisplay::mouseDown (const juce::MouseEvent& e)
{
    mouseDownPosition = e.position;
    dragStart = value;
    pressed = true;
    // Sent on every press, locked or not; only the drag itself is refused when locked.
    sendActionMessage ("bg," + indexText());
    handleAsyncUpdate();
}

void KwJuce_ImageBPMDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (locked)
        return;

    const auto top = (double) maximum;
    const auto span = (double) maximum - (double) minimum;
    // One pixel upward adds 0.001 x maximum x span / 147: with 0..127 that is about 0.11, so the
    // whole range takes about 1157 pixels.
    auto v = (double) dragStart + (0.001 * top) * span * ((double) mouseDownPosition.y - (double) e.position.y) / dragPixelsDivisor;
    v = juce::jlimit ((double) minimum, (double) maximum, v);

    // Truncates rather than rounds, so 63.9 is stored and shown as 63.
    if (! continuous)
        v = wholePart (v);

    setValue ((float) v);
    repaint();
    sendValueText();
    handleAsyncUpdate();
}

void KwJuce_ImageBPMDisplay::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    value = juce::jlimit (minimum, maximum, value);
    repaint();
    sendActionMessage ("eg," + indexText());
    handleAsyncUpdate();
}

void KwJuce_ImageBPMDisplay::mouseDoubleClick (const juce::MouseEvent&)
{
    if (locked)
        return;

    if (! returnToDefaultNow())
        return;

    repaint();
    // Unlike the bracket messages, "cg," carries the restored value as well as the index.
    sendActionMessage ("cg," + shortestNumberText (value) + "," + indexText());
    handleAsyncUpdate();
}

//==============================================================================
void KwJuce_ImageBPMDisplay::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (backgroundColour);
    g.fillRect (getLocalBounds());

    if (! screenImage.isValid())
        return;

    const auto iw = screenImage.getWidth();
    const auto ih = screenImage.getHeight();

    // Stretches the picture over the bounds on each axis: a 400-pixel-wide picture in a 200-pixel
    // display is drawn at half width.
    if (iw > 0 && ih > 0)
        g.drawImageTransformed (screenImage, juce::AffineTransform::scale (w / (float) iw, h / (float) ih));
    else
        g.drawImageAt (screenImage, 0, 0);
}

void KwJuce_ImageBPMDisplay::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    font = getMenloFont().withHeight ((float) h * fontHeightFactor);
    valueLabel.setFont (font);

    // The label is 75 % of the height, centred on a line at 65 %: with a height of 40 it spans y
    // 11 to 41.
    const auto labelHeight = (int) (0.75f * (float) h);
    valueLabel.setBounds ((int) (0.01f * (float) w), (int) (0.65f * (float) h) - labelHeight / 2,
                          (int) (0.99f * (float) w), labelHeight);
}
