/*
 * Sends each value change either down the full group-and-offset path or, while a Vintage gesture
 * is open, to the bound control alone. The gesture state goes from the listener callback into an
 * atomic flag, and then into a plain copy that is read on the message thread.
 */
#include "modules/PassiveAttachment.h"

#include "params/ParameterSuffix.h"

PassiveAttachment::PassiveAttachment (juce::RangedAudioParameter* parameterToBind, KwJuce_View& control,
                                      std::array<KwJuce_View*, 7> related, juce::UndoManager* undo,
                                      KwJuce_TextDisplay* textDisplay, juce::AudioProcessorValueTreeState* state,
                                      const std::vector<ulkavoice*>& voices)
    : GroupAndOffsetAttachment (parameterToBind, control, related, undo, textDisplay, state, voices)
{
    // Without a parameter state there is no Vintage parameter: the assert fires in debug builds,
    // and the gesture never opens.
    if (parameterState != nullptr)
        vintage = parameterState->getParameter (ParameterSuffix::Global::GlobalVintage);

    jassert (vintage != nullptr);

    if (vintage != nullptr)
        vintage->addListener (this);
}

PassiveAttachment::~PassiveAttachment()
{
    if (vintage != nullptr)
        vintage->removeListener (this);

    // Drops a copy still queued, so handleAsyncUpdate does not run on a destroyed object.
    cancelPendingUpdate();
}

void PassiveAttachment::setValue (float plainValue)
{
    if (! vintageGestureActive)
    {
        GroupAndOffsetAttachment::setValue (plainValue);
        return;
    }

    // A locked or inactive control is left alone; otherwise only this control moves, given the
    // value in the 0 to 1 range.
    if (! view.locked && active)
        view.setValueNormalised (parameter->convertTo0to1 (plainValue));
}

void PassiveAttachment::parameterGestureChanged (int, bool gestureIsStarting)
{
    vintageGestureFlag.store (gestureIsStarting);

    // On the message thread the copy is taken at once, so a setValue that follows sees the new
    // state without waiting.
    if (juce::MessageManager::existsAndIsCurrentThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

void PassiveAttachment::handleAsyncUpdate()
{
    vintageGestureActive = vintageGestureFlag.load();
}
