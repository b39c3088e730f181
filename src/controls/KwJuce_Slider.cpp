/*
 * Maps mouse positions along a linear control to values and reports the drag as action messages.
 * The press sends "bg," and the value, each move sends the value, and the release sends the value
 * and then "eg,". In learn mode a press only selects the slider, and the drag and release do
 * nothing.
 */
#include "controls/KwJuce_Slider.h"

#include "controls/LearnNumberLabel.h"
#include "controls/ShortestNumberText.h"

#include <cmath>

float KwJuce_Slider::valueAt (juce::Point<float> where) const
{
    const auto span = std::trunc (maximum - minimum);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    auto v = vertical ? minimum + span * (h - where.y) / h
                      : minimum + span * where.x / w;

    v = juce::jlimit (minimum, maximum, v);

    // Example: a vertical 0..10 slider 100 pixels high with the mouse at y 25 gives 7.5, which
    // rounds to 8.
    if (! continuous)
        v = std::trunc (v + 0.5f);

    return v;
}

void KwJuce_Slider::sendValueMessage()
{
    sendActionMessage (shortestNumberText (getEffectiveValue()) + "," + indexText());
}

void KwJuce_Slider::mouseDown (const juce::MouseEvent&)
{
    if (locked)
        return;

    if (learnMode)
    {
        // Repaints only when the selection actually changes.
        if (! learnSelected)
        {
            learnSelected = true;
            repaint();
        }

        return;
    }

    sendActionMessage ("bg," + indexText());
    sendValueMessage();
}

void KwJuce_Slider::mouseDrag (const juce::MouseEvent& e)
{
    if (locked || learnMode)
        return;

    setValue (valueAt (e.position));
    sendValueMessage();

    const juce::Component::BailOutChecker checker (this);
    // handleAsyncUpdate may delete the slider, so the repaint happens only if it still exists.
    handleAsyncUpdate();

    if (! checker.shouldBailOut())
        repaint();
}

void KwJuce_Slider::mouseUp (const juce::MouseEvent& e)
{
    if (locked || learnMode)
        return;

    setValue (valueAt (e.position));
    sendValueMessage();
    // The final value goes out before "eg,", so listeners see it inside the bracket.
    sendActionMessage ("eg," + indexText());

    const juce::Component::BailOutChecker checker (this);
    handleAsyncUpdate();

    if (! checker.shouldBailOut())
        repaint();
}

void KwJuce_Slider::paintMIDICC (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    // Half-transparent black covers the whole slider. The label box is full width and 40 % high
    // when vertical, and 40 % by 20 % when horizontal.
    g.setColour (juce::Colour (0x80000000));
    g.fillRect (getLocalBounds());

    g.setColour (learnSelected ? learnSelectedColour : learnColour);
    const auto label = LearnNumberLabel::textFor (ccNumber);

    if (vertical)
        LearnNumberLabel::draw (g, label, g.getCurrentFont().withHeight (0.25f * (float) h),
                                { 0, (int) ((float) (h / 2) - 0.2f * (float) h), w, (int) (0.4f * (float) h) },
                                getLocalBounds());
    else
        LearnNumberLabel::draw (g, label, g.getCurrentFont().withHeight (0.25f * (float) w),
                                { (int) ((float) (w / 2) - 0.2f * (float) w), (int) ((float) (h / 2) - 0.1f * (float) h),
                                  (int) (0.4f * (float) w), (int) (0.2f * (float) h) },
                                getLocalBounds());
}
