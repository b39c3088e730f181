/*
 * Per-module constant tables, indexed by the module's number, plus the voice module's note, timing
 * and tuning handlers, all writing into the state groups the render code reads (noteState,
 * pitchState, tuningState, lfoSettings, filterSettings, pairSettings, renderStages). The three
 * oscillator frequency callbacks turn the held key, tuning and detune into target frequencies and
 * per-sample glide steps; settleGlides runs them and then drops the glide. setVintage and
 * setDetune scale the spread tables by an amount, then re-run the change handlers that depend on
 * them, so each change takes effect at once. setTempo, setVintage and the sync switch all
 * recompute the LFO's period and step through setTavoLfoSyncCallback.
 */
#include "engine/voice/ulkavoice.h"

#include "engine/framework/EngineRandom.h"
#include "engine/voice/VoiceModuleHost.h"
#include "engine/dsp/WavetableHandler.h"
#include "engine/voice/AnalogEnvelope.h"
#include "engine/framework/SimpleParam.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Notes, tempo, sample rate, pitch and glide, cutoff tracking, pressure, lock,
// vintage and detune of the voice module. Everything here except
// prepareLfoTables runs on the audio thread: no allocation, no locks.

const std::array<float, 16> ulkavoice::syncDivisionBeats {
    16.0f, 12.0f, 8.0f, 7.0f, 6.0f, 5.0f, 4.0f, 3.0f,
    2.0f, 1.5f, 1.0f, 0.75f, 0.5f, 0.3333f, 0.25f, 0.125f
};

// One factor per module, chosen by moduleIndex - 1 clamped to 0..7 in setVintage; it scales both
// the filter cutoff offset and the LFO period offset, each by its own function of the vintage
// amount.
const std::array<float, 8> ulkavoice::cutoffSpread { -0.368462f, 0.255605f, -0.04135f, 0.032767f, -0.281041f, -0.452955f, 0.178865f, 0.179296f };
// Read at the module's own slot for the detune factor and at the mirrored slot (7 - i) for the
// fixed detune offset, so the two values of one module come from different entries.
const std::array<float, 8> ulkavoice::vco1DetuneSpread { 0.234693f, -0.316498f, 0.019416f, 0.330965f, -0.365428f, 0.306538f, 0.0497f, 0.071149f };
const std::array<float, 8> ulkavoice::vco2DetuneSpread { -0.292302f, 0.136584f, -0.433158f, -0.152514f, 0.098773f, -0.188977f, 0.430436f, -0.246167f };
// The six envelope tables are scaled by the vintage amount and passed to env1 and env2 through
// setVintage, as gain, attack and decay offsets.
const std::array<float, 8> ulkavoice::env1AttackSpread { -0.48255f, -0.22266f, -0.253356f, 0.151519f, -0.427314f, 0.131635f, 0.384707f, -0.22729f };
const std::array<float, 8> ulkavoice::env1DecaySpread { -0.063589f, 0.266495f, -0.022268f, -0.262226f, -0.225093f, -0.140735f, -0.333493f, -0.013483f };
const std::array<float, 8> ulkavoice::env1GainSpread { 0.397656f, 0.409208f, -0.439436f, 0.204653f, 0.004523f, 0.016292f, -0.180967f, 0.486642f };
const std::array<float, 8> ulkavoice::env2AttackSpread { -0.006023f, -0.233855f, -0.409267f, 0.447764f, -0.426251f, 0.000707f, -0.115858f, -0.222918f };
const std::array<float, 8> ulkavoice::env2DecaySpread { 0.413817f, 0.029747f, -0.035554f, 0.44098f, -0.449916f, -0.261514f, 0.270205f, 0.327817f };
const std::array<float, 8> ulkavoice::env2GainSpread { 0.354635f, 0.484132f, -0.0208455f, 0.308247f, 0.029543f, 0.236225f, -0.025412f, 0.109458f };
// Scaled by the detune amount into the pulse-width detune of each oscillator in setDetune.
const std::array<float, 8> ulkavoice::vco1PulseSpread { 0.388572f, -0.266805f, -0.193678f, -0.148985f, 0.013274f, 0.091114f, 0.345982f, -0.087919f };
const std::array<float, 8> ulkavoice::vco2PulseSpread { 0.341511f, -0.230683f, -0.084605f, 0.037304f, -0.032083f, -0.212788f, -0.321672f, -0.34628f };
// Read at the module's slot for the resonance offset and at the mirrored slot for the filter mode
// offset in setVintage.
const std::array<float, 8> ulkavoice::resonanceSpread { 0.071655f, 0.302406f, -0.166946f, 0.03445f, -0.00152f, 0.355361f, 0.248293f, 0.054584f };
// The frequency in Hz around which the detune factor spreads each oscillator's pitch: at exactly
// this frequency the detune factor changes nothing (see pairTargetFrequency).
const std::array<float, 8> ulkavoice::vco1DetunePivot { 226.34644f, 70.0f, 38.109894f, 332.12265f, 50.0f, 137.005f, 107.99973f, 232.05952f };
const std::array<float, 8> ulkavoice::vco2DetunePivot { 0.0f, 202.37323f, 112.41171f, 201.0f, 212.35194f, 100.0f, 10.0f, 300.11713f };

