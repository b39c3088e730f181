#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ulka::test
{
// The pixels of a screen area as the X server shows them, read from the root
// window: what a person would see there, including the plug-in's own native
// window inside the host's. Opaque ARGB; null when no display can be opened
// or the area lies off the screen.
juce::Image grabScreenArea (juce::Rectangle<int> area);
}
