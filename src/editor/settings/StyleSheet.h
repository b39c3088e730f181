#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kestrow::gui
{
// The maker's own dialog colours.
struct StyleSheet
{
    static constexpr juce::uint32 Orange = 0xfffe5000;
    static constexpr juce::uint32 DarkGrey = 0xff1f201f;
};
}
