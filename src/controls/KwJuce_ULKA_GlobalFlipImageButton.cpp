#include "controls/KwJuce_ULKA_GlobalFlipImageButton.h"

#include "controls/ReleaseStepValue.h"
#include "controls/ShortestNumberText.h"

void KwJuce_ULKA_GlobalFlipImageButton::mouseUp (const juce::MouseEvent&)
{
    if (! learnMode)
    {
        pressed = false;
        setValue (releaseStepValue (*this));
    }

    // The button is normally unbound; should an owner bind it, the press's
    // gesture is closed here and no other.
    gesture.end();

    // Sent in learn mode too, with the unchanged value.
    sendActionMessage ("global flip," + shortestNumberText (getEffectiveValue()));
    repaint();
}
