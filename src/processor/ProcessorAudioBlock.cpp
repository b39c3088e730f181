#include "processor/PluginProcessor.h"

#include "engine/dsp/Simd.h"
#include "engine/framework/SimpleParam.h"
#include "engine/voice/SimpleVoice.h"
#include "engine/voice/ulkavoice.h"
#include "processor/HostPlayHeadReading.h"

#include <algorithm>
#include <cmath>

namespace
{
namespace simd = kestrow::simd;

constexpr double tableLength = WavetableHandler::TableLength;
constexpr int tableMask = WavetableHandler::lastIndex;

// Tiny constants on the group sums and a silent reference tone: they keep
// silence from decaying into denormal arithmetic; the output high-pass
// removes them.
constexpr double lowerGroupOffset = 9.7e-8;
constexpr double upperGroupOffset = 7e-8;
constexpr double silentToneOffset = 6.7e-8;
constexpr double referenceToneLevel = 0.7;
constexpr double referenceToneHz = 440.0;

// The modules reach some 34 KB further down the stack while notes sound than
// while they are silent. On a fresh audio thread the first note would grow
// the stack page by page, each page a fault (a fresh, zeroed page from the
// kernel) taken inside that block. Touching the depth in every block takes
// those faults in the silent blocks before it; afterwards it is a few stores.
[[gnu::noinline]] void touchStackPages() noexcept
{
    constexpr std::size_t depth = 64 * 1024;
    constexpr std::size_t page = 4096;
    char pages[depth];
    volatile char* const touch = pages; // stores the compiler must keep

    for (std::size_t i = depth; i >= page; i -= page)
        touch[i - 1] = 0;
}

}

//==============================================================================
void UlkaAudioProcessor::prepareToPlay (double newSampleRate, int)
{
    // A host that names no usable rate keeps the engine at the rate it has.
    // Usable is above 0 and at most four times the fastest rate audio
    // interfaces run at (768 kHz). Far beyond that the reverbs' lines would
    // take gigabytes, and the delay's and reverbs' lengths in samples would
    // pass what an int counts.
    constexpr double fastestUsableRate = 4.0 * 768000.0;
    if (! (newSampleRate > 0.0 && newSampleRate <= fastestUsableRate))
        return;

    // The whole engine tree follows the rate.
    SimpleObject::setSampleRate (newSampleRate);

    // The delay times for the new rate.
    effects.updateDelayTimes();

    effects.setSampleRate (newSampleRate);

    // Every module starts from silence, and the allocator forgets the keys
    // it held: mono and legato modes would otherwise bring back notes
    // whose key-up was never seen.
    for (auto* voice : voices)
        voice->reset();

    voiceAllocator->lowerHeldNotes.clear();
    voiceAllocator->upperHeldNotes.clear();

    // The output stage starts over: nothing is at rest.
    outputStage.reset();

    // Oscillator increments of vibrato and reference tone.
    vibratoIncrementPerHz = tableLength / newSampleRate;
    referenceToneIncrement = static_cast<float> (referenceToneHz * tableLength / newSampleRate);
    outputStage.setSampleRate (newSampleRate);

    // The sequencer's step length in samples.
    sequencer.updateSequencerRate();
}

void UlkaAudioProcessor::globalTempoCallback (float bpm)
{
    currentTempo = static_cast<double> (bpm);
    SimpleObject::setTempo (currentTempo, lastHostPosition);

    effects.updateDelayTimes();
    effects.updateDelayFeedback();

    sequencer.updateSequencerRate();

    // From the first tempo on, the lines glide to new delay times.
    for (auto& line : effects.delayLines)
        line.jumpOnChange = false;
}

