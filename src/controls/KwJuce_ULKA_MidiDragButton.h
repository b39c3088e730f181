#pragma once

#include "controls/KwJuce_ULKA_Button.h"

// The button from which the sequencer pattern is dragged out as a MIDI file.
// It only announces the drag, "midiDrag", once per press however many drag
// events follow: each announcement makes the editor write the file and start
// an outward drag, which must happen once per gesture of the user's hand.
class KwJuce_ULKA_MidiDragButton : public KwJuce_ULKA_Button,
                                   public juce::DragAndDropContainer
{
public:
    KwJuce_ULKA_MidiDragButton() = default;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

private:
    // Set by the first drag of a press; a new press clears it.
    bool dragAnnounced = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ULKA_MidiDragButton)
};
