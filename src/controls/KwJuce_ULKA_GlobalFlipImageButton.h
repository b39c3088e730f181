#pragma once

#include "controls/KwJuce_ULKA_ImageButton.h"

// The global FLIP button: its release steps the value and announces
// "global flip,<value>" (all modules to their rear or their front panels).
class KwJuce_ULKA_GlobalFlipImageButton : public KwJuce_ULKA_ImageButton
{
public:
    KwJuce_ULKA_GlobalFlipImageButton() = default;

    void mouseUp (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ULKA_GlobalFlipImageButton)
};
