#pragma once

#include "controls/KwJuce_Knob.h"

// The instrument's small rotary control, drawn as vectors from its width:
// a black body, a pointer outside it whose tint shows at both ends of the
// travel, the turning fluted rim, a three-disc cap carrying the velocity and
// aftertouch rings, and optionally two curved arrows around it.
//
// A linked knob mirrors this knob's value into its velocity ring: a rear-panel
// velocity-amount knob shows its amount on the main knob it modulates.
class KwJuce_ULKA_SmallKnob : public KwJuce_Knob
{
public:
    KwJuce_ULKA_SmallKnob();

    void paint (juce::Graphics& g) override;

    // Ignored entirely while locked, mirror included. Otherwise sets the
    // value as every view does and then, changed or not, copies the
    // effective value into the linked knob's velocity ring.
    void setValueNormalised (float normalised) override;

    juce::Colour knobColour;
    bool arrows = false;
    KwJuce_Knob* linkedView = nullptr;

private:
    void paintArrows (juce::Graphics& g, juce::Point<float> centre, float width);

    juce::Path texture, ring1, ring2;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ULKA_SmallKnob)
};
