#pragma once

#include "browser/lookandfeel/ZUZ_StyleSheet.h"

// The instrument's palette for the browser and its alert boxes.
class ULKA_ZUZ_StyleSheet : public ZUZ_StyleSheet
{
public:
    ULKA_ZUZ_StyleSheet();

    juce::Colour getMainAccentColour() override;
    // The background darkened to 5/7 in each channel: 0xff232320.
    juce::Colour getDarkBackgroundColour() override;
    juce::Colour getBackgroundColour() override;
    juce::Colour getLightBackgroundColour() override;
    juce::Colour getTextColour() override;

    juce::Colour accent { 0xffe9e2d7 };
    juce::Colour background { 0xff31322d };
};
