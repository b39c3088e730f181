#pragma once

#include "controls/HeldGesture.h"
#include "controls/KwJuce_View.h"

// A rotary control edited by dragging vertically: 147 pixels of drag move the
// value by the range's maximum; Shift, or a click near the centre when that
// is enabled, gives a fine drag. The press opens a host gesture and the
// release closes it. Holds the data the instrument knobs draw from.
class KwJuce_Knob : public KwJuce_View
{
public:
    static constexpr float pixelsPerMaximum = 147.0f;

    KwJuce_Knob() = default;

    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override {}
    void paintMIDICC (juce::Graphics& g) override;

    // The edit-mode glow of the instrument knobs: a radial gradient from
    // colour at centre to 60 % black at 0.65 of the knob's height.
    static void makeGlowFromCenter (juce::Graphics& g, juce::Colour colour, juce::Point<float>& centre,
                                    int width, int height);

    // The ring amounts are message-thread state that paint reads without a
    // lock: amounts that change on host or audio threads are brought here
    // first (AsyncAudioParameterListener). Both store and repaint.
    void setVelocityRingAmount (float amount);
    void setAftertouchRingAmount (float amount);

    float rotaryStart = juce::MathConstants<float>::pi * 0.75f;
    float rotaryRange = juce::MathConstants<float>::pi * 1.5f;
    juce::Point<float> mouseDownPosition;
    juce::Point<float> dragPosition;
    float velocityRingAmount = 0.0f;
    float aftertouchRingAmount = 0.0f;
    juce::Colour overlapColour = juce::Colour (0x00000000);
    bool aftertouchRingOn = false;
    int aftertouchRingInset = 0;
    int aftertouchRingThickness = 0;
    juce::Colour aftertouchRingColour = juce::Colour (0x00000000);
    bool velocityRingOn = false;
    int velocityRingInset = 0;
    int velocityRingThickness = 0;
    juce::Colour velocityRingColour = juce::Colour (0x00000000);
    bool capOn = false;
    float capRadius = 0.0f;
    bool ringsOn = false;
    int knobMargin = 0;
    float bodyInset = 0.0f;
    float pointerHalfAngle = 0.0f;
    juce::Colour pointerTintColour = juce::Colour (0x00000000);
    bool fineMode = false;
    float fineFactor = 0.2f;
    bool stepOnRightOrCtrlDrag = false;
    bool centreClickIsFine = false;
    int dragModifiers = 0;

private:
    HeldGesture gesture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_Knob)
};
