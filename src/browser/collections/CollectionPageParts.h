#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// What the folder list, the collection list and their two panels share.
namespace CollectionPageParts
{
// Row height of both lists: twice the whole part of 35 x the font-size
// multiplier, at least 1.
int rowHeight();

// Gives child the bounds (x, y, width, height) as fractions of owner's size,
// each rounded to the nearest pixel.
void placeByFraction (juce::Component& child, const juce::Component& owner, float x, float y, float width, float height);

// Fills owner's area, one pixel beyond every edge, with the window background.
void paintBackground (juce::Graphics& g, juce::Component& owner);

// Replaces chooser by a new native one and launches it with flags (plus
// openMode on Linux, where the chooser would save otherwise); whenClosed gets
// the chosen file, or an empty File when cancelled.
void launchOpenChooser (std::unique_ptr<juce::FileChooser>& chooser, const juce::String& title, const juce::String& pattern,
                        int flags, std::function<void (const juce::File&)> whenClosed);
}
