#pragma once

#include "controls/KwJuce_Knob.h"

#include <array>

// The instrument's large rotary control: a skirt lit from above, a dark body
// with the turning fluted rim and a dished cap, the velocity and aftertouch
// rings on the skirt just outside the body, and a light pointer wedge on top.
// Its geometry is cached by resized().
class KwJuce_ULKA_LargeKnob : public KwJuce_Knob
{
public:
    KwJuce_ULKA_LargeKnob();

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Builds the fluted rim for this knob's size and position into texture;
    // subclasses with their own look draw the same rim.
    void makeKnobTexure (juce::Path& texture) const;

    // No user sets another: the first cap disc is invisible and the cap's
    // gradient starts transparent.
    juce::Colour capColour = juce::Colour (0x00000000);

protected:
    struct Geometry
    {
        juce::Rectangle<float> bounds;
        juce::Point<float> centre;
        float skirtRadius = 0, bodyRadius = 0, pointerBaseRadius = 0;
        std::array<float, 3> capRadii {};
        juce::Point<float> skirtLight, skirtDark, rimLight, rimDark, capLight, capDark;
    };

    Geometry geometry;
    juce::Path texture, ring1, ring2;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ULKA_LargeKnob)
};
