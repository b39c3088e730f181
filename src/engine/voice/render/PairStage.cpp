#include "engine/voice/render/PairStage.h"

#include "engine/dsp/Simd.h"
#include "engine/voice/VoiceOscillatorMath.h"
#include "engine/voice/render/BranchFree.h"
#include "engine/voice/render/RenderMaths.h"
#include "engine/voice/render/RunChunk.h"
#include "engine/voice/ulkavoice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <type_traits>

// Map: the controls kernel (renderPairControls), the waves and mixer kernel
// (pairWaveLoop, pairWaves, renderPairWaves), each an AVX2 and a plain
// variant from one body (see Simd.h); then PairStage: the FM powers
// (fmFactors), the free phases, the synced phases with VCO2's saws reset by
// VCO1 (syncedSaws, syncedResidual) or running free (freeSaws). Guarded by
// UlkaVoiceRuns, the reference voice and SimdVariants.

namespace kestrow::voicerender
{
namespace
{
using oscillator::polyBlep;
using oscillator::wrapDownToUnit;

// The kernels' choices are worked out on both sides (BranchFree.h).
#pragma GCC push_options
#pragma GCC optimize ("no-trapping-math")

// VCO1 and VCO2 for a chunk: their frequencies, pulse widths and levels by
// frequency from the control values.
struct PairControls
{
    const double* fm1;
    const double* fm2;
    const double* mod1;
    const double* mod2;
    const double* drift1;
    const double* drift2;
    const double* pitch;
    const float* glide1;
    const float* glide2;
    double* frequency1;
    double* frequency2;
    double* width1;
    double* width2;
    double* gain1;
    double* gain2;
};

ULKA_ALWAYS_INLINE void renderPairControlsBody (const PairControlSettings& s, const PairControls& c, int n) noexcept
{
    std::array<int, chunkLength> index1, index2;

    // One oscillator at a time; the arrays are all distinct.
    const auto controls = [&s, n] (const double* __restrict fm, const double* __restrict mod, const double* __restrict drift,
                                   const double* __restrict pitch, const float* __restrict glide, double* __restrict frequency,
                                   double* __restrict width, int* __restrict index, double pulseWidth, double pwmDepth)
    {
        const double maxFrequency = s.maxFrequency;
        const double gainScale = s.gainScale;

        for (int j = 0; j < n; ++j)
        {
            double f = (0.0005 * drift[j] + fm[j] * pitch[j]) * static_cast<double> (glide[j]);
            f = f > maxFrequency ? maxFrequency : f;
            frequency[j] = f;
            width[j] = selectClamp01 (pulseWidth + pwmDepth * mod[j]);
            index[j] = selectTableIndex (f * gainScale, lastTableIndex);
        }
    };

    controls (c.fm1, c.mod1, c.drift1, c.pitch, c.glide1, c.frequency1, c.width1, index1.data(), s.width1, s.pwmDepth1);
    controls (c.fm2, c.mod2, c.drift2, c.pitch, c.glide2, c.frequency2, c.width2, index2.data(), s.width2, s.pwmDepth2);

    frequencyGains (s.fade, index1.data(), c.gain1, n);
    frequencyGains (s.fade, index2.data(), c.gain2, n);
}

ULKA_AVX2_VARIANTS (void, renderPairControls, (const PairControlSettings& s, const PairControls& c, int n), (s, c, n))

// VCO1's and VCO2's waves, levels and the mixer for a chunk, from the
// phases before each sample's step. A synced VCO2's saws come worked out.
struct PairWaves
{
    const double* phase1;
    const double* phase2;
    const double* frequency1;
    const double* frequency2;
    const double* width1;
    const double* width2;
    const double* gain1;
    const double* gain2;
    const double* syncedSaw;
    const double* syncedShifted;
    const double* vco3Mix;
    double* main1;
    double* out1;
    double* main2;
    double* out2;
    double* filterInput;
};
// The arrays are all distinct. Without corrections (a stretch no saw resets
// in), each correction is taken as the 0.0 it is; near gets, per sample,
// whether one of them was not. Only a kept sample's levels are stored.
template <bool synced, bool corrections, bool keep>
ULKA_ALWAYS_INLINE void pairWaveLoop (const PairWaveSettings& s, int from, int to,
    const double* __restrict phase1, const double* __restrict phase2, const double* __restrict frequency1,
    const double* __restrict frequency2, const double* __restrict width1, const double* __restrict width2,
    const double* __restrict gain1, const double* __restrict gain2, const double* __restrict syncedSaw,
    const double* __restrict syncedShifted, const double* __restrict vco3Mix, double* __restrict main1Out,
    double* __restrict out1Out, double* __restrict main2Out, double* __restrict out2Out, double* __restrict filterInput,
    double* __restrict near) noexcept
{
    const double period = s.samplePeriod;
    const double mainLevel1 = s.mainLevel1, shiftedLevel1 = s.shiftedLevel1;
    const double mainLevel2 = s.mainLevel2, shiftedLevel2 = s.shiftedLevel2;
    const auto blep = [] (double p, double d) { return corrections ? selectPolyBlep (p, d) : 0.0; };

    for (int j = from; j < to; ++j)
    {
        // VCO1: a falling saw and the same saw shifted by the pulse width.
        const double p1 = phase1[j];
        const double d1 = frequency1[j] * period;
        const double s1 = blep (p1, d1) - (2.0 * p1 - 1.0);
        const double c1 = selectWrapUp (p1 - width1[j]);
        const double h1 = blep (c1, d1) - (2.0 * c1 - 1.0);
        bool nearAny = nearReset (p1, d1) | nearReset (c1, d1);

        double s2, h2;
        if constexpr (synced)
        {
            s2 = syncedSaw[j];
            h2 = syncedShifted[j];
        }
        else
        {
            const double p2 = phase2[j];
            const double d2 = frequency2[j] * period;
            const double c2 = selectWrapUp (p2 - width2[j]);
            s2 = 2.0 * p2 - 1.0 - blep (p2, d2);
            h2 = 2.0 * c2 - 1.0 - blep (c2, d2);
            nearAny = nearAny | nearReset (p2, d2) | nearReset (c2, d2);
        }

        if constexpr (! corrections)
            near[j] = nearAny ? -1.0 : 0.0;

        // Levels: below the mix centre the main saw alone, above it the
        // difference of the two saws (a pulse); velocity brings in the other.
        const double main2 = s2 * mainLevel2;
        const double out2 = (main2 + h2 * shiftedLevel2) * gain2[j];
        const double main1 = s1 * mainLevel1;
        const double out1 = (main1 + h1 * shiftedLevel1) * gain1[j];
        if constexpr (keep)
        {
            main1Out[j] = main1;
            out1Out[j] = out1;
            main2Out[j] = main2;
            out2Out[j] = out2;
        }
        filterInput[j] = vco3Mix[j] + (out1 + out2);
    }
}

// The whole chunk on vectors without the saws' reset corrections, then the
// few samples near a reset again with them; the last sample's levels are kept.
template <bool synced>
ULKA_ALWAYS_INLINE void pairWaves (const PairWaveSettings& s, const PairWaves& c, int n) noexcept
{
    std::array<double, chunkLength> near;

    const auto run = [&] (auto corrections, auto keep, int from, int to)
    {
        pairWaveLoop<synced, decltype (corrections)::value, decltype (keep)::value> (s, from, to, c.phase1, c.phase2,
            c.frequency1, c.frequency2, c.width1, c.width2, c.gain1, c.gain2, c.syncedSaw, c.syncedShifted, c.vco3Mix,
            c.main1, c.out1, c.main2, c.out2, c.filterInput, near.data());
    };

    run (std::false_type {}, std::false_type {}, 0, n);

    for (std::uint64_t mask = nearMask (near.data(), n - 1); mask != 0; mask &= mask - 1)
    {
        const int j = lowestNear (mask);
        run (std::true_type {}, std::false_type {}, j, j + 1);
    }

    if (n > 0)
        run (std::true_type {}, std::true_type {}, n - 1, n);
}

ULKA_ALWAYS_INLINE void renderPairWavesBody (const PairWaveSettings& s, const PairWaves& c, int n) noexcept
{
    if (s.synced)
        pairWaves<true> (s, c, n);
    else
        pairWaves<false> (s, c, n);
}

ULKA_AVX2_VARIANTS (void, renderPairWaves, (const PairWaveSettings& s, const PairWaves& c, int n), (s, c, n))

#pragma GCC pop_options

// 2^x, recomputed only when x differs from the last argument: the frequency
// modulation's exponent stands still whenever its source or depth does.
double exp2Cached (double x, double& lastArgument, double& lastResult) noexcept
{
    if (x != lastArgument)
    {
        lastArgument = x;
        lastResult = std::exp2 (x);
    }

    return lastResult;
}

// The synced saw's residual (hard sync, VCO2 reset by VCO1). phase is the
// reduced synced phase, wraps how often it was reduced, height the size of
// the saw's reset in this cycle, fraction the part of VCO2's last cycle
// before the reset.
double syncedResidual (double phase, double wraps, double height, double fraction, double d2) noexcept
{
    if (d2 > phase)
    {
        const double t = phase / d2;
        const double b = 2.0 * t - t * t - 1.0;
        return wraps == 0.0 ? b * fraction : b;
    }

    const double top = height - d2;
    const double threshold = top < 0.0 ? 0.0 : top;
    const double scale = top < 0.0 ? d2 : height;

    if (phase > threshold)
    {
        const double t = (phase - scale) / d2;
        return (t * t + 2.0 * t + 1.0) * scale;
    }

    return 0.0;
}

// The exponents first, on vectors: while every one equals the last
// exponent, as with a still source or no depth, its power stands.
void fmFactors (const double* __restrict mod, double depth, double& exponent, double& factor, double* __restrict out,
                int n) noexcept
{
    // A mark kept as a double picked by the comparison, not a flag
    // and-ed with it: only that form keeps the loop on vectors.
    const double last = exponent;
    double moved = 0.0;
    for (int j = 0; j < n; ++j)
    {
        const double x = depth * mod[j];
        out[j] = x;
        moved = x != last ? 1.0 : moved;
    }

    if (moved == 0.0)
    {
        std::fill (out, out + n, factor);
        return;
    }

    double lastExponent = exponent, lastFactor = factor;
    for (int j = 0; j < n; ++j)
        out[j] = exp2Cached (out[j], lastExponent, lastFactor);
    exponent = lastExponent;
    factor = lastFactor;
}

// VCO2's saw and shifted saw reset by VCO1 at phase p1.
void syncedSaws (RunChunk& c, std::size_t k, double p1, double syncRatio, double d2) noexcept
{
    const double cycles = std::floor (syncRatio);
    const double fraction = syncRatio - cycles;

    double phase = p1 * syncRatio;
    const double wraps = wrapDownToUnit (phase);
    const double height = (cycles < 1.0 || wraps == cycles) ? fraction : 1.0;
    c.syncedSaw[k] = syncedResidual (phase, wraps, height, fraction, d2) - (2.0 * phase - 1.0);

    double shifted = p1 - c.width2[k];
    if (shifted < 0.0)
        shifted += 1.0;
    shifted *= syncRatio;
    const double shiftedWraps = wrapDownToUnit (shifted);
    c.shifted2[k] = shifted;
    const double shiftedHeight = (cycles < 1.0 || shiftedWraps == cycles) ? fraction : 1.0;
    c.syncedShifted[k] = syncedResidual (shifted, shiftedWraps, shiftedHeight, fraction, d2) - (2.0 * shifted - 1.0);
}

// VCO2's saws running free at phase p2, while VCO1 stands still.
void freeSaws (RunChunk& c, std::size_t k, double p2, double d2) noexcept
{
    double c2 = p2 - c.width2[k];
    if (c2 < 0.0)
        c2 += 1.0;
    c.shifted2[k] = c2;
    c.syncedSaw[k] = 2.0 * p2 - 1.0 - polyBlep (p2, d2);
    c.syncedShifted[k] = 2.0 * c2 - 1.0 - polyBlep (c2, d2);
}
} // namespace

void PairStage::begin (const ulkavoice& m, const RunChunk& c) noexcept
{
    earlyControls = ! m.pair().syncOn && ! c.routes.pairTakesFromVco3();
    synced = m.pair().syncOn;
    samplePeriod = m.rateAndTables().samplePeriod;
    sampleRate = m.sampleRate;
    fmDepth1 = wide (m.pair().vco1FmVelocity) + m.pair().vco1FmDepth + wide (m.pair().vco1FmPressure);
    fmDepth2 = wide (m.pair().vco2FmVelocity) + m.pair().vco2FmDepth + wide (m.pair().vco2FmPressure);

    controlSettings.maxFrequency = m.rateAndTables().maxOscFrequency;
    controlSettings.gainScale = m.rateAndTables().frequencyGainScale;
    controlSettings.width1 = wide (m.pair().vco1PulseWidth);
    controlSettings.width2 = wide (m.pair().vco2PulseWidth);
    controlSettings.pwmDepth1 = wide (m.pair().vco1PwmVelocity) + m.pair().vco1PwmDepth + wide (m.pair().vco1PwmPressure);
    controlSettings.pwmDepth2 = wide (m.pair().vco2PwmVelocity) + m.pair().vco2PwmDepth + wide (m.pair().vco2PwmPressure);
    controlSettings.fade = m.rateAndTables().frequencyFadeCurve;

    waveSettings.samplePeriod = m.rateAndTables().samplePeriod;
    waveSettings.mainLevel1 = wide (m.pair().vco1MainVelocity) * (1.0 - m.pair().vco1MainLevel) + m.pair().vco1MainLevel;
    waveSettings.shiftedLevel1 = wide (m.pair().vco1ShiftedVelocity) * (-1.0 - m.pair().vco1ShiftedLevel) + m.pair().vco1ShiftedLevel;
    waveSettings.mainLevel2 = wide (m.pair().vco2MainVelocity) * (1.0 - m.pair().vco2MainLevel) + m.pair().vco2MainLevel;
    waveSettings.shiftedLevel2 = wide (m.pair().vco2ShiftedVelocity) * (-1.0 - m.pair().vco2ShiftedLevel) + m.pair().vco2ShiftedLevel;
    waveSettings.synced = m.pair().syncOn;
}

void PairStage::controls (RunChunk& c, int n) noexcept
{
    const double* const mod1 = c.valuesOf (c.routes.vco1Modulation);
    const double* const mod2 = c.valuesOf (c.routes.vco2Modulation);

    fmFactors (mod1, fmDepth1, fmExponent1, fmFactor1, c.fm1.data(), n);
    fmFactors (mod2, fmDepth2, fmExponent2, fmFactor2, c.fm2.data(), n);

    renderPairControls (controlSettings,
                        { c.fm1.data(), c.fm2.data(), mod1, mod2, c.drift1, c.drift2, c.pitch.data(), c.glide1.data(),
                          c.glide2.data(), c.frequency1.data(), c.frequency2.data(), c.width1.data(), c.width2.data(),
                          c.gain1.data(), c.gain2.data() },
                        n);

    if (synced)
        return;

    const double period = samplePeriod;
    for (int j = 0; j < n; ++j)
    {
        const auto k = static_cast<std::size_t> (j);
        c.step1[k] = c.frequency1[k] * period;
        c.step2[k] = c.frequency2[k] * period;
    }
}

void PairStage::run (RunChunk& c, int n, double* filterInput) noexcept
{
    if (! earlyControls)
    {
        controls (c, n);

        if (synced)
            syncedPhases (c, n);
        else
            stepFreePhases (c, n);
    }

    renderPairWaves (waveSettings,
                     { c.phase1.data(), c.phase2.data(), c.frequency1.data(), c.frequency2.data(), c.width1.data(),
                       c.width2.data(), c.gain1.data(), c.gain2.data(), c.syncedSaw.data(), c.syncedShifted.data(),
                       c.mix3.data(), c.main1.data(), c.out1.data(), c.main2.data(), c.out2.data(), filterInput },
                     n);
}

void PairStage::keepLast (ulkavoice& m, const RunChunk& c, int last) const noexcept
{
    const auto k = static_cast<std::size_t> (last);
    m.lastRendered.vco1Frequency = c.frequency1[k];
    m.lastRendered.vco2Frequency = c.frequency2[k];
    m.lastRendered.vco1Gain = c.gain1[k];
    m.lastRendered.vco2Gain = c.gain2[k];
    m.lastRendered.vco1MainOut = c.main1[k];
    m.lastRendered.vco1Out = c.out1[k];
    m.lastRendered.vco2MainOut = c.main2[k];
    m.lastRendered.vco2Out = c.out2[k];
    m.lastRendered.vco1ShiftedPhase = selectWrapUp (c.phase1[k] - c.width1[k]);
    m.lastRendered.vco2ShiftedPhase = synced ? c.shifted2[k] : selectWrapUp (c.phase2[k] - c.width2[k]);
}

FreePairPhases PairStage::freePhases() const noexcept
{
    return { phase1, phase2 };
}

void PairStage::setFreePhases (const FreePairPhases& p) noexcept
{
    phase1 = p.phase1;
    phase2 = p.phase2;
}

void PairStage::stepFreePhases (RunChunk& c, int n) noexcept
{
    FreePairPhases stepped = freePhases();
    for (int j = 0; j < n; ++j)
        stepped.step (c, static_cast<std::size_t> (j));
    setFreePhases (stepped);
}

// A synced VCO2 follows VCO1's phase: R cycles of VCO2 per cycle of VCO1,
// the last one cut short to the fraction f. VCO1 at no frequency never
// resets VCO2 (and the sync ratio would be infinite), so VCO2 then runs free.
void PairStage::syncedPhases (RunChunk& c, int n) noexcept
{
    const double period = samplePeriod, rate = sampleRate;
    double p1Now = phase1, p2Now = phase2;

    for (int j = 0; j < n; ++j)
    {
        const auto k = static_cast<std::size_t> (j);
        const double f1 = c.frequency1[k];
        const double f2 = c.frequency2[k];
        const double p1 = p1Now;
        const double d2 = f2 * period;
        c.phase1[k] = p1;

        double syncRatio = 0.0;
        bool locked = false;
        if (f1 > 0.0)
        {
            syncRatio = (rate / f1) / (rate / f2);
            locked = std::isfinite (syncRatio);
        }

        if (locked)
            syncedSaws (c, k, p1, syncRatio, d2);
        else
            freeSaws (c, k, p2Now, d2);

        c.phase2[k] = p2Now;

        if (! locked)
            p2Now = stepDown (p2Now, d2);

        double next = p1 + f1 * period;
        wrapDownToUnit (next);
        p1Now = next;

        // Recomputed from VCO1's phase on the next sample anyway.
        if (locked)
            p2Now = next;
    }

    phase1 = p1Now;
    phase2 = p2Now;
}
} // namespace kestrow::voicerender