//==============================================================================
void UlkaAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    touchStackPages();

    applyHandOffs();

    // A host-synced sequencer follows the transport.
    const bool sequencerRuns = followHostTransport (buffer.getNumSamples());

    buffer.clear();

    const int numSamples = buffer.getNumSamples();

    if (! midiChannelChanging.load())
        processMidi (midiMessages, numSamples);

    // No denormals from here to the end of the block.
    const juce::ScopedNoDenormals noDenormals;

    if (buffer.getNumChannels() < 1 || numSamples <= 0)
        return;

    const bool stereo = getTotalNumOutputChannels() == 2 && buffer.getNumChannels() >= 2;
    float* outLeft = buffer.getWritePointer (0);
    float* outRight = stereo ? buffer.getWritePointer (1) : nullptr;

    // The block runs in chunks, each in two passes: first the modules for
    // every sample of the chunk, then the effects and the output stage for
    // every sample. Nothing in the second pass feeds the first, so the sums
    // are those of one pass per sample; but each pass keeps its own tables,
    // rings and delay lines in cache instead of evicting the other's.
    for (int chunkStart = 0; chunkStart < numSamples; chunkStart += renderChunk)
    {
        const int chunkLength = std::min (renderChunk, numSamples - chunkStart);

        // The modules render one at a time over runs of samples. A running
        // sequencer may start or stop notes at any sample, so it gets runs of
        // one sample; otherwise a run is the whole chunk.
        const int runLength = sequencerRuns ? 1 : chunkLength;

        for (int runStart = 0; runStart < chunkLength; runStart += runLength)
            renderModuleRun (runStart, std::min (runLength, chunkLength - runStart), sequencerRuns);

        applyGroupLevels (chunkLength);
        renderEffectsAndOutput (chunkLength, outLeft + chunkStart, outRight != nullptr ? outRight + chunkStart : nullptr);
    }
}

void UlkaAudioProcessor::applyHandOffs()
{
    // Module locks handed over by the message thread, and the allocator's
    // own requests from other threads.
    for (auto& slot : tavoLockFlags)
        slot.applyIfSet();

    voiceAllocator->applyPendingRequests();

    // Engine parameters, unless a patch is being applied: its values reach
    // the voices together in the first block after it.
    if (! patchLoading.load())
    {
        // The host lock parameters drained here agree with the locks just
        // handed over: the tree's locks set them (PluginProcessor.cpp).
        drainEngineParameterQueue (paramQueue, paramDrainBuffer);

        for (auto* voice : voices)
            if (voice->takeKeyscaleCurveChange())
                voice->setVCFCutoffVelocity();
    }
}

bool UlkaAudioProcessor::followHostTransport (int numSamples)
{
    // Host transport: 120 bpm, position 0 and stopped when it tells nothing;
    // values no host sends are held by the reading's rules
    // (HostPlayHeadReading.h) before anything here computes with them.
    HostPlayHeadReading reading;
    auto* hostPlayHead = getPlayHead();

    if (hostPlayHead != nullptr)
        if (const auto info = hostPlayHead->getPosition())
            reading = HostPlayHeadReading (*info);

    const double position = reading.position;
    const double tempo = reading.tempo;
    const bool playing = reading.playing;

    // The synced sequencer tells the host's jumps from its play by the
    // host's own sample count, and a loop's wrap by its points.
    StepSequencer::HostTransport transport;
    transport.hasSamplePosition = reading.hasSamplePosition;
    transport.samplePosition = reading.samplePosition;
    transport.looping = reading.looping;
    transport.loopStart = reading.loopStart;
    transport.loopEnd = reading.loopEnd;

    const bool positionChanged = position != lastHostPosition;
    lastHostPosition = position;

    // Without a play head the engine keeps its tempo. The engine holds
    // the tempo in single precision, so that is what is compared: a host
    // tempo such as 120.3 would otherwise differ in every block.
    const auto hostTempo = static_cast<float> (tempo);

    if (hostPlayHead != nullptr && static_cast<double> (hostTempo) != currentTempo)
        globalTempoCallback (hostTempo);

    const bool transportChanged = playing != hostPlaying;

    if (transportChanged)
    {
        hostPlaying = playing;

        if (! playing && tailOffOnTransportStop.load())
            voiceAllocator->off (-1, 0);
    }

    transport.playing = playing;
    transport.transportChanged = transportChanged;
    transport.positionChanged = positionChanged;
    transport.position = lastHostPosition;
    // This host block's length (the block is never split before this), by
    // which a host that plays on moves its sample position.
    transport.blockSamples = numSamples;
    return sequencer.blockStart (transport);
}