// Maps a division index to a length in beats; any index outside the table gives 0 beats, which the
// tempo-synced callers turn into a zero frequency or step.
float ulkavoice::syncDivisionBeatsFor (int index) noexcept
{
    // The negative check matters: the intro index is formed by subtracting a parameter from a base
    // and can fall below 0.
    if (index < 0 || index >= static_cast<int> (syncDivisionBeats.size()))
        return 0.0f;

    return syncDivisionBeats[static_cast<std::size_t> (index)];
}

namespace
{
// The table length as a float; a step of tableLength / periodSamples moves a phase through one
// whole table in one period.
constexpr float tableLength = static_cast<float> (WavetableHandler::TableLength);

// A fresh oscillator phase in [0, 1): the draw includes 1 (and rounding to
// single precision can reach it), which would read one past a table's end.
double randomPhase() noexcept
{
    const auto phase = static_cast<double> (static_cast<float> (kestrow::EngineRandom::nextUnit()));
    // Only exactly 1.0 can reach this test's true branch, and it becomes 0.0; every smaller draw
    // is kept as it is.
    return phase >= 1.0 ? phase - 1.0 : phase;
}

// The target frequency of VCO1 or VCO2 for its note, coarse and fine tune and
// detune offset in semitones: the global tuning's pitch, spread by the detune
// around the module's pivot, through the octave, plus the module's fixed
// random offset.
double pairTargetFrequency (float semitones, float globalTune, float detuneFactor, float pivot, float octaveFactor,
                            float randomOffset) noexcept
{
    // Equal temperament with semitone 69 at globalTune: with globalTune 440, semitones 69 gives
    // 440 and 57 gives 220. Computed in double, then rounded to float.
    const auto f = static_cast<float> (static_cast<double> (globalTune)
                                       * std::pow (2.0, (static_cast<double> (semitones) - 69.0) / 12.0));
    // Rewritten as f + detuneFactor * (f - pivot), so pitches above the pivot move one way and
    // those below the other. Example: factor 0.002, f 440, pivot 226.35 gives 440 + 0.002 *
    // 213.65, about 440.43, before the octave factor.
    const float spread = ((1.0f + detuneFactor) * f - detuneFactor * pivot) * octaveFactor;
    // The random offset is added after the octave factor, so it is a fixed Hz shift that the
    // octave switch does not scale.
    return static_cast<double> (randomOffset) + static_cast<double> (spread);
}

// Starts a pair oscillator's glide to target, from where it is or, with
// jump, from the target itself.
void startPairGlide (double target, bool jump, float& glide, float& glideStep, int& glideCount, int glideSamples) noexcept
{
    // Setting the current glide to the target first makes the step below come out as zero, so the
    // oscillator sits on the new pitch at once.
    if (jump)
        glide = static_cast<float> (target);

    // The distance left is spread evenly over glideSamples: from 220 to 440 over 1000 samples the
    // step is 0.22 Hz per sample. The count restarts so the render code steps the full glide
    // again.
    glideStep = static_cast<float> ((target - static_cast<double> (glide)) * (1.0 / glideSamples));
    glideCount = 0;
}
} // namespace

//==============================================================================
float ulkavoice::currentValueOf (SimpleParam& param) noexcept
{
    // A target that differs from lastTarget means a ramp is under way; getValue is then used,
    // which moves that ramp on. Otherwise the settled value is returned without touching the ramp.
    if (param.target.load() != param.lastTarget)
        return param.getValue();

    // Integer and switch parameters are truncated toward zero, so a held 2.7 reads as 2.
    if (param.type == SimpleParamType::Int || param.type == SimpleParamType::Bool)
        return std::trunc (param.currentValue);

    return param.currentValue;
}

float ulkavoice::samplesPerBeat() noexcept
{
    // The negated comparison also catches NaN. The fallback is written back into tempoBpm, so
    // every later call sees 120 as well; at 48 kHz and 120 bpm one beat is 24000 samples.
    if (! (lfoSettings.tempoBpm > 0.0) || ! std::isfinite (lfoSettings.tempoBpm))
        lfoSettings.tempoBpm = 120.0;

    return static_cast<float> (sampleRate / (lfoSettings.tempoBpm / 60.0));
}

float ulkavoice::introStepFor (double samples) noexcept
{
    constexpr int longest = std::numeric_limits<int>::max();
    int whole = 0;

    // Not a number, or nothing: no samples.
    if (samples >= static_cast<double> (longest))
        whole = longest;
    else if (samples > 0.0)
        whole = static_cast<int> (samples);

    // Zero, negative or NaN lengths leave whole at 0, which is read as one sample: the intro then
    // passes the whole table in a single sample.
    return static_cast<float> (static_cast<double> (tableLength) / (whole == 0 ? 1 : whole));
}

