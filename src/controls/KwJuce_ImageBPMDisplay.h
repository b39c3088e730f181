#pragma once

#include "controls/KwJuce_View.h"

// The tempo read-out of the keyboard strip: a small screen picture with the
// tempo in whole beats per minute written over it in a glowing monospaced
// face. Dragging up raises the tempo, a double-click restores the default.
// Writes without a host gesture; its "bg,", "eg," and "cg," texts go out
// through the action broadcaster.
class KwJuce_ImageBPMDisplay : public KwJuce_View
{
public:
    // One pixel of drag moves (0.001 x maximum) x span / 147: with the tempo
    // range 0..200 the whole range takes 735 pixels.
    static constexpr double dragPixelsDivisor = 147.0;

    KwJuce_ImageBPMDisplay();
    ~KwJuce_ImageBPMDisplay() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    // A locked display keeps its value (the binding would not write it).
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    // Stores the value as given and shows its whole part.
    void setValue (float newValue) override;
    // The binding's way in: the plain value without rounding, so that a
    // tempo of 119.99 reads 119 rather than 120.
    void setValueNormalised (float normalised) override;

    juce::Point<float> mouseDownPosition;
    float fontHeightFactor = 0.5f;
    float glowRadius = 1.0f;
    juce::Image screenImage;
    juce::GlowEffect glow;
    juce::Label valueLabel;
    bool pressed = false;

private:
    juce::String indexText() const { return juce::String (index); }
    void sendValueText();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ImageBPMDisplay)
};
