#pragma once

#include "controls/KwJuce_Button.h"
#include "controls/ShortestNumberText.h"

// The release of the buttons that announce their state instead of telling a
// listener (the module ZOOM button, the global FLIP button): outside learn
// mode the value steps back to its minimum from its maximum, otherwise one
// up (a toggle for 0..1), without notifying anyone; the gesture the press
// opened, if any, is closed; then "<word>,<value>" is sent, in learn mode
// too, with the unchanged value. The lock is not looked at.
inline void steppingRelease (KwJuce_Button& button, HeldGesture& gesture, const juce::String& word)
{
    if (! button.learnMode)
    {
        button.pressed = false;
        button.setValue (button.getEffectiveValue() == button.maximum ? button.minimum : button.value + 1.0f);
    }

    gesture.end();
    button.sendActionMessage (word + "," + shortestNumberText (button.getEffectiveValue()));
    button.repaint();
}
