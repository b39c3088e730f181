#include "engine/voice/ulkavoice.h"

#include "engine/framework/SimpleParam.h"
#include "engine/voice/AnalogEnvelope.h"
#include "engine/voice/VelocityRules.h"
#include "engine/voice/VoiceModuleHost.h"
#include "engine/voice/VoiceOscillatorMath.h"
#include "engine/voice/VoiceSegmentInputs.h"
#include "engine/voice/render/RenderMaths.h"
#include "engine/voice/render/RunChunk.h"

#include <algorithm>
#include <array>
#include <cmath>

// Rendering of the voice module, sample-accurate but over runs of samples:
// the delayed note start, glides, envelopes, LFO and intros, the three
// oscillators with FM, PWM, drift and hard sync, the mixer, the filter
// stepped twice per sample, the amplifier, the pan micro-delays and the end
// of the note.
//
// Audio thread only. Everything that costs a power or a choice is prepared by
// the parameter callbacks; per sample this does multiply-adds, table reads,
// two exp2 (the frequency modulation, cached) and one tangent (the filter, by
// polynomial, for the whole run at once).
//
// Map. getSample (one sample) and renderModules (a block, modules side by
// side, ulkavoice_groups.cpp) both go through renderRun, a run of up to
// maxRunLength samples, here:
//   startPendingNote          the delayed note start, with the velocity
//                             rules of VelocityRules.h
//   renderRun                 the envelopes over the run (renderPair), then
//                             per chunk of a RunChunk (render/RunChunk.h)
//                             the stages the module owns, each in render/:
//     ControlStage            glides, intros, LFO, bends, noise and drift
//                             rings, the smoothed cutoff
//     Vco3Stage               frequencies; the phase loop, which also steps
//                             the LFO's position and a free pair's phases;
//                             the waves kernel; the mixer's share, EXT SRC
//     PairStage               FM, the controls kernel, the phases and sync,
//                             the waves and mixer kernel
//     filterControls          the filter's control value
//   finishRunFront            (ulkavoice_filter.cpp) filter coefficients,
//                             then the step folded per sample
//                             (render/FilterSteps.h, FilterStep.h's foldStep)
//   recursion                 render/FilterLanes.h: one module in doubles,
//                             or four side by side in a simd::F64x4
//   renderRunBack             (ulkavoice_amplifier.cpp) amplifier, the step
//                             (FilterStep.h's tick) that leaves the filter's
//                             outputs, pan lines, end of the note
// The vectorised kernels are ULKA_AVX2_VARIANTS (see Simd.h): both variants
// give the same results to the bit, and a loop's vector body gives what its
// scalar tail would. Guarded by UlkaVoiceRuns (runs against single samples),
// UlkaVoiceGroups (groups against modules alone), the reference voice
// (tests/engine/reference), the processor's RenderNull and SimdVariants tests.

namespace
{
using kestrow::oscillator::tableIndex;
using kestrow::voicerender::clamp01;
using kestrow::voicerender::lastTableIndex;
using kestrow::voicerender::wide;
} // namespace

void ulkavoice::preRender() {}

