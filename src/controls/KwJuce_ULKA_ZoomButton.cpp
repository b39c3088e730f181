#include "controls/KwJuce_ULKA_ZoomButton.h"

#include "controls/ReleaseStepValue.h"
#include "controls/ShortestNumberText.h"

void KwJuce_ULKA_ZoomButton::mouseUp (const juce::MouseEvent&)
{
    // The lock is not tested: a locked module can still be zoomed.
    if (! learnMode)
    {
        pressed = false;
        setValue (releaseStepValue (*this));
    }

    // Only the gesture the press opened (none in learn mode or while locked).
    gesture.end();

    // Sent in learn mode too, with the unchanged value.
    sendActionMessage ("zoom," + shortestNumberText (getEffectiveValue()));
    repaint();
}
