#pragma once

#include "controls/KwJuce_DiagonalButton.h"

// The folded corner at the bottom right of a voice module that turns it
// between its front (value 0) and its rear (value 1). A release steps the
// value, wrapping after the maximum, and asks the module to show that side
// with the action message "flip tavo,<value>". The editor's global flip
// reads and sets the value directly.
class KwJuce_ULKA_TavoFlipDiagonalButton : public KwJuce_DiagonalButton
{
public:
    KwJuce_ULKA_TavoFlipDiagonalButton() = default;

    void mouseUp (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ULKA_TavoFlipDiagonalButton)
};
