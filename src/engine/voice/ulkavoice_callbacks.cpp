#include "engine/voice/ulkavoice.h"

#include "engine/framework/EngineRandom.h"
#include "engine/voice/VoiceModuleHost.h"
#include "engine/dsp/WavetableHandler.h"
#include "engine/voice/AnalogEnvelope.h"
#include "engine/framework/SimpleParam.h"
#include "engine/voice/SimpleVoice.h"
#include "engine/voice/VelocityRules.h"

#include <algorithm>
#include <array>
#include <cmath>

// The sound callbacks of the voice module's engine parameters. Each turns a
// value into ready state (levels, depths, coefficients, the chosen source) so that rendering only multiplies, adds and reads. They run on the
// audio thread, from the block-start drain: no allocation, no locks.

namespace
{
using Source = ulkavoice::Source;

// The choices of each routing switch, in the order of its values.
using Choices = std::array<Source, 3>;
constexpr Choices vco3Waves { Source::vco3Saw, Source::vco3Sine, Source::vco3Square };
constexpr Choices vco3Envelopes { Source::env1, Source::unity, Source::env2 };
constexpr Choices vco1Modulations { Source::env1, Source::extSource, Source::lfo };
constexpr Choices vco2Modulations { Source::env2, Source::extSource, Source::lfo };
// The filter's envelope option is the second envelope.
constexpr Choices filterModulations { Source::env2, Source::extSource, Source::lfo };

// A value past the switch's choices keeps the routing as it was.
void route (Source& routing, const Choices& choices, float value) noexcept
{
    const auto choice = static_cast<int> (value);
    if (choice >= 0 && choice < static_cast<int> (choices.size()))
        routing = choices[static_cast<std::size_t> (choice)];
}

constexpr float tableLength = static_cast<float> (WavetableHandler::TableLength);

// Saw/pulse balance of VCO1 and VCO2: the main saw alone up to the centre,
// main minus shifted saw (a pulse) above it, silence exactly at the centre.
void applyMix (float mix, double& mainLevel, double& shiftedLevel) noexcept
{
    if (mix <= 0.5f)
    {
        mainLevel = (0.5 - static_cast<double> (mix)) * 2.0;
        shiftedLevel = 0.0;
    }
    else
    {
        mainLevel = static_cast<double> (static_cast<float> ((static_cast<double> (mix) - 0.5) * 2.0));
        shiftedLevel = -mainLevel;
    }
}

// One knob for two depths with a dead band around the centre: frequency
// modulation below it, pulse-width modulation above.
void applyModulation (float amount, double& fmDepth, double& pwmDepth) noexcept
{
    const auto v = static_cast<double> (amount);
    fmDepth = v <= 0.49 ? static_cast<double> (static_cast<float> (std::pow ((0.49 - v) * 2.0, 2.5))) : 0.0;
    pwmDepth = v >= 0.51 ? static_cast<double> (static_cast<float> (v - 0.51)) : 0.0;
}

float clampPulseWidth (float width, float detune) noexcept
{
    return static_cast<float> (std::clamp (static_cast<double> (width) + static_cast<double> (detune), 0.02, 0.9));
}


// Sets a pan line's one-pole smoothing of what is written into it.
void setLineDamping (InterpDelay& line, float amount) noexcept
{
    const auto m = std::clamp (static_cast<double> (amount), static_cast<double> (line.dampingMin),
                               static_cast<double> (line.dampingMax));
    line.damping = m;
    line.dampingComplement = 1.0 - m;
    line.dampingCoefficient = m;
}
} // namespace

//==============================================================================
// Pitch, glide and tuning

void ulkavoice::portamentoChanged (float seconds)
{
    // Every module and every change gets its own glide length, up to 36 %
    // longer than set and never shorter than one sample.
    const auto x = static_cast<float> (static_cast<double> (seconds) * sampleRate);
    const auto u = static_cast<float> (static_cast<double> (kestrow::EngineRandom::nextInt()) * 0x1p-31);
    pitchState.glideSamples = std::max (1, static_cast<int> ((static_cast<double> (u) * 0.36 + 1.0) * static_cast<double> (x) + 1.0));

    vco1FrequencyCallback (0.0f);
    vco2FrequencyCallback (0.0f);
    vco3FrequencyCallback (0.0f);

    pitchState.vco1GlideStep = static_cast<float> ((pitchState.vco1TargetFrequency - static_cast<double> (renderStages.controlStage.glide1)) / pitchState.glideSamples);
    renderStages.controlStage.glideCount1 = 0;
    pitchState.vco2GlideStep = static_cast<float> ((pitchState.vco2TargetFrequency - static_cast<double> (renderStages.controlStage.glide2)) / pitchState.glideSamples);
    renderStages.controlStage.glideCount2 = 0;
    pitchState.vco3GlideStep = (pitchState.vco3TargetFrequency - renderStages.controlStage.glide3) / static_cast<float> (pitchState.glideSamples);
    renderStages.controlStage.glideCount3 = 0;
}

