#pragma once

#include "controls/KwJuce_View.h"

// A small numeric screen showing its value as glowing text: a number, or a
// note name. Drag mode: dragging up 10 pixels adds 1 and a double-click
// resets. Click mode: a click on the upper or lower half steps by one.
// Opens no host gesture.
class KwJuce_Display : public KwJuce_View
{
public:
    static constexpr float pixelsPerUnit = 10.0f;

    KwJuce_Display();
    ~KwJuce_Display() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    // A locked display ignores double-clicks.
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // "C-" for 0 up to "F#9" for 126; empty for any value outside that table.
    static juce::String noteName (int noteNumber);
    // The text paint shows for the current value.
    juce::String textForValue() const;

    bool noteNames = false;
    bool enabled = true;
    bool dragMode = true;
    bool pressed = false;
    bool upperHalf = false;
    float fontHeightFactor = 0.75f;
    float glowRadius = 3.0f;
    juce::String shownText;
    juce::Font displayFont;
    juce::Point<float> mouseDownPosition;
    juce::Image overlayImage;

    // Glows the overlay in foregroundColour around what it holds, then draws
    // it onto the display at the origin.
    void drawOverlayWithGlow (juce::Graphics& g);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_Display)
};
