#include "engine/voice/render/Vco3Stage.h"

#include "engine/dsp/FastMath.h"
#include "engine/dsp/Simd.h"
#include "engine/voice/VoiceOscillatorMath.h"
#include "engine/voice/render/BranchFree.h"
#include "engine/voice/render/RenderMaths.h"
#include "engine/voice/render/RunChunk.h"
#include "engine/voice/ulkavoice.h"

#include <array>
#include <cstdint>

// Map: the saw, square and level kernel (vco3WaveLoop, renderVco3Waves, an
// AVX2 and a plain variant from one body, see Simd.h), then Vco3Stage's run
// over it, and the module's VCO3 sine. The bank's cosine table (what the
// sine table always is) is computed rather than read: eight modules
// stepping through 256 kB at audio rates miss the cache on almost every
// sample. Guarded by UlkaVoiceRuns, the reference voice and SimdVariants.

namespace kestrow::voicerender
{
namespace
{
// The kernel's choices are worked out on both sides (BranchFree.h).
#pragma GCC push_options
#pragma GCC optimize ("no-trapping-math")

// VCO3's saw, square and level by frequency for a chunk, from the phase
// before each sample's step.
struct Vco3Chunk
{
    const double* phase;
    const double* frequency;
    double* saw;
    double* square;
    double* gain;
};

struct Vco3Settings
{
    double samplePeriod, gainScale;
    const float* fade;
};

// The saw and square of samples from..to. Without corrections each reset
// correction is taken as the 0.0 it is away from a reset, and near records
// the samples where one may not be.
template <bool corrections>
ULKA_ALWAYS_INLINE void vco3WaveLoop (double period, int from, int to, const double* __restrict phase,
    const double* __restrict frequency, double* __restrict sawOut, double* __restrict squareOut, double* __restrict near) noexcept
{
    for (int j = from; j < to; ++j)
    {
        const double d = frequency[j] * period;
        const double p = phase[j];
        const double q = selectWrapUp (p - 0.5);
        const double saw = 2.0 * p - 1.0 - (corrections ? selectPolyBlep (p, d) : 0.0);
        sawOut[j] = saw;
        squareOut[j] = saw - (2.0 * q - 1.0 - (corrections ? selectPolyBlep (q, d) : 0.0));
        if constexpr (! corrections)
            near[j] = (nearReset (p, d) | nearReset (q, d)) ? -1.0 : 0.0;
    }
}

ULKA_ALWAYS_INLINE void renderVco3WavesBody (const Vco3Settings& s, const Vco3Chunk& c, int n) noexcept
{
    const double period = s.samplePeriod;
    const double gainScale = s.gainScale;
    const float* const fade = s.fade;

    std::array<int, chunkLength> gainIndex;
    std::array<double, chunkLength> near;

    vco3WaveLoop<false> (period, 0, n, c.phase, c.frequency, c.saw, c.square, near.data());

    for (std::uint64_t mask = nearMask (near.data(), n); mask != 0; mask &= mask - 1)
    {
        const int j = lowestNear (mask);
        vco3WaveLoop<true> (period, j, j + 1, c.phase, c.frequency, c.saw, c.square, near.data());
    }

    for (int j = 0; j < n; ++j)
        gainIndex[static_cast<std::size_t> (j)] = selectTableIndex (c.frequency[j] * gainScale, lastTableIndex);

    frequencyGains (fade, gainIndex.data(), c.gain, n);
}

ULKA_AVX2_VARIANTS (void, renderVco3Waves, (const Vco3Settings& s, const Vco3Chunk& c, int n), (s, c, n))

#pragma GCC pop_options
} // namespace

using Source = ulkavoice::Source;

void Vco3Stage::begin (const ulkavoice& m, const RunChunk& c) noexcept
{
    samplePeriod = m.rateAndTables().samplePeriod;
    gainScale = m.rateAndTables().frequencyGainScale;
    fade = m.rateAndTables().frequencyFadeCurve;
    maxFrequency = m.rateAndTables().maxOscFrequency;
    vco3Level = wide (m.vco3().vco3MixLevel) + wide (m.vco3().vco3VelocityLevel);
    noiseLevel = wide (m.vco3().noiseMixLevel) + wide (m.vco3().noiseVelocityLevel);
    sineHeard = c.routes.heard (Source::vco3Sine);
}

void Vco3Stage::run (const ulkavoice& m, RunChunk& c, int n, StepsBeside& beside) noexcept
{
    const double period = samplePeriod;
    for (int j = 0; j < n; ++j)
    {
        const auto k = static_cast<std::size_t> (j);
        const double f = wide (c.glide3[k]) * c.pitch[k] + 0.0005 * c.noise[j];
        c.frequency3[k] = f > maxFrequency ? maxFrequency : f;
        c.step3[k] = c.frequency3[k] * period;
    }

    if (beside.withLfo && beside.withPair)
        phases<true, true> (c, n, beside);
    else if (beside.withLfo)
        phases<true, false> (c, n, beside);
    else if (beside.withPair)
        phases<false, true> (c, n, beside);
    else
        phases<false, false> (c, n, beside);

    if (sineHeard)
        for (int j = 0; j < n; ++j)
            c.sine3[static_cast<std::size_t> (j)] = m.vco3SineAt (c.phase3[static_cast<std::size_t> (j)]);

    renderVco3Waves ({ samplePeriod, gainScale, fade }, { c.phase3.data(), c.frequency3.data(), c.saw3.data(), c.square3.data(), c.gain3.data() }, n);
    mixer (c, n);
}

void Vco3Stage::keepLast (ulkavoice& m, const RunChunk& c, int last) const noexcept
{
    const auto k = static_cast<std::size_t> (last);
    m.lastRendered.vco3Frequency = c.frequency3[k];
    m.lastRendered.vco3Gain = c.gain3[k];
    m.lastRendered.vco3SawOut = c.saw3[k];
    m.lastRendered.vco3SquareOut = c.square3[k];
    m.lastRendered.vco3SinePhase = c.phase3[k]; // its sine only when asked for: vco3Sine()
    m.lastRendered.vco3MixOut = c.mix3[k];
    m.lastRendered.extSourceOut = c.ext[k];
}

template <bool withLfo, bool withPair>
void Vco3Stage::phases (RunChunk& c, int n, StepsBeside& beside) noexcept
{
    double p = phase;
    LfoPosition position = beside.lfo;
    FreePairPhases pairPhases = beside.pair;

    for (int j = 0; j < n; ++j)
    {
        const auto k = static_cast<std::size_t> (j);
        c.phase3[k] = p;
        p = stepDown (p, c.step3[k]);

        if constexpr (withLfo)
        {
            position.step();
            c.lfoPosition[k] = position.at;
        }

        if constexpr (withPair)
            pairPhases.step (c, k);
    }

    phase = p;
    beside.lfo = position;
    beside.pair = pairPhases;
}

void Vco3Stage::mixer (RunChunk& c, int n) const noexcept
{
    const double* const wave = c.valuesOf (c.routes.vco3Wave);
    const double* const envelope = c.valuesOf (c.routes.vco3Envelope);
    const double* const external = c.valuesOf (c.routes.external);

    for (int j = 0; j < n; ++j)
    {
        const auto k = static_cast<std::size_t> (j);
        c.mix3[k] = (vco3Level * wave[j] + c.noise[j] * noiseLevel) * c.gain3[k];
        const double e = envelope[j];
        c.ext[k] = e + e * c.intro3[k] * external[j];
    }
}
} // namespace kestrow::voicerender

double ulkavoice::vco3Sine() const noexcept
{
    return vco3SineAt (lastRendered.vco3SinePhase);
}

double ulkavoice::vco3SineAt (double phase) const noexcept
{
    using kestrow::oscillator::tableIndex;
    const int lastSineIndex = rateState.sineTableSize - 1;
    const int sineIndex = tableIndex (static_cast<double> (rateState.sineTableSize) * phase, lastSineIndex);
    return rateState.sineTableSize == WavetableHandler::TableLength
                         ? static_cast<double> (static_cast<float> (kestrow::fastmath::cosOfTableIndex (sineIndex)))
                         : static_cast<double> (rateState.sineTable[sineIndex]);
}
