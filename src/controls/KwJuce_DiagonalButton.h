#pragma once

#include "controls/KwJuce_Button.h"

// A push button drawn as a right triangle filling one corner of its bounds,
// like a folded-over page corner. While pressed it casts no shadow, so the
// corner seems to sink.
class KwJuce_DiagonalButton : public KwJuce_Button
{
public:
    KwJuce_DiagonalButton();

    void paint (juce::Graphics& g) override;

    // False: the top-left half of the bounds; true: the bottom-right half.
    bool bottomRight = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_DiagonalButton)
};
