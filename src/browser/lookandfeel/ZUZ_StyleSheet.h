#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The palette and fonts that the patch browser and the in-window alerts take
// their look from. Products derive their own sheet and change the palette
// by overriding the colour getters; nothing reads the members directly. The
// look-and-feel that owns a sheet fills onColoursChanged so that it re-reads
// the colours.
class ZUZ_StyleSheet
{
public:
    ZUZ_StyleSheet() = default;
    ZUZ_StyleSheet (juce::Colour mainAccent, juce::Colour darkBackground,
                    juce::Colour background, juce::Colour lightBackground);
    virtual ~ZUZ_StyleSheet();

    virtual juce::Colour getMainAccentColour();
    virtual juce::Colour getDarkBackgroundColour();
    virtual juce::Colour getBackgroundColour();
    virtual juce::Colour getLightBackgroundColour();
    // White; the base sheet keeps no member for it.
    virtual juce::Colour getTextColour();
    // Both the regular font.
    virtual juce::Font getCustomFont();
    virtual juce::Font getHeaderFont();

    // "Sintony" at 29 x fontSizeMultiplier.
    static juce::Font getRegularFont();
    // "Oswald" at 39 x fontSizeMultiplier.
    static juce::Font getOswaldFont();

    // Scales the browser's fonts, its edit-list rows and the in-window alert
    // boxes; read at every use.
    static inline float fontSizeMultiplier = 1.0f;

    juce::Colour mainAccentColour { 0xfffe5000 };
    juce::Colour darkBackgroundColour { 0xff2b2b2b };
    juce::Colour backgroundColour { 0xff383838 };
    juce::Colour lightBackgroundColour { 0xffe3e3e3 };
    std::function<void()> onColoursChanged;

private:
    JUCE_DECLARE_NON_COPYABLE (ZUZ_StyleSheet)
};