float ulkavoice::velocityResponse() const noexcept
{
    // With no curve set the velocity response is 0, which removes the velocity term from the
    // cutoff offset.
    if (noteState.velocityCurve == nullptr)
        return 0.0f;

    // The index is clamped into the table, so any stored velocity index reads a valid entry.
    return noteState.velocityCurve[std::clamp (noteState.velocityIndex, 0, WavetableHandler::TableLength - 1)];
}

void ulkavoice::prepareLfoTables()
{
    const auto& waves = wavetables->getLfoWaveList();
    const auto slots = static_cast<std::size_t> (WavetableHandler::numLfoWaves);
    const auto length = static_cast<std::size_t> (WavetableHandler::TableLength);
    // The depth comes from the parameter's target, not its ramped value; with no depth parameter
    // every wave is scaled to zero.
    const float depth = engineParams.lfoDepthParam != nullptr ? engineParams.lfoDepthParam->target.load() : 0.0f;

    // At the usual depth the bank has the scaled waves already, shared by
    // every module of the process.
    if (depth == WavetableHandler::standardLfoDepth && wavetables->getScaledLfoTables() != nullptr)
    {
        // Drops any table this module built earlier and points at the bank's shared scaled tables
        // instead; lfoTable starts at the last slot of that bank.
        lfoWaveTables.reset();
        lfoSettings.lfoWaveBase = wavetables->getScaledLfoTables();
        lfoSettings.lfoTable = lfoSettings.lfoWaveBase + (slots - 1) * length;
        return;
    }

    // Slots 0..4 hold the table waves; the last one (the noise option's
    // place) stays zero and is the table until the wave is first applied.
    lfoWaveTables.reset (new float[slots * length]());

    // Stops before the last slot and at the end of the wave list, whichever comes first; slots
    // past a short list stay zero.
    for (std::size_t w = 0; w + 1 < slots && w < waves.size(); ++w)
    {
        const float* source = waves.at (w);
        float* slot = lfoWaveTables.get() + w * length;

        for (std::size_t i = 0; i < length; ++i)
            slot[i] = source[i] * depth;
    }

    // lfoWaveBase and lfoTable point into lfoWaveTables, so they stay valid only while this buffer
    // is held and until the next call resets it.
    lfoSettings.lfoWaveBase = lfoWaveTables.get();
    lfoSettings.lfoTable = lfoSettings.lfoWaveBase + (slots - 1) * length;
}

//==============================================================================
void ulkavoice::on (int noteNumber, int noteVelocity, int delaySamples)
{
    // The note itself starts in rendering once the delay has passed; a second
    // on() before then replaces the pending one.
    noteState.delayCounter = 0;
    // The delay counter restarts at 0 and counts toward startDelay; the pending note and velocity
    // are what rendering starts once it gets there.
    noteState.startDelay = delaySamples;
    noteState.pendingNote = noteNumber;
    noteState.pendingVelocity = noteVelocity;

    // note, velocity and finished change at once, before the delay has passed, so isFinished and
    // off() see the new note straight away.
    finished = false;
    note = noteNumber;
    velocity = noteVelocity;

    // Both envelopes get the same delay, so their start lines up with the pending note.
    env1->on (noteNumber, noteVelocity, delaySamples);
    env2->on (noteNumber, noteVelocity, delaySamples);
}

void ulkavoice::off (int noteNumber, int delay)
{
    // Only a real key number takes this branch; reset's off(-1, 0) skips it and always goes on to
    // the release below.
    if (note == -1 && noteNumber != -1)
    {
        // Nothing sounds: only remember the key for the next pitch.
        noteState.pitchNote = noteNumber;
        return;
    }

    // Velocity is cleared even when the pedal holds the note, so a held note no longer reports its
    // velocity.
    velocity = 0;

    // The pedal keeps the note; its release sends the off again.
    if (noteState.sustained)
        return;

    // Marks the module as not playing and clears every pressure-derived amount, so a later note
    // does not start with the previous note's aftertouch.
    note = -1;
    tuningState.pressure = 0.0f;
    lfoSettings.lfoRatePressure = 0.0f;
    filterSettings.filterPressure = 0.0f;
    outputSettings.amplitudePressure = 0.0f;
    tuningState.vco1ModPressure = 0.0f;
    tuningState.vco2ModPressure = 0.0f;
    pairSettings.vco1FmPressure = 0.0f;
    pairSettings.vco1PwmPressure = 0.0f;
    pairSettings.vco2FmPressure = 0.0f;
    pairSettings.vco2PwmPressure = 0.0f;

    noteState.ledOn = false;
    // Queues an LED-off update tagged with this module's LED index.
    processor->writeToTavoUpdatesQueue ({ noteState.ledModuleIndex, false });

    // Each child module gets the same off with the same delay.
    for (auto* child : children)
        child->off (noteNumber, delay);

    // finished stays clear: the module sounds on until ENV1 has died away.
    noteState.released = true;
}