void ulkavoice::startPendingNote()
{
    noteState.pitchNote = noteState.pendingNote;

    // From now on a pan change glides the delay time instead of jumping.
    panLines.panDelayLeft.jumpOnChange = false;
    panLines.panDelayRight.jumpOnChange = false;

    // A legato note that follows a held note keeps the running intros.
    if (! noteState.legato || noteState.released)
    {
        renderStages.controlStage.lfoIntro = 0.0f;
        renderStages.controlStage.vco3Intro = 0.0f;
    }

    renderStages.controlStage.lfoOut = 0.0;

    if (engineParams.vco3RetriggerParam->getValue() == 1.0f)
        renderStages.vco3Stage.phase = 0.0;

    if (! noteState.muted || engineParams.soloParam->getValue() != 0.0f)
    {
        noteState.ledOn = true;
        processor->writeToTavoUpdatesQueue ({ noteState.ledModuleIndex, true });
    }

    // Velocity 0..127 and the key around the tracking centre, as positions
    // on the 65536-entry curves; a value outside its range reads the end of
    // the curve.
    noteState.velocityIndex = tableIndex (static_cast<double> (noteState.pendingVelocity) / 127.0 * lastTableIndex, lastTableIndex);
    const double centre = engineParams.filterKeyscaleCentreParam->getValue();
    noteState.keyIndex = tableIndex (clamp01 ((noteState.pendingNote + centre - 64.0) / 127.0) * lastTableIndex, lastTableIndex);

    vco1FrequencyCallback (engineParams.vco1FrequencyParam->getValue());
    vco2FrequencyCallback (engineParams.vco2FrequencyParam->getValue());
    vco3FrequencyCallback (engineParams.vco3FrequencyParam->getValue());

    // The velocity offsets, in double from the curve's value (the amount
    // callbacks apply the same rules in float).
    namespace velocity = kestrow::velocity;
    const double v = noteState.velocityCurve[noteState.velocityIndex];
    const double levelScale = velocity::levelScale (v);
    const auto amount = [] (SimpleParam* p) { return wide (p->getValue()); };

    velocity::sawLevels (amount (engineParams.vco1AmplitudeVelocityParam), levelScale, pairSettings.vco1MainVelocity, pairSettings.vco1ShiftedVelocity);
    velocity::sawLevels (amount (engineParams.vco2VelocityParam), levelScale, pairSettings.vco2MainVelocity, pairSettings.vco2ShiftedVelocity);
    velocity::vco3AndNoiseLevels (amount (engineParams.vco3VelocityParam), levelScale, vco3Settings.vco3VelocityLevel, vco3Settings.noiseVelocityLevel);
    outputSettings.amplitudeVelocityOffset = velocity::amplitudeOffset (amount (engineParams.amplitudeVelocityParam), levelScale);
    outputSettings.amplitudeLevel = std::max (0.0f, engineParams.amplitudeParam->getValue() + outputSettings.amplitudeVelocityOffset);

    if (engineParams.lfoRetriggerParam->getValue() == 1.0f)
        renderStages.controlStage.lfoPhase = 0.0f;

    setVCFCutoffVelocity();

    const double resonanceOffset = velocity::cubed (v, amount (engineParams.filterResonanceVelocityParam));
    filterSettings.resonance = static_cast<float> (clamp01 (wide (filterSettings.resonanceCubed) + wide (filterSettings.resonanceVintageOffset) + resonanceOffset));

    filterSettings.modeVelocityOffset = velocity::modeOffset (v, amount (engineParams.filterModeVelocityParam));
    const double mode = clamp01 (wide (engineParams.filterModeParam->getValue()) + wide (filterSettings.modeVelocityOffset) + wide (filterSettings.modeVintageOffset));
    filterSettings.highPassWeight = static_cast<float> (mode);
    filterSettings.lowPassWeight = static_cast<float> (1.0 - mode);

    const double modulationScale = velocity::modulationScale (v);
    velocity::modulationDepths (amount (engineParams.vco1ModulationVelocityParam), modulationScale, pairSettings.vco1FmVelocity, pairSettings.vco1PwmVelocity);
    velocity::modulationDepths (amount (engineParams.vco2ModulationVelocityParam), modulationScale, pairSettings.vco2FmVelocity, pairSettings.vco2PwmVelocity);

    velocity::applyToEnvelope (*env1, *engineParams.env1ScaleParam, static_cast<float> (velocity::cubed (v, amount (engineParams.env1VelocityParam))),
                               env1->attackParam->getValue());
    velocity::applyToEnvelope (*env2, *engineParams.env2ScaleParam, static_cast<float> (velocity::cubed (v, amount (engineParams.env2VelocityParam))),
                               env2->attackParam->getValue());

    // One past the start delay: the note start runs once per on().
    ++noteState.delayCounter;
}

void ulkavoice::getSample (double* left, double* right)
{
    renderSamples (VoiceSegmentInputs {}, left, right, 1);
}

void ulkavoice::renderSamples (const VoiceSegmentInputs& shared, double* left, double* right, int numSamples)
{
    // Another module is soloed: nothing renders and nothing advances.
    if (deactivated)
        return;

    int done = 0;

    while (done < numSamples && ! (done > 0 && finished))
        done += renderRun (shared, done, left + done, right + done, std::min (numSamples - done, maxRunLength));
}