void UlkaAudioProcessor::renderModuleRun (int runStart, int runSamples, bool sequencerRuns) noexcept
{
    segmentInputs.vibratoSource = &vibratoFactor;
    segmentInputs.vibrato = runVibrato.data();
    segmentInputs.ringStart = noiseRingIndex;
    segmentInputs.length = runSamples;
    segmentInputs.pinkBefore = runPinkBefore.data();
    segmentInputs.whiteBefore = runWhiteBefore.data();

    // What the drift rings hold before this run rewrites them, then the
    // run's drift noise, and the sequencer's step clock (which may start
    // and stop notes before the modules render).
    copyDriftRings (runSamples);
    advanceDriftNoise (runSamples);
    sequencer.ticks (sequencerRuns, runSamples);

    advanceVibrato (runSamples);

    const auto first = static_cast<std::size_t> (runStart);
    renderReferenceTone (first, runSamples);

    std::fill_n (&chunkLowerLeft[first], runSamples, lowerGroupOffset);
    std::fill_n (&chunkLowerRight[first], runSamples, lowerGroupOffset);
    std::fill_n (&chunkUpperLeft[first], runSamples, upperGroupOffset);
    std::fill_n (&chunkUpperRight[first], runSamples, upperGroupOffset);

    // The two module groups, each summed in module order; finished modules
    // are not rendered.
    if (! renderModules)
        return;

    ulkavoice* const* const modules = voices.data();
    const int numVoices = static_cast<int> (voices.size());
    const int lowerEnd = std::min (4, numVoices);

    ulkavoice::renderGroup (modules, lowerEnd, segmentInputs, &chunkLowerLeft[first], &chunkLowerRight[first], runSamples);
    ulkavoice::renderGroup (modules + lowerEnd, numVoices - lowerEnd, segmentInputs, &chunkUpperLeft[first],
                            &chunkUpperRight[first], runSamples);
}

void UlkaAudioProcessor::advanceVibrato (int runSamples) noexcept
{
    // The power is recomputed only when its exponent moved (never while the
    // vibrato depth is 0).
    const double vibratoStep = vibratoRate * vibratoIncrementPerHz;

    if (vibratoDepth == 0.0 && lastVibratoExponent == 0.0)
    {
        // Every exponent is 0 (or -0, which compares equal): only the phase
        // moves.
        for (int j = 0; j < runSamples; ++j)
        {
            runVibrato[static_cast<std::size_t> (j)] = vibratoFactor;
            vibratoPhase += vibratoStep;
            if (vibratoPhase >= tableLength)
                vibratoPhase -= tableLength;
        }
    }
    else
    {
        for (int j = 0; j < runSamples; ++j)
        {
            const double vibratoExponent = vibratoDepth * static_cast<double> (vibratoTable[static_cast<int> (vibratoPhase) & tableMask]);
            if (vibratoExponent != lastVibratoExponent)
            {
                lastVibratoExponent = vibratoExponent;
                vibratoFactor = static_cast<float> (std::exp2 (vibratoExponent));
            }
            runVibrato[static_cast<std::size_t> (j)] = vibratoFactor;
            vibratoPhase += vibratoStep;
            if (vibratoPhase >= tableLength)
                vibratoPhase -= tableLength;
        }
    }
}

void UlkaAudioProcessor::renderReferenceTone (std::size_t first, int runSamples) noexcept
{
    const double toneGain = static_cast<double> (groupGain);

    if (referenceToneOn)
    {
        for (std::size_t k = first; k < first + static_cast<std::size_t> (runSamples); ++k)
        {
            referenceTonePhase += referenceToneIncrement;
            if (referenceTonePhase >= static_cast<float> (tableLength))
                referenceTonePhase -= static_cast<float> (tableLength);
            const double tone = referenceToneLevel * static_cast<double> (referenceToneTable[static_cast<int> (referenceTonePhase) & tableMask]);
            chunkTone[k] = tone * toneGain;
        }
    }
    else
    {
        std::fill_n (&chunkTone[first], runSamples, silentToneOffset * toneGain);
    }
}

