#include "processor/PluginProcessor.h"

#include "engine/simpleparameter.h"
#include "engine/simplevoice.h"
#include "engine/ulkavoice.h"

#include <cmath>

//==============================================================================
void UlkaAudioProcessor::prepareToPlay (double newSampleRate, int)
{
    // A host that names no usable rate keeps the engine at the rate it has.
    if (! (newSampleRate > 0.0) || ! std::isfinite (newSampleRate))
        return;

    SimpleObject::setSampleRate (newSampleRate);
}

//==============================================================================
void UlkaAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // 1. Module locks handed over by the message thread, and the allocator's
    //    own requests from other threads.
    for (auto& slot : tavoLockFlags)
        slot.applyIfSet();

    voiceAllocator->applyPendingRequests();

    // 2. Engine parameters, unless a patch is being applied: its values reach
    //    the voices together in the first block after it.
    if (! patchLoading.load())
    {
        drainEngineParameterQueue (paramQueue, paramDrainBuffer);

        for (auto* voice : voices)
            if (voice->keyscaleCurveChanged.exchange (false))
                voice->setVCFCutoffVelocity();
    }

    const juce::ScopedNoDenormals noDenormals;
    buffer.clear();
}

//==============================================================================
void UlkaAudioProcessor::advanceDriftNoise() noexcept
{
    double white = 0.0, pink = 0.0;
    driftNoise.next (white, pink);

    const auto index = static_cast<size_t> (noiseRingIndex);
    whiteNoiseRing[index] = white;
    pinkNoiseRing[index] = pink;

    if (++noiseRingIndex >= driftRingLength)
        noiseRingIndex = 0;
}
