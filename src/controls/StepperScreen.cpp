/*
 * Paints a stepping screen in two layers: drawField puts the gradient field and frame straight
 * onto the component, and everything else goes into a fresh overlay image that drawOverlayWithGlow
 * draws last. One path is shared by every stage. drawField adds the frame rectangle to it,
 * addChevrons appends the chevrons, and the content may append its own lines. After the overlay is
 * finished, the whole path is stroked once more on the component in the outline colour.
 */
#include "controls/StepperScreen.h"

namespace StepperScreen
{
namespace
{
void drawField (juce::Graphics& g, const KwJuce_Display& display, juce::Path& path)
{
    const auto w = (float) display.getWidth();
    const auto h = (float) display.getHeight();

    g.setGradientFill (juce::ColourGradient (juce::Colours::black, w / 2.0f, 0.0f,
                                             juce::Colour (0xff555555), w / 2.0f, h, false));
    g.fillRect (display.getLocalBounds());

    path.addRectangle (0.0f, 0.0f, w, h);
    g.setColour (display.outlineColour);
    g.strokePath (path, juce::PathStrokeType ((float) display.outlineThickness));
}

void addChevrons (juce::Graphics& overlay, const KwJuce_Display& display, juce::Path& path, float strokeWidth)
{
    const auto w = (float) display.getWidth();
    const auto h = (float) display.getHeight();

    const auto addChevron = [&] (float outerY, float innerY)
    {
        // The chevrons sit at the screen's right end: arms at 0.8 and 0.9 of the width, apex at
        // 0.85.
        path.startNewSubPath (0.8f * w, innerY * h);
        path.lineTo (0.85f * w, outerY * h);
        path.lineTo (0.9f * w, innerY * h);
        overlay.setColour (display.foregroundColour);
        // Each call strokes the whole path built so far, the frame rectangle included. After the
        // second chevron, the frame and the first chevron are therefore stroked into the overlay
        // again.
        overlay.strokePath (path, juce::PathStrokeType (strokeWidth));
    };

    // Apex at 0.1 of the height above arms at 0.2 makes an up chevron; for h = 50 the apex is at y
    // 5 and the arms at y 10. It is left out at the minimum because the value cannot go lower.
    if (display.value != display.minimum)
        addChevron (0.1f, 0.2f);

    if (display.value != display.maximum)
        addChevron (0.9f, 0.8f);
}
}

void paint (KwJuce_Display& display, juce::Graphics& g, float chevronStrokeWidth, const Content& content,
            juce::Rectangle<float> textArea)
{
    const auto w = display.getWidth();
    const auto h = display.getHeight();

    // A zero-sized display has nothing to show, and the overlay image is only made with positive
    // sides.
    if (w <= 0 || h <= 0)
        return;

    // Cleared on creation, so strokes from the previous paint do not remain in the overlay.
    display.overlayImage = juce::Image (juce::Image::ARGB, w, h, true);
    juce::Path path;

    {
        // The scope ends this context before drawOverlayWithGlow reads the image.
        juce::Graphics overlay (display.overlayImage);
        // The field is drawn on g, not into the overlay, so it lies beneath the glow.
        drawField (g, display, path);
        addChevrons (overlay, display, path, chevronStrokeWidth);

        if (content)
            content (overlay, path);

        overlay.setColour (display.foregroundColour);
        overlay.setFont (display.displayFont);
        // For w = 100 and h = 40 the default area is x 0, y 20 - 15 = 5, width 100, height 30. For
        // an odd width such as 101, x comes out as 50 - 50.5 = -0.5.
        if (textArea.isEmpty())
            textArea = { (float) (w / 2) - (float) w / 2.0f, (float) (h / 2) - 0.375f * (float) h, (float) w, 0.75f * (float) h };

        overlay.drawText (display.shownText, textArea, juce::Justification::centred, true);
    }

    // Done after the overlay scope, so the frame, the chevrons and any content lines also appear
    // unglowed on the component, under the overlay.
    g.setColour (display.outlineColour);
    g.strokePath (path, juce::PathStrokeType ((float) display.outlineThickness));

    display.drawOverlayWithGlow (g);
}
}
