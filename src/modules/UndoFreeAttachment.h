#pragma once

#include "controls/GUIAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>

// A plain binding whose edits never enter the undo history, for buttons
// whose state the user does not expect an undo to take back (mute, solo,
// copy, paste).
//
// Leaving the undo manager out is not enough: the parameter state writes
// every changed value into its tree on its own timer, through its undo
// manager, into whatever transaction is open then (a knob drag's, say). So
// after each edit this binding writes the value into the state's tree itself,
// without undo, and the state's flush finds nothing left to record.
class UndoFreeAttachment : public GUIAttachment
{
public:
    UndoFreeAttachment (juce::RangedAudioParameter* parameter, KwJuce_View& view, KwJuce_TextDisplay* display,
                        juce::AudioProcessorValueTreeState& parameterState);

    void componentValueChanged (KwJuce_View* changed) override;

private:
    juce::AudioProcessorValueTreeState& state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UndoFreeAttachment)
};
