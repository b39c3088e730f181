#pragma once

#include "controls/KwJuce_Display.h"

// The look shared by the rear panels' stepping screens (aftertouch
// destination, LFO shape): a dark gradient field, a frame, and a chevron at
// each end that the value can still move towards, stroked in glowing lines.
namespace StepperScreen
{
// Fills the field, strokes the frame in the outline colour and appends it to
// path.
void drawField (juce::Graphics& g, const KwJuce_Display& display, juce::Path& path);

// Appends the up chevron unless the value is the minimum and the down chevron
// unless it is the maximum, stroking the whole path into the overlay in the
// foreground colour after each.
void addChevrons (juce::Graphics& overlay, const KwJuce_Display& display, juce::Path& path, float strokeWidth);

// The text box of the display screens: centred, 0.75 of the height.
juce::Rectangle<float> textBox (int w, int h);
}
