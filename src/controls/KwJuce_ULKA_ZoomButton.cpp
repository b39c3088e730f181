#include "controls/KwJuce_ULKA_ZoomButton.h"

#include "controls/SteppingRelease.h"

void KwJuce_ULKA_ZoomButton::mouseUp (const juce::MouseEvent&)
{
    // A locked module can still be zoomed.
    steppingRelease (*this, gesture, "zoom");
}
