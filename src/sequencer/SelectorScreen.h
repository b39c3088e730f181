#pragma once

#include "controls/KwJuce_Display.h"

// The look of the sequencer page's two selector read-outs (scale and reverb
// preset): a dark field with a black frame and one glowing white name. The
// name's height follows the display's width.
namespace SelectorScreen
{
// The settings both selectors start from: stepping by clicks (no drag
// editing), a faint glow, white text on the dark field in a black frame.
void applyLook (KwJuce_Display& display, float fontHeightFactor);

// Paints the field, the frame and the name into a box as wide as the display
// and 0.75 of its height, centred on (textCentreX * width, height / 2).
void paint (KwJuce_Display& display, juce::Graphics& g, const juce::String& name,
            float textCentreX, juce::Justification justification);

// A right-button or Command click, which opens a selector's menu.
bool isPopupClick (const juce::MouseEvent& e);
}
