#pragma once

#include "browser/lookandfeel/KwJuce_ZUZ_LookAndFeel.h"

// The instrument's browser look-and-feel: its own square-cornered buttons,
// button font, audition-note slider and a larger alert box; the rest is the
// browser library's. It re-reads its colours whenever its style sheet
// announces a change.
class ULKA_ZUZ_LF : public KwJuce_ZUZ_LookAndFeel
{
public:
    explicit ULKA_ZUZ_LF (std::unique_ptr<ZUZ_StyleSheet> sheet);

    // A vertical gradient from the background at brightness 0.22 down to
    // the background; the text colour, dimmed, while hovered or held.
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    // Oswald at 0.8 x the button height; a font-size multiplier below 2/3
    // shrinks it, a larger one never makes it taller.
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawMidiNoteSlider (juce::Graphics& g, juce::Slider* slider) override;
    // 70 % of the area (times the font-size multiplier), title at 1.35 x
    // Oswald's height, message in the sheet's font, never squeezed.
    void drawKw_Alert (juce::Graphics& g, juce::Rectangle<int> area, juce::String title, juce::String message) override;

    static constexpr AlertStyle alertStyle { 0.7f, 2.5f / 6.0f, 1.0f / 6.0f, 1.35f, 1.0f, 1.0f, 0.0f };

private:
    // The button's face: the gradient (or the hover and press fill) in the
    // inner rectangle, rounded by 3, with a thin accent outline.
    void paintFace (juce::Graphics& g, juce::Rectangle<float> inner, bool highlighted, bool down, bool squareUnderlay);
};