void ulkavoice::pitchbendAmountChanged (float semitones)
{
    pitchState.bendRangeSemitones = static_cast<int> (semitones);
    const auto cents = static_cast<int> (100.0f * semitones * currentValueOf (*engineParams.pitchbendParam));
    pitchState.bendParamTarget = std::pow (2.0, cents / 1200.0);
}

namespace
{
// Puts an oscillator at its new frequency at once: what is left of the step
// is only the rounding to single precision.
template <typename Target>
void jumpToTarget (Target target, float& glideFrequency, float& glideStep, int& glideCount, int glideSamples) noexcept
{
    glideFrequency = static_cast<float> (target);
    glideStep = static_cast<float> ((target - static_cast<Target> (glideFrequency)) / static_cast<Target> (glideSamples));
    glideCount = 0;
}
} // namespace

void ulkavoice::octaveChanged (float shift)
{
    const auto octave = static_cast<int> (shift);
    tuningState.octaveFactor = octave == 1 ? 2.0f : (octave == -1 ? 0.5f : 1.0f);

    vco1FrequencyCallback (0.0f);
    vco2FrequencyCallback (0.0f);
    vco3FrequencyCallback (0.0f);

    jumpToTarget (pitchState.vco1TargetFrequency, renderStages.controlStage.glide1, pitchState.vco1GlideStep, renderStages.controlStage.glideCount1, pitchState.glideSamples);
    jumpToTarget (pitchState.vco2TargetFrequency, renderStages.controlStage.glide2, pitchState.vco2GlideStep, renderStages.controlStage.glideCount2, pitchState.glideSamples);
    jumpToTarget (pitchState.vco3TargetFrequency, renderStages.controlStage.glide3, pitchState.vco3GlideStep, renderStages.controlStage.glideCount3, pitchState.glideSamples);
}

void ulkavoice::vco1CoarseChanged (float)
{
    vco1FrequencyCallback (0.0f);
    jumpToTarget (pitchState.vco1TargetFrequency, renderStages.controlStage.glide1, pitchState.vco1GlideStep, renderStages.controlStage.glideCount1, pitchState.glideSamples);
}

void ulkavoice::vco2CoarseChanged (float)
{
    vco2FrequencyCallback (0.0f);
    jumpToTarget (pitchState.vco2TargetFrequency, renderStages.controlStage.glide2, pitchState.vco2GlideStep, renderStages.controlStage.glideCount2, pitchState.glideSamples);
}

void ulkavoice::globalTuneChanged (float hertz)
{
    vco1FrequencyCallback (0.0f);
    vco2FrequencyCallback (0.0f);
    vco3FrequencyCallback (0.0f);

    // The reference tone follows the tuning; every module sets the same value.
    const double rate = processor->getEngineSampleRate();

    if (rate > 0.0)
        processor->setReferenceToneIncrement (static_cast<float> (WavetableHandler::TableLength / rate * static_cast<double> (hertz)));
}

//==============================================================================
// Oscillator shapes and mixes

void ulkavoice::vco1PulseWidthChanged (float width) { pairSettings.vco1PulseWidth = clampPulseWidth (width, tuningState.vco1PulseDetune); }
void ulkavoice::vco2PulseWidthChanged (float width) { pairSettings.vco2PulseWidth = clampPulseWidth (width, tuningState.vco2PulseDetune); }

void ulkavoice::vco1MixChanged (float mix) { applyMix (mix, pairSettings.vco1MainLevel, pairSettings.vco1ShiftedLevel); }
void ulkavoice::vco2MixChanged (float mix) { applyMix (mix, pairSettings.vco2MainLevel, pairSettings.vco2ShiftedLevel); }

void ulkavoice::vco1ModulationChanged (float amount) { applyModulation (amount, pairSettings.vco1FmDepth, pairSettings.vco1PwmDepth); }
void ulkavoice::vco2ModulationChanged (float amount) { applyModulation (amount, pairSettings.vco2FmDepth, pairSettings.vco2PwmDepth); }