// Children are reset before this module, and off runs before the glides are settled.
void ulkavoice::reset()
{
    for (auto* child : children)
        child->reset();

    off (-1, 0);

    // Settles with the pitchNote still in place; it is cleared only afterwards.
    settleGlides();

    noteState.pitchNote = -1;
    finished = true;
    panLines.panDelayLeft.jumpOnChange = true;
    panLines.panDelayRight.jumpOnChange = true;

    // Zeroes both pan delay rings and their modulation phases, so no audio from before the reset
    // comes out of them.
    for (auto* line : { &panLines.panDelayLeft, &panLines.panDelayRight })
    {
        std::fill (line->ring.begin(), line->ring.end(), 0.0);
        line->modPhase = 0.0;
    }

    noteState.sustained = false;

    // Each oscillator restarts at its own random phase in [0, 1).
    renderStages.pairStage.phase1 = randomPhase();
    renderStages.pairStage.phase2 = randomPhase();
    renderStages.vco3Stage.phase = randomPhase();

    renderStages.controlStage.lfoPhase = 0.0f;
    // Clears the filter's outputs and both integrator states.
    lastRendered.svfLowPass = 0.0;
    lastRendered.svfHighPass = 0.0;
    lastRendered.svfBandPass = 0.0;
    lastRendered.svfState1 = 0.0;
    lastRendered.svfState2 = 0.0;

    // A bend ratio of 1.0 is no bend; target and current value are set together so no bend ramp is
    // left running.
    pitchState.pitchBendTarget = 1.0;
    renderStages.controlStage.pitchBend = 1.0;

    tuningState.pressure = 0.0f;
    midiChannel = 0;
    filterSettings.filterPressure = 0.0f;
    outputSettings.amplitudePressure = 0.0f;
    tuningState.vco1ModPressure = 0.0f;
    tuningState.vco2ModPressure = 0.0f;
}

void ulkavoice::setSampleRate (double rate)
{
    // A rate the host should never give would turn every period and
    // coefficient into infinities; keep the one in force instead.
    if (! (rate > 0.0) || ! std::isfinite (rate))
        return;

    // The pan delays are updated first; if the rate is rejected above, nothing here changes at
    // all.
    panLines.panDelayLeft.setSampleRate (rate);
    panLines.panDelayRight.setSampleRate (rate);

    // twiceRate is the rate of the oversampled filter; its coefficients use it as their sample
    // rate.
    rateState.samplePeriod = 1.0 / rate;
    rateState.twiceRate = 2.0 * rate;
    sampleRate = rate;

    // Children follow the same rate.
    for (auto* child : children)
        child->setSampleRate (rate);

    // Re-queues every parameter with a hook, so each callback runs again at
    // the new rate from the next drain.
    for (auto* param : parameters)
        param->setSampleRate (static_cast<float> (rate));
}

// The second argument is not used.
void ulkavoice::setTempo (double bpm, double)
{
    lfoSettings.tempoBpm = bpm;
    samplesPerBeat(); // stores 120 in place of an unusable tempo
    // The beat length may have changed, so the LFO period and step are rebuilt.
    setTavoLfoSyncCallback (currentValueOf (*engineParams.lfoSyncParam));
}

//==============================================================================
// The fine tune is read through its ramp here like everywhere else: each
// call is one more ramp step on top of the caller's own read.
void ulkavoice::vco1FrequencyCallback (float)
{
    // Sum of coarse tune, held key, fine tune and the module's fixed detune offset, all in
    // semitones.
    const float semitones = currentValueOf (*engineParams.vco1CoarseParam) + static_cast<float> (noteState.pitchNote)
                          + engineParams.vco1FrequencyParam->getValue() + tuningState.vco1DetuneOffset;
    const float globalTune = currentValueOf (*engineParams.globalTuneParam);
    // Modules numbered 1..8 take their own pivot; any other number falls onto the first or last
    // entry.
    const float pivot = vco1DetunePivot[static_cast<std::size_t> (std::clamp (moduleIndex - 1, 0, 7))];

    pitchState.vco1TargetFrequency = pairTargetFrequency (semitones, globalTune, tuningState.vco1DetuneFactor, pivot,
                                                          tuningState.octaveFactor, tuningState.vco1RandomOffset);
    // With portamento off, or when a glide is to be skipped, the oscillator jumps to the new
    // pitch.
    startPairGlide (pitchState.vco1TargetFrequency, noteState.portamentoOff || noteState.skipGlide, renderStages.controlStage.glide1,
                    pitchState.vco1GlideStep, renderStages.controlStage.glideCount1, pitchState.glideSamples);
}

void ulkavoice::vco2FrequencyCallback (float)
{
    const float semitones = currentValueOf (*engineParams.vco2CoarseParam) + static_cast<float> (noteState.pitchNote)
                          + engineParams.vco2FrequencyParam->getValue() + tuningState.vco2DetuneOffset;
    const float globalTune = currentValueOf (*engineParams.globalTuneParam);
    const float pivot = vco2DetunePivot[static_cast<std::size_t> (std::clamp (moduleIndex - 1, 0, 7))];

    pitchState.vco2TargetFrequency = pairTargetFrequency (semitones, globalTune, tuningState.vco2DetuneFactor, pivot,
                                                          tuningState.octaveFactor, tuningState.vco2RandomOffset);
    startPairGlide (pitchState.vco2TargetFrequency, noteState.portamentoOff || noteState.skipGlide, renderStages.controlStage.glide2,
                    pitchState.vco2GlideStep, renderStages.controlStage.glideCount2, pitchState.glideSamples);
}

