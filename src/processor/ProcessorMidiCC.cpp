#include "processor/PluginProcessor.h"

#include "engine/voice/ulkavoice.h"

//==============================================================================
// Audio thread. Mapped parameters are set the way JUCE's own plug-in wrappers
// apply host automation on this thread: setValue, then the value-changed
// message to the parameter's listeners. Every listener of our parameters
// only stores the value or queues it without waiting (the engine-parameter
// queue, the parameter state's atomics, the wrapper's cache for the host),
// and the listener lock JUCE takes there is contended only while a listener
// is being added or removed.
void UlkaAudioProcessor::handleMappedController (int channel, int controller, int value)
{
    if (midiCCHandler.isLearnArmed())
    {
        midiCCHandler.collectForLearning (channel, controller, value);
        return;
    }

    const float linear = static_cast<float> (value) / 127.0f;
    const int editMode = currentEditMode.load();

    midiCCHandler.forEachMappingOf (controller, [&] (const MidiCCHandler::Mapping& mapping)
    {
        auto* target = mapping.parameter;

        if (mapping.moduleNumber != 0)
        {
            if (editMode == singleEditMode)
            {
                // Only a module the controller's channel last played follows.
                const auto index = static_cast<size_t> (mapping.moduleNumber - 1);

                if (index >= voices.size() || voices[index]->midiChannel != channel)
                    return;
            }
            else
            {
                // Module 1 takes the change; its links carry it to the others
                // as the edit mode prescribes.
                target = mapping.moduleOneParameter;
            }
        }

        if (target == nullptr)
            return;

        const float newValue = mapping.cubic ? linear * linear * linear : linear;
        target->setValue (newValue);
        target->sendValueChangedMessageToListeners (newValue);
    });
}

//==============================================================================
void UlkaAudioProcessor::announceLearnModeAfterPatchChange()
{
    if (midiCCHandler.isLearnArmed())
        sendActionMessage ("setLearnMode");
}