void ulkavoice::vcoSyncChanged (float on) { pairSettings.syncOn = on != 0.0f; }

void ulkavoice::vco3MixChanged (float mix)
{
    const auto v = static_cast<double> (mix);
    vco3Settings.vco3MixLevel = mix <= 0.5f ? static_cast<float> ((0.5 - v) * 2.0) : 0.0f;
    vco3Settings.noiseMixLevel = mix >= 0.5f ? static_cast<float> ((v - 0.5) * 2.0) : 0.0f;
}

void ulkavoice::vco3OutWaveChanged (float wave)
{
    route (vco3Settings.vco3OutWave, vco3Waves, wave);
    vco3Settings.extSourceInput = currentValueOf (*engineParams.vco3ExternalSourceParam) != 0.0f ? Source::noise : vco3Settings.vco3OutWave;
}

void ulkavoice::vco3ExternalSourceChanged (float on)
{
    vco3Settings.extSourceInput = on != 0.0f ? Source::noise : vco3Settings.vco3OutWave;
}

void ulkavoice::vco3EnvSourceChanged (float source) { route (vco3Settings.vco3EnvSource, vco3Envelopes, source); }

//==============================================================================
// Modulation routing and pressure

void ulkavoice::vco1ModulationSourceChanged (float source) { route (pairSettings.vco1ModSource, vco1Modulations, source); }

void ulkavoice::vco2ModulationSourceChanged (float source) { route (pairSettings.vco2ModSource, vco2Modulations, source); }

void ulkavoice::filterModulationSourceChanged (float source) { route (filterSettings.filterModSource, filterModulations, source); }

void ulkavoice::filterModulationDepthChanged (float depth) { filterSettings.filterModDepth = 2.0f * depth - 1.0f; }

// Each depth applies at once to the pressure already held.
void ulkavoice::pressureAmountChanged (float amount)           { tuningState.pressureAmount = amount;         setPressure (tuningState.pressure); }
void ulkavoice::amplitudePressureChanged (float depth)         { tuningState.amplitudePressureDepth = depth;  setPressure (tuningState.pressure); }
void ulkavoice::vco1ModulationPressureChanged (float depth)    { tuningState.vco1ModPressureDepth = depth;    setPressure (tuningState.pressure); }
void ulkavoice::vco2ModulationPressureChanged (float depth)    { tuningState.vco2ModPressureDepth = depth;    setPressure (tuningState.pressure); }
void ulkavoice::lfoRatePressureChanged (float depth)           { tuningState.lfoRatePressureDepth = depth;    setPressure (tuningState.pressure); }

//==============================================================================
// LFO and intros

void ulkavoice::lfoWaveChanged (float wave)
{
    lfoSettings.lfoWave = static_cast<int> (wave);
    lfoSettings.lfoDepth = currentValueOf (*engineParams.lfoDepthParam);

    // Noise comes from the processor's ring, so the table stays as it was;
    // so does it for a wave the bank does not have.
    if (lfoSettings.lfoWave < 0 || lfoSettings.lfoWave >= noiseLfoWave || lfoSettings.lfoWaveBase == nullptr)
        return;

    lfoSettings.lfoTable = lfoSettings.lfoWaveBase + static_cast<std::size_t> (lfoSettings.lfoWave) * WavetableHandler::TableLength;
}

void ulkavoice::lfoRateChanged (float hertz)
{
    if (lfoSettings.lfoSyncOn)
        return;

    lfoSettings.lfoPeriodSamples = static_cast<float> (1.0 / static_cast<double> (hertz) * sampleRate);
    lfoSettings.lfoStep = tableLength / lfoSettings.lfoPeriodSamples;
}

void ulkavoice::lfoSyncRateChanged (float division)
{
    if (! lfoSettings.lfoSyncOn)
        return;

    const float period = samplesPerBeat() * syncDivisionBeatsFor (static_cast<int> (division));

    if (period > 0.0f)
    {
        lfoSettings.lfoPeriodSamples = period;
        lfoSettings.lfoStep = tableLength / lfoSettings.lfoPeriodSamples;
    }
}

void ulkavoice::lfoIntroChanged (float seconds)
{
    if (lfoSettings.lfoSyncOn)
        return;

    lfoSettings.lfoIntroStep = introStepFor (static_cast<double> (seconds) * sampleRate);
}

