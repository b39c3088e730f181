/*
 * Steps the flip value on release, wrapping past the maximum to the minimum, then announces the
 * new side.
 */
#include "modules/KwJuce_ULKA_TavoFlipDiagonalButton.h"

void KwJuce_ULKA_TavoFlipDiagonalButton::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    gesture.end();

    const auto next = std::floor (value) + 1.0f;
    setValue (next > maximum ? minimum : next);

    sendActionMessage ("flip tavo," + juce::String (juce::roundToInt (value)));
    repaint();
}
