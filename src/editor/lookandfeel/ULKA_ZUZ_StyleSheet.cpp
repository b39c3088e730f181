/*
 * Each getter reads the public members accent and background, not the colours handed to the base
 * constructor. The text colour is the same as the accent colour.
 */
#include "editor/lookandfeel/ULKA_ZUZ_StyleSheet.h"

ULKA_ZUZ_StyleSheet::ULKA_ZUZ_StyleSheet()
    : ZUZ_StyleSheet (juce::Colour (0xfffe5000), juce::Colour (0xff2b2b2b),
                      juce::Colour (0xff383838), juce::Colour (0xffe3e3e3))
{
}

juce::Colour ULKA_ZUZ_StyleSheet::getMainAccentColour() { return accent; }

juce::Colour ULKA_ZUZ_StyleSheet::getDarkBackgroundColour()
{
    // Each colour channel is scaled and truncated while alpha is kept, so a channel of 100 becomes
    // 71.
    auto darker = [] (juce::uint8 channel) { return (juce::uint8) ((float) channel * 0.71428573f); };
    return juce::Colour (darker (background.getRed()), darker (background.getGreen()),
                         darker (background.getBlue()), background.getAlpha());
}

juce::Colour ULKA_ZUZ_StyleSheet::getBackgroundColour() { return background; }
juce::Colour ULKA_ZUZ_StyleSheet::getLightBackgroundColour() { return lightBackgroundColour; }
juce::Colour ULKA_ZUZ_StyleSheet::getTextColour() { return accent; }
