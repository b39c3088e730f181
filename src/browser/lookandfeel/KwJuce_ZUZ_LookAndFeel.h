#pragma once

#include "editor/lookandfeel/ZUZ_StyleSheet.h"

#include <memory>

// The browser's look-and-feel: owns its style sheet, takes the library's
// colours from it and paints the in-window alert boxes. Family names that the
// sheet's fonts ask for resolve to the embedded faces.
class KwJuce_ZUZ_LookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit KwJuce_ZUZ_LookAndFeel (std::unique_ptr<ZUZ_StyleSheet> sheet);
    ~KwJuce_ZUZ_LookAndFeel() override;

    virtual void drawMidiNoteSlider (juce::Graphics&, juce::Slider*) {}
    virtual void drawKw_Alert (juce::Graphics& g, juce::Rectangle<int> area, juce::String title, juce::String message);
    virtual void initColours();

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    ZUZ_StyleSheet& getStyleSheet() noexcept { return *styleSheet; }

    // How an in-window alert box is laid out: the box's share of the area
    // (before the font-size multiplier), the title font's scale, the message
    // font's scale and the message's smallest horizontal squeeze.
    struct AlertStyle
    {
        float areaFraction;
        float titleScale;
        float messageScale;
        float messageMinimumHorizontalScale;
    };

    // The box of an in-window alert inside its area, centred.
    static juce::Rectangle<int> alertBox (juce::Rectangle<int> area, float areaFraction, float multiplier);

protected:
    void paintAlert (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                     const juce::String& message, const AlertStyle& style);

    // The logo drawn in the corner of the alert boxes; null when it cannot be decoded.
    virtual juce::Image getAlertLogo();

    float buttonFontFactor = 0.8f;

private:
    std::unique_ptr<ZUZ_StyleSheet> styleSheet;
};
