#pragma once

#include "controls/KwJuce_Button.h"

// The editor's common text button: a rounded, backlit button with a black
// frame and a glass-like face that glows in the lit colour. The body hangs
// from the top edge; the shadow margin lies below it.
class KwJuce_ULKA_Button : public KwJuce_Button
{
public:
    KwJuce_ULKA_Button();

    void paint (juce::Graphics& g) override;

    juce::Colour faceColour { 0xff9d9e93 };

    // The face: the frame's rounded rectangle shrunk by half a pixel all round.
    juce::Rectangle<float> getFaceArea() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ULKA_Button)
};
