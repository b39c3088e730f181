#pragma once

#include "controls/KwJuce_Button.h"

// A push button whose look is one of two frames of a picture: the left half
// while off, the right half while the value is at its maximum, stretched over
// the whole button.
class KwJuce_ImageButton : public KwJuce_Button
{
public:
    KwJuce_ImageButton() = default;

    void paint (juce::Graphics& g) override;

    juce::Image image;

    // The source area of one frame; a null image gives an empty area.
    juce::Rectangle<int> frameArea (bool on) const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ImageButton)
};
