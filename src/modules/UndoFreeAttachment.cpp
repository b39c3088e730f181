#include "modules/UndoFreeAttachment.h"

UndoFreeAttachment::UndoFreeAttachment (juce::RangedAudioParameter* parameterToBind, KwJuce_View& control,
                                        KwJuce_TextDisplay* textDisplay,
                                        juce::AudioProcessorValueTreeState& parameterState)
    : GUIAttachment (parameterToBind, control, nullptr, textDisplay, false),
      state (parameterState)
{
}

void UndoFreeAttachment::componentValueChanged (KwJuce_View* changed)
{
    GUIAttachment::componentValueChanged (changed);

    if (! isActive() || view.locked)
        return;

    // The same property the state's flush compares with (its "value" of the
    // parameter's child), so the flush finds it current.
    auto node = state.state.getChildWithProperty ("id", parameter->getParameterID());

    if (node.isValid())
        node.setProperty ("value", parameter->convertFrom0to1 (parameter->getValue()), nullptr);
}
