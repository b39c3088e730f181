#pragma once

#include "controls/KwJuce_Display.h"

#include <functional>

// The look shared by the rear panels' stepping screens (aftertouch
// destination, LFO shape): a dark gradient field, a frame, a chevron at each
// end that the value can still move towards, the screen's own lines and its
// text, all in glowing strokes.
namespace StepperScreen
{
// Draws into the display's overlay between the chevrons and the text; it may
// append to the path that holds the frame and the chevrons.
using Content = std::function<void (juce::Graphics& overlay, juce::Path& path)>;

// Paints the display: the field, the frame in the outline colour, the up
// chevron unless the value is the minimum and the down chevron unless it is
// the maximum (the path stroked into the overlay in the foreground colour
// after each, chevronStrokeWidth wide), the content, the display's shownText
// in its displayFont, the path once more in the outline colour, and last the
// overlay with its glow. The text is centred in textArea, or, when that is
// empty, in the display's full width and middle three quarters.
void paint (KwJuce_Display& display, juce::Graphics& g, float chevronStrokeWidth, const Content& content,
            juce::Rectangle<float> textArea = {});
}