void ulkavoice::lfoSyncIntroChanged (float division)
{
    if (! lfoSettings.lfoSyncOn)
        return;

    // The intro options run the other way round from the rates.
    const auto index = static_cast<int> (lfoSettings.syncIntroBase - division);
    lfoSettings.lfoIntroStep = introStepFor (static_cast<double> (samplesPerBeat() * syncDivisionBeatsFor (index)));
}

void ulkavoice::vco3IntroChanged (float seconds)
{
    const auto mode = static_cast<int> (currentValueOf (*engineParams.vco3LfoModeParam));

    if (mode != 0 && mode != 1)
        return;

    vco3Settings.vco3IntroStep = introStepFor (static_cast<double> (seconds) * sampleRate);
}

void ulkavoice::vco3SyncIntroChanged (float division)
{
    if (static_cast<int> (currentValueOf (*engineParams.vco3LfoModeParam)) != 2)
        return;

    const auto index = static_cast<int> (lfoSettings.syncIntroBase - division);
    vco3Settings.vco3IntroStep = introStepFor (static_cast<double> (samplesPerBeat() * syncDivisionBeatsFor (index)));
}

//==============================================================================
// Filter

void ulkavoice::filterCutoffChanged (float cutoff) { filterSettings.cutoffSquared = cutoff * cutoff; }

void ulkavoice::filterResonanceChanged (float resonanceValue)
{
    filterSettings.resonanceCubed = resonanceValue * resonanceValue * resonanceValue;
    filterResonanceVelocityChanged (currentValueOf (*engineParams.filterResonanceVelocityParam));
}

void ulkavoice::filterResonanceVelocityChanged (float amount)
{
    const double e = kestrow::velocity::cubed (static_cast<double> (velocityResponse()), static_cast<double> (amount));
    filterSettings.resonance = std::clamp (filterSettings.resonanceCubed + filterSettings.resonanceVintageOffset + static_cast<float> (e), 0.0f, 1.0f);
}

namespace
{
// The low-pass to high-pass blend from the mode, its velocity amount and the
// module's spread.
void applyFilterMode (ulkavoice::FilterShape& filter, float response, float mode, float amount) noexcept
{
    filter.modeVelocityOffset = kestrow::velocity::modeOffset (response, amount);
    const float w = std::clamp (mode + filter.modeVelocityOffset + filter.modeVintageOffset, 0.0f, 1.0f);
    filter.highPassWeight = w;
    filter.lowPassWeight = 1.0f - w;
}
} // namespace

void ulkavoice::filterModeChanged (float mode)
{
    applyFilterMode (filterSettings, velocityResponse(), mode, currentValueOf (*engineParams.filterModeVelocityParam));
}

void ulkavoice::filterModeVelocityChanged (float amount)
{
    applyFilterMode (filterSettings, velocityResponse(), currentValueOf (*engineParams.filterModeParam), amount);
}

void ulkavoice::filterVelFncChanged (float curveIndex)
{
    // The bank answers an index outside 0..17 with the linear curve.
    noteState.velocityCurve = wavetables->getResponseCurve (static_cast<int> (curveIndex));
}

void ulkavoice::filterKeyscaleCentreChanged (float centre)
{
    filterSettings.keyscaleCentre = static_cast<int> (centre);
    const float position = std::clamp ((centre + static_cast<float> (noteState.pitchNote) - 64.0f) / 127.0f, 0.0f, 1.0f);
    noteState.keyIndex = static_cast<int> (position * static_cast<float> (WavetableHandler::lastIndex));
    setVCFCutoffVelocity();
}

void ulkavoice::filterKeyscaleCurveChanged (float on)
{
    // The processor's settings listener writes the same flags from the
    // message thread; it applies the change at the next block start.
    keyscaleCurveOn.exchange (on != 0.0f);
    keyscaleCurveChanged.exchange (true);
}

void ulkavoice::bandpassChanged (float on) { filterSettings.bandPass = on != 0.0f; }

//==============================================================================
// Velocity amounts

void ulkavoice::vco1AmplitudeVelocityChanged (float amount)
{
    kestrow::velocity::sawLevels (amount, kestrow::velocity::levelScale (velocityResponse()), pairSettings.vco1MainVelocity, pairSettings.vco1ShiftedVelocity);
}

void ulkavoice::vco2VelocityChanged (float amount)
{
    kestrow::velocity::sawLevels (amount, kestrow::velocity::levelScale (velocityResponse()), pairSettings.vco2MainVelocity, pairSettings.vco2ShiftedVelocity);
}