namespace
{
using namespace kestrow::voicerender;

// The filter's control value per sample: its modulation, the smoothed
// cutoff and the vintage offset.
void filterControls (const ulkavoice& m, RunChunk& c, double* out) noexcept
{
    const double* const modulation = c.valuesOf (c.routes.filterModulation);
    const double depth = wide (m.filter().filterModDepth);
    const double vintage = wide (m.filter().cutoffVintageOffset);

    for (int j = 0; j < c.n; ++j)
        out[j] = clamp01 (depth * modulation[j] + c.cutoff[static_cast<std::size_t> (j)] + vintage);
}
} // namespace

int ulkavoice::renderRun (const VoiceSegmentInputs& shared, int offset, double* left, double* right, int count)
{
    // The delayed note start runs at the top of its sample, which is always
    // the first of a run: a run ends just before it.
    const int firstCounter = noteState.delayCounter < noteState.startDelay ? noteState.delayCounter + 1 : noteState.delayCounter;
    noteState.delayCounter = firstCounter;

    if (firstCounter == noteState.startDelay)
        startPendingNote();

    const int untilStart = firstCounter < noteState.startDelay ? noteState.startDelay - firstCounter : count;

    // The envelopes over the whole run, then the stages chunk by chunk:
    // control values, VCO3, the VCO pair and mixer, the filter's control.
    // Every stage works out each sample as the one before it left the state,
    // so a run gives what single samples give. ENV1 fading ends the module
    // on that sample.
    alignas (64) std::array<double, maxRunLength> env1Run;
    alignas (64) std::array<double, maxRunLength> env2Run;
    const int length = AnalogEnvelope::renderPair (*env1, *env2, env1Run.data(), env2Run.data(), std::min (count, untilStart));
    const bool ends = env1->finished;
    if (firstCounter < noteState.startDelay)
        noteState.delayCounter = firstCounter + length - 1;

    RunChunk c (shared, offset, length, *this, env1Run.data(), env2Run.data());
    renderStages.controlStage.begin (*this, c);
    renderStages.vco3Stage.begin (*this, c);
    renderStages.pairStage.begin (*this, c);
    alignas (64) std::array<double, maxRunLength> filterInput;
    alignas (64) std::array<double, maxRunLength> filterControl;

    renderStages.controlStage.prefetchTables (*this, c);

    for (c.start = 0; c.start < length; c.start += chunkLength)
    {
        const int n = c.n = std::min (chunkLength, length - c.start);

        renderStages.controlStage.run (*this, c, n);
        if (renderStages.pairStage.early())
            renderStages.pairStage.controls (c, n);
        StepsBeside beside { renderStages.controlStage.lfoStepsWithVco3(), renderStages.pairStage.early(), renderStages.controlStage.lfoPosition(),
                             renderStages.pairStage.freePhases() };
        renderStages.vco3Stage.run (*this, c, n, beside);
        renderStages.controlStage.setLfoPosition (beside.lfo);
        renderStages.pairStage.setFreePhases (beside.pair);
        renderStages.controlStage.lfoValues (*this, c, n);
        renderStages.pairStage.run (c, n, filterInput.data() + c.start);
        filterControls (*this, c, filterControl.data() + c.start);

        // The last sample's values, kept for inspection and for the next run.
        if (c.last())
        {
            renderStages.controlStage.keepLast (c, n - 1);
            renderStages.vco3Stage.keepLast (*this, c, n - 1);
            renderStages.pairStage.keepLast (*this, c, n - 1);
        }
    }

    lastRendered.env1Out = env1Run[static_cast<std::size_t> (length - 1)];
    lastRendered.env2Out = env2Run[static_cast<std::size_t> (length - 1)];

    // Filter coefficients, the folded filter steps, then the rest of the
    // run, unless a group of modules takes the rest later.
    finishRunFront (filterControl.data(), filterInput.data(), env1Run.data(), length, ends);
    if (! deferRunBack)
        renderRunBack (left, right, false);

    return length;
}
