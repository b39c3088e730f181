#include "controls/KwJuce_ULKA_GlobalFlipImageButton.h"

#include "controls/SteppingRelease.h"

void KwJuce_ULKA_GlobalFlipImageButton::mouseUp (const juce::MouseEvent&)
{
    // Normally unbound; should an owner bind it, the press's gesture is closed.
    steppingRelease (*this, gesture, "global flip");
}
