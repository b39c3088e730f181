/*
 * Gives the sheet its palette and fonts. The four palette getters return the members, which the
 * colour constructor sets and the default one leaves at their initialisers, while text is always
 * white. The custom and header fonts both fall back to the regular Sintony font. Sintony and
 * Oswald are built at each call from the static multiplier, so a change to it reaches every font
 * asked for afterwards.
 */
#include "browser/lookandfeel/ZUZ_StyleSheet.h"

#include "controls/EmbeddedTypefaces.h"

ZUZ_StyleSheet::ZUZ_StyleSheet (juce::Colour mainAccent, juce::Colour darkBackground,
                                juce::Colour background, juce::Colour lightBackground)
    : mainAccentColour (mainAccent),
      darkBackgroundColour (darkBackground),
      backgroundColour (background),
      lightBackgroundColour (lightBackground)
{
}

ZUZ_StyleSheet::~ZUZ_StyleSheet() = default;

juce::Colour ZUZ_StyleSheet::getMainAccentColour() { return mainAccentColour; }
juce::Colour ZUZ_StyleSheet::getDarkBackgroundColour() { return darkBackgroundColour; }
juce::Colour ZUZ_StyleSheet::getBackgroundColour() { return backgroundColour; }
juce::Colour ZUZ_StyleSheet::getLightBackgroundColour() { return lightBackgroundColour; }
juce::Colour ZUZ_StyleSheet::getTextColour() { return juce::Colours::white; }

juce::Font ZUZ_StyleSheet::getCustomFont() { return getRegularFont(); }
juce::Font ZUZ_StyleSheet::getHeaderFont() { return getRegularFont(); }

// The families are asked for by name and drawn with the embedded faces, so
// they look the same whichever look-and-feel is the process default.
juce::Font ZUZ_StyleSheet::getRegularFont()
{
    // At the default multiplier of 1 this is 29; at 1.5 it becomes 43.5.
    return kestrow::EmbeddedTypefaces::font ("Sintony", 29.0f * fontSizeMultiplier);
}

juce::Font ZUZ_StyleSheet::getOswaldFont()
{
    // At the default multiplier this is 39; at 1.5 it becomes 58.5.
    return kestrow::EmbeddedTypefaces::font ("Oswald", 39.0f * fontSizeMultiplier);
}