void ulkavoice::vco3FrequencyCallback (float)
{
    // Computed on every call, but used only in the keyboard mode below.
    const double keyRatio = std::pow (2.0, (static_cast<double> (engineParams.vco3FrequencyParam->getValue())
                                            + noteState.pitchNote - 69.0) / 12.0);
    float frequency = 0.0f;

    // The mode parameter is truncated to an integer; any value other than 1 or 2 follows the
    // keyboard.
    switch (static_cast<int> (currentValueOf (*engineParams.vco3LfoModeParam)))
    {
        case 1: // free running at its own rate
            frequency = currentValueOf (*engineParams.vco3LfoRateParam);
            break;

        case 2: // one cycle per tempo division
        {
            const float cycle = samplesPerBeat()
                              * syncDivisionBeatsFor (static_cast<int> (currentValueOf (*engineParams.vco3SyncRateParam)));
            // At 48 kHz, 120 bpm and a division of 1 beat the cycle is 24000 samples, giving 2 Hz;
            // an out-of-range division gives 0 beats and so 0 Hz.
            frequency = cycle > 0.0f ? static_cast<float> (sampleRate / static_cast<double> (cycle)) : 0.0f;
            break;
        }

        default: // follows the keyboard
            frequency = static_cast<float> (keyRatio * static_cast<double> (currentValueOf (*engineParams.globalTuneParam)));
            break;
    }

    // VCO3 keeps its target and glide in float, unlike VCO1 and VCO2, whose targets are double.
    pitchState.vco3TargetFrequency = frequency * tuningState.octaveFactor + tuningState.vco3RandomOffset;

    if (noteState.portamentoOff || noteState.skipGlide)
        renderStages.controlStage.glide3 = pitchState.vco3TargetFrequency;

    // Same glide rule as the other two oscillators: the remaining distance divided over
    // glideSamples, with the count restarted.
    pitchState.vco3GlideStep = (pitchState.vco3TargetFrequency - renderStages.controlStage.glide3) * (1.0f / static_cast<float> (pitchState.glideSamples));
    renderStages.controlStage.glideCount3 = 0;
}

// Each callback sets a target and starts a glide; the glide is then overridden with the target
// itself and a zero step, so all three oscillators sit on pitch. The fine-tune reads here advance
// any ramp in progress.
void ulkavoice::settleGlides()
{
    vco1FrequencyCallback (engineParams.vco1FrequencyParam->getValue());
    renderStages.controlStage.glide1 = static_cast<float> (pitchState.vco1TargetFrequency);
    pitchState.vco1GlideStep = 0.0f;

    vco2FrequencyCallback (engineParams.vco2FrequencyParam->getValue());
    renderStages.controlStage.glide2 = static_cast<float> (pitchState.vco2TargetFrequency);
    pitchState.vco2GlideStep = 0.0f;

    vco3FrequencyCallback (engineParams.vco3FrequencyParam->getValue());
    renderStages.controlStage.glide3 = pitchState.vco3TargetFrequency;
    pitchState.vco3GlideStep = 0.0f;
}

//==============================================================================
void ulkavoice::setVCFCutoffVelocity()
{
    // The switch picks exponential tracking (a factor the filter applies to the cutoff) or linear
    // tracking (an offset looked up in a curve).
    const bool exponential = keyscaleCurveOn.load();

    if (exponential)
    {
        // The tracking centre moves with the octave switch, so the cutoff
        // follows the pitch actually played.
        int centre = filterSettings.keyscaleCentre;
        // Octave +1 moves the centre down 12 semitones, so pitchNote - centre grows by the same 12
        // the oscillators were raised.
        const auto octave = static_cast<int> (currentValueOf (*engineParams.octaveParam));

        if (octave == 1)
            centre -= 12;
        else if (octave == -1)
            centre += 12;

        // The exponent is proportional to the distance from the centre, so a note on the centre
        // gives a factor of exactly 1.
        const float exponent = static_cast<float> (noteState.pitchNote - centre) * 5461.3335f * 0x1p-16f;
        filterSettings.keyscaleFactor = std::exp2 (exponent);
    }

    // Velocity response times the velocity amount, with either sign.
    const float amount = velocityResponse() * currentValueOf (*engineParams.filterVelocityParam);

    float keyOffset = 0.0f;

    // Linear mode: a curve value of 0.5 is the neutral point; a missing curve uses 0.5 and so adds
    // no offset.
    if (! exponential)
    {
        const float q = currentValueOf (*engineParams.filterKeyscaleParam);
        const float c = filterSettings.keyscaleCurve != nullptr
                                         ? filterSettings.keyscaleCurve[std::clamp (noteState.keyIndex, 0, WavetableHandler::TableLength - 1)]
                                         : 0.5f;
        // Example: curve 0.75 with q 0.5 gives +0.25, and with q -0.5 gives -0.25; the sign of q
        // sets the direction of tracking.
        keyOffset = q >= 0.0f ? (c - 0.5f) * 2.0f * q
                              : (0.5f - c) * 2.0f * std::abs (q);
    }

    // abs(amount) * amount squares the velocity term but keeps its sign: -0.5 becomes -0.25.
    filterSettings.cutoffVelocityOffset = std::abs (amount) * amount + keyOffset;
}

