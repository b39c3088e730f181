#include "processor/PluginProcessor.h"

#include "engine/voice/SimpleVoice.h"
#include "engine/voice/ulkavoice.h"
#include "params/StateIdentifiers.h"

void UlkaAudioProcessor::applyUserSetting (const juce::ValueTree& settings, const juce::Identifier& property)
{
    namespace SN = Constants::StateNodes;
    const auto& value = settings.getProperty (property);

    if (property == SN::TailOffOnTransportStop)
    {
        tailOffOnTransportStop.exchange (static_cast<bool> (value));
    }
    else if (property == SN::LegatoPortamentoState)
    {
        voiceAllocator->legatoPortamento.exchange (static_cast<bool> (value));
    }
    else if (property == SN::ActiveMIDIChannel)
    {
        // The allocator belongs to the audio thread: the voices are silenced
        // and the held notes emptied there, at the start of the next block,
        // before that block's MIDI.
        midiChannelChanging.exchange (true);
        activeMidiChannel.exchange (static_cast<int> (value));
        voiceAllocator->requestReset();
        midiChannelChanging.exchange (false);
    }
    else if (property == SN::FilterTracking)
    {
        // The next block recomputes each module's cutoff tracking.
        for (auto* voice : voices)
        {
            voice->keyscaleCurveOn.exchange (static_cast<bool> (value));
            voice->keyscaleCurveChanged.exchange (true);
        }
    }
}
