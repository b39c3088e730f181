/*
 * Shows the current LFO shape as a line icon on the stepper screen and steps through the six
 * shapes on clicks. The constructor fixes the range to whole values from 0 to 5. mouseDown runs
 * the display's own press handling and then inverts its half flag, so the release steps in the
 * opposite direction. paint hands StepperScreen a callback that appends the icon for the current
 * value to the screen's path and strokes it.
 */
#include "controls/KwJuce_ULKA_WaveDisplay.h"

#include "controls/StepperScreen.h"

#include <array>

KwJuce_ULKA_WaveDisplay::KwJuce_ULKA_WaveDisplay()
{
    value = 0.0f;
    defaultValue = 0.0f;
    minimum = 0.0f;
    // Only whole shape indices are possible: the maximum follows numberOfShapes, and a
    // non-continuous value snaps.
    maximum = (float) (numberOfShapes - 1);
    continuous = false;
    dragMode = false;
    enabled = true;
    glowRadius = 3.0f;
    backgroundColour = getColourFromHex ("2F2D2E");
    outlineColour = juce::Colours::black;
    foregroundColour = juce::Colours::white;
}

void KwJuce_ULKA_WaveDisplay::mouseDown (const juce::MouseEvent& e)
{
    // The base press handling may delete the display. The safe pointer then turns null, and the
    // flag is left alone.
    const juce::Component::SafePointer<KwJuce_ULKA_WaveDisplay> self (this);
    KwJuce_Display::mouseDown (e);

    if (self == nullptr)
        return;

    // The display's mouseUp adds one for the upper half: inverted, the upper
    // half steps to the previous shape and the lower half to the next.
    upperHalf = ! upperHalf;
}

void KwJuce_ULKA_WaveDisplay::addShapeIcon (juce::Path& path, int shape, float w, float h)
{
    // The icon box spans 60% of the width from 20% in, and 50% of the height from 20% down. ym is
    // its middle line, and y grows downward.
    const auto x0 = 0.2f * w;
    const auto y0 = 0.2f * h;
    const auto W = 0.6f * w;
    const auto H = 0.5f * h;
    const auto ym = y0 + 0.5f * H;
    constexpr auto pi = juce::MathConstants<float>::pi;

    switch (shape)
    {
        case 0: // triangle
            // One period: from the middle line up to the top at a quarter, down to the bottom at
            // three quarters, and back to the middle at the end.
            path.startNewSubPath (x0, ym);
            path.lineTo (x0 + 0.25f * W, y0);
            path.lineTo (x0 + 0.75f * W, y0 + H);
            path.lineTo (x0 + W, ym);
            break;

        case 1: // sine: over the top, down through the centre, under the bottom
            // Two elliptical arcs rotated a quarter turn. The second passes false, so it joins
            // onto the first with a line instead of starting a new sub-path.
            path.addCentredArc (x0 + 0.25f * W, ym, 0.4f * W, 0.25f * W, pi / 2.0f, pi, 11.0f * pi / 6.0f, true);
            path.addCentredArc (x0 + 0.75f * W, ym, 0.4f * W, 0.25f * W, 3.0f * pi / 2.0f, 11.0f * pi / 6.0f, pi, false);
            break;

        case 2: // rising ramp
            path.startNewSubPath (x0, y0 + 0.9f * H);
            path.lineTo (x0 + W, y0 + 0.1f * H);
            break;

        case 3: // half step
            path.startNewSubPath (x0, y0);
            path.lineTo (x0 + 0.5f * W, y0);
            path.lineTo (x0 + 0.5f * W, y0 + 0.5f * H);
            path.lineTo (x0 + W, y0 + 0.5f * H);
            break;

        case 4: // square step
            path.startNewSubPath (x0, y0);
            path.lineTo (x0 + 0.5f * W, y0);
            path.lineTo (x0 + 0.5f * W, y0 + H);
            path.lineTo (x0 + W, y0 + H);
            break;

        case 5: // random steps
        {
            // Each entry is one stair's height as a fraction of H from the top of the box; ten
            // stairs of 0.1 W each fill the width.
            static constexpr std::array<float, 10> heights { 0.23f, 0.0f, 0.7f, 0.1f, 0.2f, 0.9f, 0.65f, 1.0f, 0.15f, 0.45f };
            // The path starts on the middle line, so the first lineTo is a vertical edge to the
            // first stair.
            path.startNewSubPath (x0, ym);

            for (size_t i = 0; i < heights.size(); ++i)
            {
                const auto y = y0 + heights[i] * H;
                path.lineTo (x0 + 0.1f * (float) i * W, y);
                path.lineTo (x0 + 0.1f * (float) (i + 1) * W, y);
            }
            break;
        }

        default:
            break;
    }
}

void KwJuce_ULKA_WaveDisplay::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // Font and text are refreshed on every paint, so a resize or a text change shows on the next
    // repaint.
    displayFont = getMenloFont().withHeight (h * fontHeightFactor);
    shownText = text;

    StepperScreen::paint (*this, g, 0.02f * h, [this, w, h] (juce::Graphics& overlay, juce::Path& path)
    {
        const auto shape = (int) value;

        // A fractional or out-of-range value makes this callback add and stroke nothing. For
        // example, 2.5 gives shape 2, which differs from 2.5.
        if ((float) shape != value || shape < 0 || shape >= numberOfShapes)
            return;

        // The icon joins the frame and the chevrons, so all of them take the
        // icon's colour and width.
        addShapeIcon (path, shape, w, h);
        overlay.setColour (groupHighlight ? groupHighlightColour : foregroundColour);
        // The stroke width is 4% of the screen height.
        overlay.strokePath (path, juce::PathStrokeType (0.04f * h));
    });
}