void ulkavoice::setTavoLfoSyncCallback (float sync)
{
    // Any non-zero sync value counts as on.
    lfoSettings.lfoSyncOn = sync != 0.0f;

    double introSamples = 0.0;

    if (lfoSettings.lfoSyncOn)
    {
        const float beat = samplesPerBeat();
        const float beats = syncDivisionBeatsFor (static_cast<int> (currentValueOf (*engineParams.lfoSyncRateParam)));
        // Synced: the period is the division's beats times the beat length, plus the vintage
        // offset; at 24000 samples per beat and 0.5 beats that is 12000 samples plus the offset.
        lfoSettings.lfoPeriodSamples = lfoSettings.lfoVintageOffset * 1000.0f + beat * beats;
        // The intro division index counts down from syncIntroBase as the intro parameter rises; an
        // index outside the table gives 0 beats.
        const auto introIndex = static_cast<int> (lfoSettings.syncIntroBase - currentValueOf (*engineParams.lfoSyncIntroParam));
        introSamples = static_cast<double> (beat * syncDivisionBeatsFor (introIndex));
    }
    else
    {
        // Free running: rate divided by the LFO rate in Hz, plus twice the synced vintage weight;
        // 48000 / 2 Hz gives 24000 samples.
        lfoSettings.lfoPeriodSamples = lfoSettings.lfoVintageOffset * 2000.0f
                                     + static_cast<float> (sampleRate / static_cast<double> (currentValueOf (*engineParams.lfoRateParam)));
        // The free intro parameter is in seconds, turned into samples here.
        introSamples = static_cast<double> (currentValueOf (*engineParams.lfoIntroParam)) * sampleRate;
    }

    // Steps are in table positions per sample, so lfoStep = tableLength / period moves through one
    // table per period.
    lfoSettings.lfoStep = tableLength / lfoSettings.lfoPeriodSamples;
    lfoSettings.lfoIntroStep = introStepFor (introSamples);
}

void ulkavoice::setPressure (float newPressure)
{
    const float p = newPressure;
    tuningState.pressure = p;
    filterSettings.filterPressure = tuningState.pressureAmount * p;
    outputSettings.amplitudePressure = tuningState.amplitudePressureDepth * p;

    // No pressure or no depth: the LFO rate gets no extra step.
    if (p == 0.0f || tuningState.lfoRatePressureDepth == 0.0f)
    {
        lfoSettings.lfoRatePressure = 0.0f;
    }
    else
    {
        // m carries the sign of both depth and pressure; in the free branch, m 0.5 means 6 Hz, a
        // step of tableLength * 6 / sampleRate.
        const float m = tuningState.lfoRatePressureDepth * p;

        if (! lfoSettings.lfoSyncOn)
        {
            // The step of an LFO running at m * 12 Hz (backwards when m < 0).
            lfoSettings.lfoRatePressure = static_cast<float> (static_cast<double> (tableLength)
                                                              / ((1.0 / (static_cast<double> (m) * 12.0)) * sampleRate));
        }
        else
        {
            // Pressure picks a division: the harder, the shorter.
            const auto index = static_cast<int> (static_cast<float> ((static_cast<double> (lfoSettings.syncIntroBase) + 0.99)
                                                                     * static_cast<double> (std::abs (m))));
            // An index past the table gives a zero cycle, and the guard below turns that into a
            // zero step rather than a division by zero.
            const float cycle = samplesPerBeat() * syncDivisionBeatsFor (index);
            const float step = cycle > 0.0f ? tableLength / cycle : 0.0f;
            // The direction follows the depth's sign alone, since the division index used abs(m).
            lfoSettings.lfoRatePressure = tuningState.lfoRatePressureDepth < 0.0f ? -step : step;
        }
    }

    // The raw modulation amounts are kept; the split below routes them to one destination each.
    tuningState.vco1ModPressure = tuningState.vco1ModPressureDepth * p;
    tuningState.vco2ModPressure = tuningState.vco2ModPressureDepth * p;

    // A negative depth drives the frequency modulation, a positive one the
    // pulse width, as the two halves of the "Modulation" knobs do.
    if (tuningState.vco1ModPressureDepth < 0.0f)
    {
        // abs makes the frequency modulation amount positive, since the sign only chose the
        // destination.
        pairSettings.vco1FmPressure = std::abs (tuningState.vco1ModPressure);
        pairSettings.vco1PwmPressure = 0.0f;
    }
    else
    {
        pairSettings.vco1FmPressure = 0.0f;
        pairSettings.vco1PwmPressure = tuningState.vco1ModPressure;
    }

    if (tuningState.vco2ModPressureDepth < 0.0f)
    {
        pairSettings.vco2FmPressure = std::abs (tuningState.vco2ModPressure);
        pairSettings.vco2PwmPressure = 0.0f;
    }
    else
    {
        pairSettings.vco2FmPressure = 0.0f;
        pairSettings.vco2PwmPressure = tuningState.vco2ModPressure;
    }
}

