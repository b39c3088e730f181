#pragma once

#include "controls/KwJuce_ULKA_LargeKnob.h"

// A module's LEVEL knob on its group volume panel: the large knob's body,
// rim and cap, the velocity ring (first) and the aftertouch ring (second)
// measured from the knob's position, a white pointer, and a red glow while
// the module is silent, that is, while its level is exactly 0 or it carries
// the muted look (the module muted, or its group's amplitude at 0). Otherwise
// the edit-mode glow, as on every knob; a locked knob never glows.
//
// It keeps nothing of its own: every paint works its geometry out from the
// knob's current size.
class KwJuce_ULKA_LargeAmpKnob : public KwJuce_ULKA_LargeKnob
{
public:
    KwJuce_ULKA_LargeAmpKnob() = default;
    ~KwJuce_ULKA_LargeAmpKnob() override = default;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ULKA_LargeAmpKnob)
};