void UlkaAudioProcessor::applyGroupLevels (int chunkLength) noexcept
{
    const double lowerLevel = static_cast<double> (lowerVolume);
    const double upperLevel = static_cast<double> (upperVolume);
    const double gain = static_cast<double> (groupGain);

    for (std::size_t k = 0; k < static_cast<std::size_t> (chunkLength); ++k)
    {
        chunkLowerLeft[k] = chunkLowerLeft[k] * lowerLevel * gain;
        chunkLowerRight[k] = chunkLowerRight[k] * lowerLevel * gain;
        chunkUpperLeft[k] = chunkUpperLeft[k] * upperLevel * gain;
        chunkUpperRight[k] = chunkUpperRight[k] * upperLevel * gain;
    }
}

void UlkaAudioProcessor::renderEffectsAndOutput (int numSamples, float* outLeft, float* outRight) noexcept
{
    double* const lowerL = chunkLowerLeft.data();
    double* const lowerR = chunkLowerRight.data();
    double* const upperL = chunkUpperLeft.data();
    double* const upperR = chunkUpperRight.data();
    const double* const tone = chunkTone.data();
    double* const left = chunkLowerLeft.data();    // the mix replaces the lower group's sums
    double* const right = chunkLowerRight.data();

    // Delay, then reverb, each on its groups; both are sends, the dry signal
    // keeps its level.
    if (! effects.bypassed)
    {
        effects.render (tone, lowerL, lowerR, upperL, upperR, numSamples, skipWorkAtRest, SimpleObject::sampleRate);
    }
    else
    {
        for (int j = 0; j < numSamples; ++j)
        {
            left[j] = tone[j] + lowerL[j] + upperL[j];
            right[j] = tone[j] + lowerR[j] + upperR[j];
        }
    }

    // Output high-pass, then the soft clippers; a mono bus takes the mean of
    // both channels.
    outputStage.render (left, right, numSamples, skipWorkAtRest);

    const double level = static_cast<double> (outputLevel);

    if (outRight != nullptr)
    {
        for (int j = 0; j < numSamples; ++j)
        {
            outLeft[j] = static_cast<float> (left[j] * level);
            outRight[j] = static_cast<float> (right[j] * level);
        }
    }
    else
    {
        for (int j = 0; j < numSamples; ++j)
            outLeft[j] = static_cast<float> ((left[j] + right[j]) * 0.5 * level);
    }
}

//==============================================================================
void UlkaAudioProcessor::copyDriftRings (int samples) noexcept
{
    // The run's stretch of each ring, which may wrap round its end.
    const auto start = static_cast<std::size_t> (noiseRingIndex);
    const auto count = static_cast<std::size_t> (samples);
    const auto head = std::min (count, static_cast<std::size_t> (driftRingLength) - start);

    std::copy_n (&pinkNoiseRing[start], head, runPinkBefore.begin());
    std::copy_n (&whiteNoiseRing[start], head, runWhiteBefore.begin());
    std::copy_n (pinkNoiseRing.begin(), count - head, runPinkBefore.begin() + static_cast<std::ptrdiff_t> (head));
    std::copy_n (whiteNoiseRing.begin(), count - head, runWhiteBefore.begin() + static_cast<std::ptrdiff_t> (head));
}

void UlkaAudioProcessor::advanceDriftNoise (int samples) noexcept
{
    while (samples > 0)
    {
        const auto index = static_cast<std::size_t> (noiseRingIndex);
        const int length = std::min (samples, driftRingLength - noiseRingIndex);

        driftNoise.generate (&whiteNoiseRing[index], &pinkNoiseRing[index], length);

        noiseRingIndex += length;
        if (noiseRingIndex >= driftRingLength)
            noiseRingIndex = 0;

        samples -= length;
    }
}