void ulkavoice::vco3VelocityChanged (float amount)
{
    kestrow::velocity::vco3AndNoiseLevels (amount, kestrow::velocity::levelScale (velocityResponse()), vco3Settings.vco3VelocityLevel,
                                           vco3Settings.noiseVelocityLevel);
}

void ulkavoice::vco1ModulationVelocityChanged (float amount)
{
    kestrow::velocity::modulationDepths (amount, kestrow::velocity::modulationScale (velocityResponse()), pairSettings.vco1FmVelocity,
                                         pairSettings.vco1PwmVelocity);
}

void ulkavoice::vco2ModulationVelocityChanged (float amount)
{
    kestrow::velocity::modulationDepths (amount, kestrow::velocity::modulationScale (velocityResponse()), pairSettings.vco2FmVelocity,
                                         pairSettings.vco2PwmVelocity);
}

namespace
{
void applyAmplitude (ulkavoice::AmplifierAndPan& output, float response, float level, float amount) noexcept
{
    output.amplitudeVelocityOffset = kestrow::velocity::amplitudeOffset (amount, kestrow::velocity::levelScale (response));
    output.amplitudeLevel = std::max (0.0f, level + output.amplitudeVelocityOffset);
}

// The velocity lengthens (positive amount) or shortens the envelope's attack.
void applyEnvelopeVelocity (AnalogEnvelope& envelope, SimpleParam& scale, float amount, float response)
{
    kestrow::velocity::applyToEnvelope (envelope, scale, kestrow::velocity::cubed (response, amount),
                                        ulkavoice::currentValueOf (*envelope.parameters[0]));
}
} // namespace

void ulkavoice::amplitudeChanged (float level)
{
    applyAmplitude (outputSettings, velocityResponse(), level, currentValueOf (*engineParams.amplitudeVelocityParam));
}

void ulkavoice::amplitudeVelocityChanged (float amount)
{
    applyAmplitude (outputSettings, velocityResponse(), currentValueOf (*engineParams.amplitudeParam), amount);
}

void ulkavoice::env1VelocityChanged (float amount)
{
    applyEnvelopeVelocity (*env1, *engineParams.env1ScaleParam, amount, velocityResponse());
}

void ulkavoice::env2VelocityChanged (float amount)
{
    applyEnvelopeVelocity (*env2, *engineParams.env2ScaleParam, amount, velocityResponse());
}

//==============================================================================
// Pan and module gates

void ulkavoice::panChanged (float position)
{
    const float p = std::clamp (position, 0.0f, 1.0f);
    outputSettings.panPosition = p;

    // Neither side falls below a quarter: a hard pan keeps some of the far
    // channel, as the analogue pan stage did.
    outputSettings.panGainLeft = static_cast<float> (std::pow (1.0 - static_cast<double> (p), static_cast<double> (outputSettings.panLaw)) * 0.75 + 0.25);
    outputSettings.panGainRight = std::pow (p, outputSettings.panLaw) * 0.75f + 0.25f;

    // The far side also hears the voice a little later and duller.
    outputSettings.maxPanDelay = static_cast<float> (sampleRate * 0.001);
    const auto side = static_cast<float> ((static_cast<double> (p) - 0.5) * 2.0);
    const float amount = std::abs (side);
    const float delay = outputSettings.maxPanDelay * amount;
    const float damping = 0.25f * amount;

    InterpDelay& nearLine = side < 0.0f ? panLines.panDelayLeft : panLines.panDelayRight;
    InterpDelay& farLine = side < 0.0f ? panLines.panDelayRight : panLines.panDelayLeft;

    nearLine.setDelayTime (0);
    setLineDamping (nearLine, 0.0f);
    farLine.setDelayTime (static_cast<int> (delay));
    setLineDamping (farLine, damping);
}

void ulkavoice::muteChanged (float on)
{
    noteState.muted = on != 0.0f;

    // The activity light follows the mute only while the module sounds, and
    // not while a patch is loading.
    if (finished || processor->isPatchNameToShow())
        return;

    noteState.ledOn = ! noteState.muted;
    processor->writeToTavoUpdatesQueue ({ noteState.ledModuleIndex, noteState.ledOn });
}

void ulkavoice::soloChanged (float on)
{
    // The allocator keeps the count of soloed modules and sets the flags of
    // all eight.
    if (auto* allocator = processor->getVoiceAllocator())
        allocator->setModuleSolo (moduleIndex - 1, on != 0.0f);
}
