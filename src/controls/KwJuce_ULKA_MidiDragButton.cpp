#include "controls/KwJuce_ULKA_MidiDragButton.h"

void KwJuce_ULKA_MidiDragButton::mouseDown (const juce::MouseEvent& e)
{
    dragAnnounced = false;
    KwJuce_ULKA_Button::mouseDown (e);
}

void KwJuce_ULKA_MidiDragButton::mouseDrag (const juce::MouseEvent&)
{
    // Neither the lock nor learn mode holds the pattern back.
    if (std::exchange (dragAnnounced, true))
        return;

    sendActionMessage ("midiDrag");
}
