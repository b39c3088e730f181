#pragma once

#include <juce_graphics/juce_graphics.h>

// The controller number that a control shows over itself in MIDI-learn mode.
//
// Each control lays the number out in its own box; on thin or small controls
// that box is narrower than the number or the font is taller than the
// control, which showed "7..." for 74 or a band cut out of the digits. The
// label keeps the control's own box and font wherever the number fits there
// whole, and otherwise fits the number, whole and centred, into the
// overlay's area.
namespace LearnNumberLabel
{
// "--" for a control without a controller (-1), else the number.
juce::String textFor (int ccNumber);

// Draws text in the current colour: in box with font when it fits whole
// inside area there, else centred in area at the largest height up to the
// font's that fits.
void draw (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Rectangle<int> box,
           juce::Rectangle<int> area);
}