//==============================================================================
void ulkavoice::setLocked (bool shouldBeLocked)
{
    // The lock flag is stored first; the list below is what it applies to.
    noteState.locked = shouldBeLocked;

    // Everything that shapes the module's sound except its level, place and
    // gates. The sync rate, the VCO3 intro and the tracking-curve switch are
    // linked across modules like the rest, so they are held as well: a group
    // or offset edit elsewhere must not reach a locked module.
    SimpleParam* const held[] = {
        engineParams.vco1FrequencyParam, engineParams.vco1ModulationParam, engineParams.vco1ModulationSourceParam, engineParams.vco1PulseWidthParam,
        engineParams.vcoSyncParam, engineParams.vco2FrequencyParam, engineParams.vco2ModulationParam, engineParams.vco2ModulationSourceParam,
        engineParams.vco2PulseWidthParam,
        env1->parameters[0], env1->parameters[1], env1->parameters[2],
        engineParams.lfoRateParam, engineParams.filterCutoffParam, engineParams.filterResonanceParam, engineParams.filterModeParam,
        engineParams.filterModulationDepthParam, engineParams.filterModulationSourceParam, engineParams.vco1MixParam, engineParams.vco2MixParam,
        env2->parameters[0], env2->parameters[1], env2->parameters[2],
        engineParams.filterKeyscaleParam, engineParams.filterVelocityParam, engineParams.vco1AmplitudeVelocityParam, engineParams.vco2VelocityParam,
        engineParams.bandpassParam, engineParams.vco3MixParam, engineParams.vco3VelocityParam, engineParams.vco3FrequencyParam, engineParams.lfoSyncParam,
        engineParams.lfoWaveParam, engineParams.lfoIntroParam, engineParams.vco3ExternalSourceParam, engineParams.lfoRetriggerParam, engineParams.vco3LfoModeParam,
        engineParams.vco3EnvSourceParam, engineParams.vco3OutWaveParam, engineParams.filterVelFncParam, engineParams.filterKeyscaleCentreParam,
        engineParams.pressureAmountParam, engineParams.pressureDestinationParam, engineParams.filterModeVelocityParam,
        engineParams.filterResonanceVelocityParam, engineParams.vco1ModulationVelocityParam, engineParams.vco2ModulationVelocityParam,
        engineParams.env1VelocityParam, engineParams.env2VelocityParam, engineParams.vco3RetriggerParam, engineParams.amplitudeVelocityParam,
        engineParams.amplitudePressureParam, engineParams.vco1ModulationPressureParam, engineParams.vco2ModulationPressureParam,
        engineParams.lfoRatePressureParam, engineParams.lfoSyncIntroParam, engineParams.vco3SyncRateParam, engineParams.vco3SyncIntroParam,
        engineParams.vco3LfoRateParam,
        engineParams.lfoSyncRateParam, engineParams.vco3IntroParam, engineParams.filterKeyscaleCurveParam
    };

    // Every held parameter's disabled flag follows the lock.
    for (auto* param : held)
    {
        param->disabled.store (shouldBeLocked);

        // When locking, or for a parameter with no host parameter, the flag is all that changes.
        if (shouldBeLocked || param->hostParameter == nullptr)
            continue;

        // Host changes made while locked were dropped; take up what the host
        // shows now, so the sound matches the controls again.
        const float hostValue = param->toPlain (param->hostParameter->getValue());

        // The hook fires only when the value really differs, so unlocking without host changes
        // re-runs nothing.
        if (param->target.load() != hostValue)
        {
            param->target.store (hostValue);

            // The hook rebuilds whatever depends on the parameter, as a normal change would.
            if (param->changeHook)
                param->changeHook();
        }
    }
}

