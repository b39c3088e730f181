#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The palette and fonts that the patch browser and the in-window alerts take
// their look from. Products derive their own sheet; the look-and-feel that
// owns a sheet fills onChange so that it re-reads the colours.
class ZUZ_StyleSheet
{
public:
    ZUZ_StyleSheet (juce::Colour mainAccent, juce::Colour darkBackground,
                    juce::Colour background, juce::Colour lightBackground);
    virtual ~ZUZ_StyleSheet();

    virtual juce::Colour getMainAccentColour();
    virtual juce::Colour getDarkBackgroundColour();
    virtual juce::Colour getBackgroundColour();
    virtual juce::Colour getLightBackgroundColour();
    virtual juce::Colour getTextColour();
    // "Sintony" at 29 x fontSizeMultiplier.
    virtual juce::Font getCustomFont();
    virtual juce::Font getHeaderFont();

    // "Oswald" at 39 x fontSizeMultiplier.
    static juce::Font getOswaldFont();

    // Scales the browser's fonts and the in-window alert boxes.
    static inline float fontSizeMultiplier = 1.0f;

    juce::Colour mainAccentColour;
    juce::Colour darkBackgroundColour;
    juce::Colour backgroundColour;
    juce::Colour lightBackgroundColour;
    std::function<void()> onChange;

private:
    JUCE_DECLARE_NON_COPYABLE (ZUZ_StyleSheet)
};