void ulkavoice::setVintage (float amount)
{
    const auto x = static_cast<double> (amount);
    // Modules 1..8 use their own entries; reversed picks the mirrored entry for a second value
    // from the same table.
    const auto i = static_cast<std::size_t> (std::clamp (moduleIndex - 1, 0, 7));
    const auto reversed = 7 - i;
    const auto spread = [] (double a, float b) { return static_cast<float> (a * static_cast<double> (b)); };

    // Even at amount 0 the offset is 0.01 times the module's entry, so every module keeps a small
    // cutoff offset of its own.
    filterSettings.cutoffVintageOffset = spread (0.25 * x + 0.01, cutoffSpread[i]);
    // Uses the same table entry as the cutoff offset, with a much steeper scale in amount.
    lfoSettings.lfoVintageOffset = spread (0.01 + x, cutoffSpread[i]);
    // lfoVintageOffset enters the LFO period, so the period and step are rebuilt right away.
    setTavoLfoSyncCallback (currentValueOf (*engineParams.lfoSyncParam));

    // Gain, attack and decay offsets for each envelope, each from its own table and scale.
    env1->setVintage (spread (0.11 * x + 0.02, env1GainSpread[i]),
                      spread (0.01 * x + 0.001, env1AttackSpread[i]),
                      spread (0.01 * x + 0.002, env1DecaySpread[i]));
    env2->setVintage (spread (0.3 * x + 0.05, env2GainSpread[i]),
                      spread (0.011 * x + 0.001, env2AttackSpread[i]),
                      spread (0.011 * x + 0.001, env2DecaySpread[i]));

    // The resonance offset only takes effect through the resonance handler, re-run here with the
    // current value.
    filterSettings.resonanceVintageOffset = spread (0.065 * x + 0.007, resonanceSpread[i]);
    filterResonanceChanged (currentValueOf (*engineParams.filterResonanceParam));

    // The mode offset reads the resonance table at the mirrored slot, then the mode handler is
    // re-run.
    filterSettings.modeVintageOffset = spread (0.02 * x + 0.009, resonanceSpread[reversed]);
    filterModeChanged (currentValueOf (*engineParams.filterModeParam));
}

void ulkavoice::setDetune (float amount)
{
    const auto x = static_cast<double> (amount);
    const auto i = static_cast<std::size_t> (std::clamp (moduleIndex - 1, 0, 7));
    const auto reversed = 7 - i;
    const auto spread = [] (double a, float b) { return static_cast<float> (a * static_cast<double> (b)); };

    // At amount 0 both factors are 0, so pairTargetFrequency adds no spread around the pivot.
    tuningState.vco1DetuneFactor = spread (0.008 * x, vco1DetuneSpread[i]);
    tuningState.vco2DetuneFactor = spread (0.008 * x, vco2DetuneSpread[i]);

    // Even at 0 every module keeps a small offset of its own.
    tuningState.vco1DetuneOffset = spread (0.01 + 0.05 * x, vco1DetuneSpread[reversed]);
    tuningState.vco2DetuneOffset = spread (0.01 + 0.05 * x, vco2DetuneSpread[reversed]);

    // New detune factors and offsets only reach the targets through these callbacks, which also
    // start a glide to the new pitch.
    vco1FrequencyCallback (engineParams.vco1FrequencyParam->getValue());
    vco2FrequencyCallback (engineParams.vco2FrequencyParam->getValue());

    // Each pulse detune is followed by its pulse-width handler, so the width is recomputed with
    // the new offset.
    tuningState.vco1PulseDetune = spread (0.05 * x + 0.005, vco1PulseSpread[i]);
    vco1PulseWidthChanged (currentValueOf (*engineParams.vco1PulseWidthParam));
    tuningState.vco2PulseDetune = spread (0.05 * x + 0.005, vco2PulseSpread[i]);
    vco2PulseWidthChanged (currentValueOf (*engineParams.vco2PulseWidthParam));
}

//==============================================================================
void ulkavoice::setLegato (bool shouldBeLegato) noexcept
{
    // The envelopes may not exist yet; the module's own flag is stored either way.
    noteState.legato = shouldBeLegato;
    if (env1 != nullptr)
        env1->legato = shouldBeLegato;
    if (env2 != nullptr)
        env2->legato = shouldBeLegato;
}

void ulkavoice::bendPitchTo (double position) noexcept
{
    // Bend ratio as a power of two: a range of 2 semitones at position 1 gives 2^(1/6), about
    // 1.122; position 0 gives 1.
    pitchState.pitchBendTarget = std::exp2 (static_cast<double> (pitchState.bendRangeSemitones) * position / 12.0);
}

// Only the pointers and start positions are stored; the rings must stay valid for as long as
// rendering reads them.
void ulkavoice::useNoiseRings (const double* pink, const double* white, int noiseAt, int drift1At, int drift2At) noexcept
{
    rateState.pinkNoiseRing = pink;
    rateState.whiteNoiseRing = white;
    renderStages.controlStage.noiseAt = noiseAt;
    renderStages.controlStage.drift1At = drift1At;
    renderStages.controlStage.drift2At = drift2At;
}

void ulkavoice::switchKeyscaleCurve (bool on) noexcept
{
    // The curve switch is stored, then the change flag raised for takeKeyscaleCurveChange to pick
    // up.
    keyscaleCurveOn.exchange (on);
    keyscaleCurveChanged.exchange (true);
}

// Only the caller whose exchange finds the flag still set gets true, so one raised flag is taken
// exactly once.
bool ulkavoice::takeKeyscaleCurveChange() noexcept
{
    // A plain load first: the exchange is a locked instruction.
    return keyscaleCurveChanged.load (std::memory_order_relaxed) && keyscaleCurveChanged.exchange (false);
}
