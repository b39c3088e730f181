#include "engine/voice/ulkavoice.h"

#include "engine/dsp/FastMath.h"
#include "engine/dsp/Simd.h"
#include "engine/dsp/WavetableHandler.h"
#include "engine/voice/VoiceModuleHost.h"
#include "engine/voice/VoiceOscillatorMath.h"
#include "engine/voice/VoiceSegmentInputs.h"
#include "engine/voice/VelocityRules.h"
#include "engine/voice/AnalogEnvelope.h"
#include "engine/voice/FilterStep.h"
#include "engine/framework/SimpleParam.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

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
// side) both go through renderRun, a run of up to maxRunLength samples:
//   startPendingNote          the delayed note start, with the velocity
//                             rules of VelocityRules.h
//   renderRun                 the envelopes over the run (renderPair), then
//                             per chunk of a RunChunk the stages, each with
//                             its own run (n):
//     ControlStage            glides, intros, LFO, bends, noise and drift
//                             rings, the smoothed cutoff
//     Vco3Stage               frequencies; the phase loop, which also steps
//                             the LFO's position and a free pair's phases;
//                             renderVco3Waves; the mixer's share, EXT SRC
//     PairStage               FM, renderPairControls, the phases and sync,
//                             renderPairWaves with the mixer
//     filterControls          the filter's control value
//   finishRunFront            filter coefficients (runFilterCoefficients),
//                             then the step folded per sample (FilterStep.h's
//                             foldStep; foldFilterSteps, or one still step)
//   recursion                 recursionStep and inputTerm, the one kernel:
//                             runFilterRecursion (one module, double),
//                             runFilterLanes and runStillLanes (four modules
//                             in the lanes of a simd::F64x4)
//   renderRunBack             amplifier, the step (FilterStep.h's tick) that
//                             leaves the filter's outputs, pan lines, end of
//                             the note
// The vectorised stages are ULKA_AVX2_VARIANTS (see Simd.h): both variants
// give the same results to the bit, and a loop's vector body gives what its
// scalar tail would. Guarded by UlkaVoiceRuns (runs against single samples),
// UlkaVoiceGroups (groups against modules alone), the processor's
// RenderNull and SimdVariants tests.

namespace
{
namespace simd = kestrow::simd;
namespace filter = kestrow::filter;
using filter::foldStep;
using filter::FoldedStep;
using simd::F64x4;
using kestrow::oscillator::polyBlep;
using kestrow::oscillator::wrapDownToUnit;
using kestrow::oscillator::tableIndex;

constexpr int lastTableIndex = WavetableHandler::lastIndex;
constexpr float tablePositions = static_cast<float> (WavetableHandler::TableLength);
constexpr int noiseRingSize = 48000;          // the processor's two noise rings
constexpr double pi = 3.141592653589793;
constexpr double quarterPi = 0.78539816339744830962;

// Single-precision members enter the double-precision sums explicitly.
constexpr double wide (float x) noexcept
{
    return x;
}

double clamp01 (double x) noexcept
{
    return std::min (1.0, std::max (0.0, x));
}

// A ring position handed over by the processor is trusted to lie in the ring;
// one that does not restarts at the ring's start rather than reading outside.
int ringPosition (int index) noexcept
{
    return static_cast<unsigned int> (index) < static_cast<unsigned int> (noiseRingSize) ? index : 0;
}

int nextRingPosition (int index) noexcept
{
    return index + 1 < noiseRingSize ? index + 1 : 0;
}

// A ring slot as sample j of a run saw it: a slot the run rewrites at a later
// sample still held its earlier value then.
double ringValue (const double* ring, const double* before, const VoiceSegmentInputs& shared, int index, int j) noexcept
{
    int k = index - shared.ringStart;
    if (k < 0)
        k += noiseRingSize;

    return k > j && k < shared.length ? before[k] : ring[index];
}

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

} // namespace

namespace
{
// The filter's mix of its outputs for a run: band-pass alone, or high- and
// low-pass weighted.
struct FilterWeights
{
    double band, high, low;
};

// The filter's recursion for one sample, from the folded step's nine terms:
// the weights of the mixed output and of each new state on the old states
// s1 and s2, and the part from the inputs. One kernel in any value type:
// double for one module (runFilterRecursion), simd::F64x4 for four modules
// side by side (runFilterLanes, runStillLanes).
template <typename V>
struct RecursionTerms
{
    V outS1, outS2, outInput;
    V s1S1, s1S2, s1Input;
    V s2S1, s2S2, s2Input;
};

template <typename V>
ULKA_ALWAYS_INLINE V recursionStep (const RecursionTerms<V>& t, V& s1, V& s2) noexcept
{
    const V filtered = t.outS1 * s1 + t.outS2 * s2 + t.outInput;
    const V next1 = t.s1S1 * s1 + t.s1S2 * s2 + t.s1Input;
    const V next2 = t.s2S1 * s1 + t.s2S2 * s2 + t.s2Input;
    s1 = next1;
    s2 = next2;
    return filtered;
}

// A folded step's part from the inputs: its weights on the previous input p
// and on the input x. Every path that folds or reads inputs calls it.
template <typename V>
ULKA_ALWAYS_INLINE V inputTerm (const V& onP, const V& onX, const V& p, const V& x) noexcept
{
    return onP * p + onX * x;
}

// Per sample of a run, the filter's two integrator steps folded into one:
// each new state, and the mixed output, as a weight on each old state plus a
// part from the inputs.
struct FilterSteps
{
    static constexpr std::size_t capacity = ulkavoice::maxRunLength;
    std::array<double, capacity> s1S1, s1S2, s1Input;
    std::array<double, capacity> s2S1, s2S2, s2Input;
    std::array<double, capacity> outS1, outS2, outInput;
};

ULKA_ALWAYS_INLINE void foldLoop (const FilterWeights& w, const double* __restrict gIn,
    const double* __restrict eIn, const double* __restrict dIn, const double* __restrict input,
    const double* __restrict previousIn, double* __restrict s1S1, double* __restrict s1S2, double* __restrict s1Input,
    double* __restrict s2S1, double* __restrict s2S2, double* __restrict s2Input, double* __restrict outS1,
    double* __restrict outS2, double* __restrict outInput, int from, int length) noexcept
{
    const double band = w.band, high = w.high, low = w.low;

    for (int j = from; j < length; ++j)
    {
        const FoldedStep f = foldStep (band, high, low, gIn[j], eIn[j], dIn[j]);
        const double x = input[j];
        const double p = previousIn[j];

        s1S1[j] = f.s1S1;
        s1S2[j] = f.s1S2;
        s1Input[j] = inputTerm (f.s1P, f.s1X, p, x);
        s2S1[j] = f.s2S1;
        s2S2[j] = f.s2S2;
        s2Input[j] = inputTerm (f.s2P, f.s2X, p, x);
        outS1[j] = f.outS1;
        outS2[j] = f.outS2;
        outInput[j] = inputTerm (f.outP, f.outX, p, x);
    }
}

// Whether the first length values all have the same bits.
ULKA_ALWAYS_INLINE bool sameThroughout (const double* values, int length) noexcept
{
    std::uint64_t first = 0;
    std::memcpy (&first, values, sizeof (first));
    std::uint64_t differ = 0;

    for (int j = 1; j < length; ++j)
    {
        std::uint64_t v = 0;
        std::memcpy (&v, values + j, sizeof (v));
        differ |= v ^ first;
    }

    return differ == 0;
}

// Whether each of the three arrays holds the same bits in its first length
// values: one pass, without a branch per value.
ULKA_ALWAYS_INLINE bool sameThroughout (const double* __restrict a, const double* __restrict b,
                                                            const double* __restrict c, int length) noexcept
{
    std::uint64_t a0 = 0, b0 = 0, c0 = 0;
    std::memcpy (&a0, a, sizeof (a0));
    std::memcpy (&b0, b, sizeof (b0));
    std::memcpy (&c0, c, sizeof (c0));
    std::uint64_t differ = 0;

    for (int j = 1; j < length; ++j)
    {
        std::uint64_t x = 0, y = 0, z = 0;
        std::memcpy (&x, a + j, sizeof (x));
        std::memcpy (&y, b + j, sizeof (y));
        std::memcpy (&z, c + j, sizeof (z));
        differ |= (x ^ a0) | (y ^ b0) | (z ^ c0);
    }

    return differ == 0;
}

// The input terms of samples from..length under one folded step, each
// sample's previous input at previous[j].
ULKA_ALWAYS_INLINE void foldInputs (const FoldedStep& f, const double* __restrict input,
    const double* __restrict previous, double* __restrict s1Input, double* __restrict s2Input,
    double* __restrict outInput, int from, int length) noexcept
{
    for (int j = from; j < length; ++j)
    {
        const double x = input[j];
        const double p = previous[j];
        s1Input[j] = inputTerm (f.s1P, f.s1X, p, x);
        s2Input[j] = inputTerm (f.s2P, f.s2X, p, x);
        outInput[j] = inputTerm (f.outP, f.outX, p, x);
    }
}

// Folds length samples' filter steps (coefficients g, e, d and the inputs,
// after previousInput) into out.
ULKA_ALWAYS_INLINE void foldFilterStepsBody (const FilterWeights& w, const double* gIn, const double* eIn, const double* dIn,
                                                 const double* input, double previousInput, FilterSteps& out, int length) noexcept
{
    // While the cutoff and resonance stand still (no modulation, or a
    // sustained envelope), every sample folds to the same weights, and only
    // the input terms are left to work out per sample.
    if (length > 1 && sameThroughout (gIn, eIn, dIn, length))
    {
        const FoldedStep f = foldStep (w.band, w.high, w.low, gIn[0], eIn[0], dIn[0]);
        const auto n = static_cast<std::size_t> (length);
        std::fill_n (out.s1S1.begin(), n, f.s1S1);
        std::fill_n (out.s1S2.begin(), n, f.s1S2);
        std::fill_n (out.s2S1.begin(), n, f.s2S1);
        std::fill_n (out.s2S2.begin(), n, f.s2S2);
        std::fill_n (out.outS1.begin(), n, f.outS1);
        std::fill_n (out.outS2.begin(), n, f.outS2);

        // The first sample follows the previous run's input, each later one
        // the input before it.
        const double first[1] = { previousInput };
        foldInputs (f, input, first, out.s1Input.data(), out.s2Input.data(), out.outInput.data(), 0, 1);
        foldInputs (f, input, input - 1, out.s1Input.data(), out.s2Input.data(), out.outInput.data(), 1, length);
        return;
    }

    // The first sample follows the previous run's input, each later one the
    // input before it.
    const double first[1] = { previousInput };
    foldLoop (w, gIn, eIn, dIn, input, first, out.s1S1.data(), out.s1S2.data(), out.s1Input.data(), out.s2S1.data(),
              out.s2S2.data(), out.s2Input.data(), out.outS1.data(), out.outS2.data(), out.outInput.data(), 0, std::min (length, 1));
    foldLoop (w, gIn, eIn, dIn, input, input - 1, out.s1S1.data(), out.s1S2.data(), out.s1Input.data(), out.s2S1.data(),
              out.s2S2.data(), out.s2Input.data(), out.outS1.data(), out.outS2.data(), out.outInput.data(), 1, length);
}

ULKA_AVX2_VARIANTS (void, foldFilterSteps,
                    (const FilterWeights& w, const double* gIn, const double* eIn, const double* dIn, const double* input,
                     double previousInput, FilterSteps& out, int length),
                    (w, gIn, eIn, dIn, input, previousInput, out, length))
} // namespace

namespace
{

// Both sides of a choice in the stages below are worked out on vectors and
// one is picked; a side not picked may divide by zero, which traps nothing
// here, and the compiler may only do that where traps are not assumed. The
// values are the same either way.
#pragma GCC push_options
#pragma GCC optimize ("no-trapping-math")

// The oscillator stages take a run this many samples at a time, which keeps
// their working arrays small on the stack.
constexpr int chunkLength = 64;

// Branch-free forms of the oscillator pieces for loops on vectors: each
// side of a choice is worked out and one is picked, which gives exactly the
// values of the branching forms.
inline int selectTableIndex (double position, int lastIndex) noexcept
{
    // Held in the table as doubles, as a max and a min, before the one
    // conversion: a choice made after it would mix double and int lanes.
    // Past the first line p is no NaN, so p < last picks as p >= last does.
    const double last = static_cast<double> (lastIndex);
    double p = position > 0.0 ? position : 0.0;
    p = p < last ? p : last;
    return static_cast<int> (p);
}

inline double selectPolyBlep (double p, double d) noexcept
{
    const bool rising = d > p;
    const double t = (rising ? p : p - 1.0) / d;
    const double start = 2.0 * t - t * t - 1.0;
    const double end = t * t + 2.0 * t + 1.0;
    return rising ? start : (p > 1.0 - d ? end : 0.0);
}

inline double selectWrapUp (double phase) noexcept
{
    return phase < 0.0 ? phase + 1.0 : phase;
}

inline double selectClamp01 (double x) noexcept
{
    const double above = x > 0.0 ? x : 0.0;
    return above < 1.0 ? above : 1.0;
}

// Whether a saw at phase p with step d is near its reset, where the
// correction is not zero. Elsewhere selectPolyBlep gives exactly 0.0.
inline bool nearReset (double p, double d) noexcept
{
    return (d > p) | (p > 1.0 - d);
}

// The samples flagged in near (by a negative value), one bit each. Taken one
// at a time from the bits, the few samples near a reset stay off vectors: a
// masked vector loop over the chunk would divide for every sample again.
static_assert (chunkLength <= 64, "a chunk's flags fit one 64-bit mask");

inline std::uint64_t nearMask (const double* near, int n) noexcept
{
    // The sign bits two at a time: a pass over the flags without a branch,
    // since which samples are flagged follows the oscillators' cycles.
    std::uint64_t mask = 0;
    int j = 0;
    for (; j + 2 <= n; j += 2)
        mask |= static_cast<std::uint64_t> (simd::signBits (simd::load<simd::F64x2> (near + j))) << j;
    for (; j < n; ++j)
        mask |= static_cast<std::uint64_t> (std::signbit (near[j]) ? 1 : 0) << j;
    return mask;
}

// The lowest flagged sample of a non-zero mask.
inline int lowestNear (std::uint64_t mask) noexcept
{
    return __builtin_ctzll (mask);
}

// An oscillator's level by frequency: 1 minus the fade curve. The table is
// read in a loop of its own: a read at a position worked out in the same
// loop keeps that loop off vectors.
inline void frequencyGains (const float* fade, const int* index, double* gain, int n) noexcept
{
    for (int j = 0; j < n; ++j)
        gain[j] = static_cast<double> (1.0f - fade[index[j]]);
}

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

struct PairControlSettings
{
    double maxFrequency, gainScale, width1, width2, pwmDepth1, pwmDepth2;
    const float* fade;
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

struct PairWaveSettings
{
    double samplePeriod, mainLevel1, shiftedLevel1, mainLevel2, shiftedLevel2;
    bool synced;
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

} // namespace

namespace
{
// A glide over a chunk of n samples: the frequency steps towards the
// target for the glide's samples, then rests on it (a constant chunk).
ULKA_ALWAYS_INLINE void glideChunk (float& frequency, int& glideCount, float step, float target, int samples, float* out, int n) noexcept
{
    if (glideCount >= samples)
    {
        frequency = target;
        std::fill (out, out + n, target);
        return;
    }

    for (int j = 0; j < n; ++j)
    {
        if (glideCount < samples)
        {
            frequency += step;
            ++glideCount;
        }
        else
        {
            frequency = target;
        }

        out[j] = frequency;
    }
}

// An intro over a chunk of n samples: it fades in over the u^3 curve and
// rests on its last entry, which a position from the last entry on reads
// while the step is not negative.
ULKA_ALWAYS_INLINE void introChunk (float& position, float step, const float* curve, double* out, int n) noexcept
{
    const bool landed = position >= static_cast<float> (lastTableIndex) && step >= 0.0f;

    // Landed, a step of at least one passes the table's end on every
    // sample and puts the position back on the last entry; a step of
    // zero leaves a position short of the end where it is.
    if (landed && (step >= 1.0f || (step == 0.0f && position < tablePositions)))
    {
        if (step != 0.0f)
            position = static_cast<float> (lastTableIndex);
        std::fill (out, out + n, wide (curve[lastTableIndex]));
        return;
    }

    for (int j = 0; j < n; ++j)
    {
        if (position < tablePositions)
            position += step;
        if (position >= tablePositions)
            position = static_cast<float> (lastTableIndex);

        if (! landed)
            out[j] = wide (curve[tableIndex (position, lastTableIndex)]);
    }

    if (landed)
        std::fill (out, out + n, wide (curve[lastTableIndex]));
}

// A ring (noise or drift) over a chunk of n samples from index, as each
// sample saw it: ringValue for consecutive slots, a stretch at a time.
// first is the chunk's first sample within the segment. Where the whole
// chunk is one stretch that the segment has not rewritten, which is the
// common case, the ring is read in place instead of copied into out.
ULKA_ALWAYS_INLINE const double* readRingChunk (int& index, const double* ringData, const double* before, double* out,
                                              const VoiceSegmentInputs& shared, int first, int n) noexcept
{
    index = ringPosition (index);

    for (int j = 0; j < n;)
    {
        // A stretch ends where the slot wraps or the slot's place
        // in the run (k below) does.
        int stretch = std::min (n - j, noiseRingSize - index);
        int k = index - shared.ringStart;
        if (k < 0)
        {
            stretch = std::min (stretch, -k);
            k += noiseRingSize;
        }

        // Within it, sample i reads slot k + i of the run, which
        // held an earlier value while k + i > first + j + i and
        // k + i < length.
        const int held = k > first + j ? std::clamp (shared.length - k, 0, stretch) : 0;
        if (j == 0 && stretch == n && held == 0)
        {
            const double* const inPlace = ringData + index;
            index += stretch;
            if (index == noiseRingSize)
                index = 0;
            return inPlace;
        }

        if (held > 0)
            std::copy (before + k, before + k + held, out + j);
        std::copy (ringData + index + held, ringData + index + stretch, out + j + held);

        index += stretch;
        if (index == noiseRingSize)
            index = 0;
        j += stretch;
    }

    return out;
}
} // namespace

void ulkavoice::preRender() {}

void ulkavoice::startPendingNote()
{
    pitchNote = pendingNote;

    // From now on a pan change glides the delay time instead of jumping.
    panDelayLeft.jumpOnChange = false;
    panDelayRight.jumpOnChange = false;

    // A legato note that follows a held note keeps the running intros.
    if (! legato || released)
    {
        lfoIntroPosition = 0.0f;
        vco3IntroPosition = 0.0f;
    }

    lfoOut = 0.0;

    if (vco3RetriggerParam->getValue() == 1.0f)
        vco3Phase = 0.0;

    if (! muted || soloParam->getValue() != 0.0f)
    {
        ledOn = true;
        processor->writeToTavoUpdatesQueue ({ ledModuleIndex, true });
    }

    // Velocity 0..127 and the key around the tracking centre, as positions
    // on the 65536-entry curves; a value outside its range reads the end of
    // the curve.
    velocityIndex = tableIndex (static_cast<double> (pendingVelocity) / 127.0 * lastTableIndex, lastTableIndex);
    const double centre = filterKeyscaleCentreParam->getValue();
    keyIndex = tableIndex (clamp01 ((pendingNote + centre - 64.0) / 127.0) * lastTableIndex, lastTableIndex);

    vco1FrequencyCallback (vco1FrequencyParam->getValue());
    vco2FrequencyCallback (vco2FrequencyParam->getValue());
    vco3FrequencyCallback (vco3FrequencyParam->getValue());

    // The velocity offsets, in double from the curve's value (the amount
    // callbacks apply the same rules in float).
    namespace velocity = kestrow::velocity;
    const double v = velocityCurve[velocityIndex];
    const double levelScale = velocity::levelScale (v);
    const auto amount = [] (SimpleParam* p) { return wide (p->getValue()); };

    velocity::sawLevels (amount (vco1AmplitudeVelocityParam), levelScale, vco1MainVelocity, vco1ShiftedVelocity);
    velocity::sawLevels (amount (vco2VelocityParam), levelScale, vco2MainVelocity, vco2ShiftedVelocity);
    velocity::vco3AndNoiseLevels (amount (vco3VelocityParam), levelScale, vco3VelocityLevel, noiseVelocityLevel);
    amplitudeVelocityOffset = velocity::amplitudeOffset (amount (amplitudeVelocityParam), levelScale);
    amplitudeLevel = std::max (0.0f, amplitudeParam->getValue() + amplitudeVelocityOffset);

    if (lfoRetriggerParam->getValue() == 1.0f)
        lfoPhase = 0.0f;

    setVCFCutoffVelocity();

    const double resonanceOffset = velocity::cubed (v, amount (filterResonanceVelocityParam));
    resonance = static_cast<float> (clamp01 (wide (resonanceCubed) + wide (resonanceVintageOffset) + resonanceOffset));

    modeVelocityOffset = velocity::modeOffset (v, amount (filterModeVelocityParam));
    const double mode = clamp01 (wide (filterModeParam->getValue()) + wide (modeVelocityOffset) + wide (modeVintageOffset));
    highPassWeight = static_cast<float> (mode);
    lowPassWeight = static_cast<float> (1.0 - mode);

    const double modulationScale = velocity::modulationScale (v);
    velocity::modulationDepths (amount (vco1ModulationVelocityParam), modulationScale, vco1FmVelocity, vco1PwmVelocity);
    velocity::modulationDepths (amount (vco2ModulationVelocityParam), modulationScale, vco2FmVelocity, vco2PwmVelocity);

    velocity::applyToEnvelope (*env1, *env1ScaleParam, static_cast<float> (velocity::cubed (v, amount (env1VelocityParam))),
                               env1->attackParam->getValue());
    velocity::applyToEnvelope (*env2, *env2ScaleParam, static_cast<float> (velocity::cubed (v, amount (env2VelocityParam))),
                               env2->attackParam->getValue());

    // One past the start delay: the note start runs once per on().
    ++delayCounter;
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
using Source = ulkavoice::Source;
using ChunkValues = std::array<double, chunkLength>;

// The routings' sources, by name, for a run.
struct Routes
{
    Source vco3Wave, vco3Envelope, external, vco1Modulation, vco2Modulation, filterModulation;

    static Routes of (const ulkavoice& m) noexcept
    {
        return { m.vco3OutWave, m.vco3EnvSource, m.extSourceInput, m.vco1ModSource, m.vco2ModSource, m.filterModSource };
    }

    // Whether a stage's output is read by another over the run. A value no
    // one reads is worked out once, for the run's last sample: VCO3's sine,
    // the LFO's table reads.
    bool heard (Source s) const noexcept
    {
        return vco3Wave == s || external == s || vco3Envelope == s || vco1Modulation == s || vco2Modulation == s
               || filterModulation == s;
    }

    // Whether VCO1's or VCO2's frequency takes anything from VCO3 or the LFO.
    bool pairTakesFromVco3() const noexcept
    {
        const auto madeWithVco3 = [] (Source s)
        {
            return s == Source::lfo || s == Source::extSource || s == Source::vco3Saw || s == Source::vco3Sine
                   || s == Source::vco3Square;
        };
        return madeWithVco3 (vco1Modulation) || madeWithVco3 (vco2Modulation);
    }
};

// What the stages of a run hand one another, a chunk of up to chunkLength
// samples at a time. Left uninitialised: every stage writes what it hands on
// before it is read.
struct RunChunk
{
    RunChunk (const VoiceSegmentInputs& sharedInputs, int runOffset, int runLength, const ulkavoice& m,
              const double* envelope1, const double* envelope2) noexcept
        : shared (sharedInputs), offset (runOffset), length (runLength), routes (Routes::of (m)), env1 (envelope1),
          env2 (envelope2)
    {
    }

    const VoiceSegmentInputs& shared;
    const int offset, length; // the run within the processor's segment
    const Routes routes;
    const double* const env1; // the envelopes over the whole run
    const double* const env2;

    int start = 0, n = 0; // the chunk within the run

    bool last() const noexcept { return start + n == length; }

    // The noise and drift rings' values: read in place, or their copies below.
    const double* noise = nullptr;
    const double* drift1 = nullptr;
    const double* drift2 = nullptr;

    // Control values. A ring read in place leaves its copy unused. The arrays
    // follow one another from a cache line's start, so that no vector load
    // of the stages splits a line.
    alignas (64) std::array<float, chunkLength> glide1;
    std::array<float, chunkLength> glide2, glide3, lfoPosition;
    ChunkValues intro3, lfoIntro, lfo, pitch, cutoff;
    ChunkValues noiseCopy, drift1Copy, drift2Copy;

    // VCO3, and its and the noise's share of the mixer; EXT SRC.
    ChunkValues phase3, step3, frequency3, saw3, square3, sine3, gain3, mix3, ext;

    // VCO1 and VCO2.
    ChunkValues fm1, fm2, frequency1, frequency2, step1, step2, width1, width2, gain1, gain2;
    ChunkValues phase1, phase2, syncedSaw, syncedShifted, shifted2, main1, out1, main2, out2;

    // A source as this chunk's values: the stage that makes it, or a level
    // of 1 that no stage makes.
    const double* valuesOf (Source source) const noexcept
    {
        static constexpr auto unity = []
        {
            ChunkValues ones {};
            for (auto& v : ones)
                v = 1.0;
            return ones;
        }();

        switch (source)
        {
            case Source::env1: return env1 + start;
            case Source::env2: return env2 + start;
            case Source::lfo: return lfo.data();
            case Source::extSource: return ext.data();
            case Source::noise: return noise;
            case Source::vco3Saw: return saw3.data();
            case Source::vco3Sine: return sine3.data();
            case Source::vco3Square: return square3.data();
            case Source::unity: break;
        }
        return unity.data();
    }
};

// A phase that runs downwards (VCO3's, a free VCO2's): whole cycles come
// back on at once.
ULKA_ALWAYS_INLINE double stepDown (double phase, double step) noexcept
{
    double next = phase - step;
    if (next < 0.0)
        next -= std::floor (next);
    return next;
}

// The LFO's position in its table; whole cycles come off at once, since
// each wrap would take the same value. Returns whether it wrapped.
struct LfoPosition
{
    float at, advance;

    ULKA_ALWAYS_INLINE bool step() noexcept
    {
        at += advance;
        const bool wrapped = at >= tablePositions;
        if (wrapped)
            at -= tablePositions * std::floor (at / tablePositions);
        return wrapped;
    }
};

// Free-running VCO1 (upwards) and VCO2 (downwards): each records its phase
// before the sample's step.
struct FreePairPhases
{
    double phase1, phase2;

    ULKA_ALWAYS_INLINE void step (RunChunk& c, std::size_t k) noexcept
    {
        c.phase1[k] = phase1;
        c.phase2[k] = phase2;
        phase2 = stepDown (phase2, c.step2[k]);
        double next1 = phase1 + c.step1[k];
        wrapDownToUnit (next1);
        phase1 = next1;
    }
};

// Pressure may slow the LFO down to a stop but never runs it backwards.
float lfoAdvance (const ulkavoice& m) noexcept
{
    const float advance = m.lfoStep + m.lfoRatePressure;
    return advance > 0.0f ? advance : 0.0f;
}

//------------------------------------------------------------------------------
// Control values: glides, intros, the LFO, the noise and drift rings, bends
// and vibrato, and the smoothed cutoff, each in a loop of its own. A glide,
// intro or smoother that has landed stays where it is: its chunk is a
// constant. A table wave's LFO position steps in VCO3's phase loop (lfo,
// when lfoStepsWithVco3), and its values are read afterwards (lfoValues).
class ControlStage
{
public:
    ControlStage (ulkavoice& module, RunChunk& chunk) noexcept
        : m (module), c (chunk),
          vibratoRun (m.vibratoFactor == c.shared.vibratoSource ? c.shared.vibrato + c.offset : nullptr),
          lfoTableWave (m.lfoWave != ulkavoice::noiseLfoWave), lfoHeard (c.routes.heard (Source::lfo)),
          cutoffTarget (wide (m.cutoffSquared) + wide (m.filterPressure) + wide (m.cutoffVelocityOffset)),
          lfo { m.lfoPhase, lfoAdvance (m) },
          glide1 (m.vco1GlideFrequency), glide2 (m.vco2GlideFrequency), glide3 (m.vco3GlideFrequency),
          glideCount1 (m.vco1GlideCount), glideCount2 (m.vco2GlideCount), glideCount3 (m.vco3GlideCount),
          vco3Intro (m.vco3IntroPosition), lfoIntro (m.lfoIntroPosition), noiseAt (m.noiseIndex),
          drift1At (m.vco1DriftIndex), drift2At (m.vco2DriftIndex), lfoValue (m.lfoOut), pitchBend (m.pitchBendRatio),
          bendParam (m.bendParamRatio), cutoffLevel (m.cutoffSmoothed)
    {
    }

    // Tables read once a run miss the cache as often as not, the others'
    // audio having passed through it since: asked for now, they arrive while
    // the run is worked out. The LFO's last position is about here.
    void prefetchTables() const noexcept
    {
        if (lfoTableWave && ! lfoHeard && m.lfoTable != nullptr)
        {
            double ahead = wide (lfo.at) + static_cast<double> (c.length) * wide (lfo.advance);
            ahead -= static_cast<double> (tablePositions) * std::floor (ahead / static_cast<double> (tablePositions));
            simd::prefetch (m.lfoTable + tableIndex (ahead, lastTableIndex));
        }
        for (const float* curve : { m.lfoIntroCurve, m.vco3IntroCurve })
            if (curve != nullptr)
                simd::prefetch (curve + lastTableIndex);
    }

    void run (int n) noexcept
    {
        glideChunk (glide1, glideCount1, m.vco1GlideStep, static_cast<float> (m.vco1TargetFrequency), m.glideSamples, c.glide1.data(), n);
        glideChunk (glide2, glideCount2, m.vco2GlideStep, static_cast<float> (m.vco2TargetFrequency), m.glideSamples, c.glide2.data(), n);
        glideChunk (glide3, glideCount3, m.vco3GlideStep, m.vco3TargetFrequency, m.glideSamples, c.glide3.data(), n);
        introChunk (vco3Intro, m.vco3IntroStep, m.vco3IntroCurve, c.intro3.data(), n);
        introChunk (lfoIntro, m.lfoIntroStep, m.lfoIntroCurve, c.lfoIntro.data(), n);

        if (lfoTableWave)
            c.noise = readRingChunk (noiseAt, m.pinkNoiseRing, c.shared.pinkBefore, c.noiseCopy.data(), c.shared, c.offset + c.start, n);
        else
            noiseLfo (n);

        // The drift is relative.
        c.drift1 = readRingChunk (drift1At, m.pinkNoiseRing, c.shared.pinkBefore, c.drift1Copy.data(), c.shared, c.offset + c.start, n);
        c.drift2 = readRingChunk (drift2At, m.pinkNoiseRing, c.shared.pinkBefore, c.drift2Copy.data(), c.shared, c.offset + c.start, n);

        bends (n);
        cutoff (n);
    }

    // Whether a table wave's position steps in VCO3's phase loop.
    bool lfoStepsWithVco3() const noexcept { return lfoTableWave; }

    // A table wave's values at the positions stepped with VCO3's phase.
    // Unless the LFO is heard, no one reads them but for the run's last sample.
    void lfoValues (int n) noexcept
    {
        if (! lfoTableWave || ! (lfoHeard || c.last()))
            return;

        for (int j = lfoHeard ? 0 : n - 1; j < n; ++j)
        {
            const auto k = static_cast<std::size_t> (j);
            c.lfo[k] = wide (m.lfoTable[static_cast<std::size_t> (tableIndex (c.lfoPosition[k], lastTableIndex))]) * c.lfoIntro[k];
        }
    }

    void keepLast (std::size_t k) noexcept
    {
        m.noiseSample = c.noise[k];
        m.lfoOut = c.lfo[k];
    }

    void store() noexcept
    {
        m.vco1GlideFrequency = glide1;
        m.vco2GlideFrequency = glide2;
        m.vco3GlideFrequency = glide3;
        m.vco1GlideCount = glideCount1;
        m.vco2GlideCount = glideCount2;
        m.vco3GlideCount = glideCount3;
        m.vco3IntroPosition = vco3Intro;
        m.lfoIntroPosition = lfoIntro;
        m.lfoPhase = lfo.at;
        m.noiseIndex = noiseAt;
        m.vco1DriftIndex = drift1At;
        m.vco2DriftIndex = drift2At;
        m.pitchBendRatio = pitchBend;
        m.bendParamRatio = bendParam;
        m.cutoffSmoothed = cutoffLevel;
    }

private:
    // The noise wave samples the white ring on each wrap and holds it; the
    // pink ring gives the chunk's noise at the same positions.
    void noiseLfo (int n) noexcept
    {
        LfoPosition position = lfo;
        double value = lfoValue;
        int at = noiseAt;
        const int first = c.offset + c.start;

        for (int j = 0; j < n; ++j)
        {
            const auto k = static_cast<std::size_t> (j);
            const bool wrapped = position.step();

            at = ringPosition (at);
            if (wrapped)
                value = c.lfoIntro[k] * ringValue (m.whiteNoiseRing, c.shared.whiteBefore, c.shared, at, first + j);
            c.noiseCopy[k] = ringValue (m.pinkNoiseRing, c.shared.pinkBefore, c.shared, at, first + j);
            at = nextRingPosition (at);

            c.lfo[k] = value;
        }

        lfo = position;
        lfoValue = value;
        noiseAt = at;
        c.noise = c.noiseCopy.data();
    }

    // Pitch bend and the bend parameter's smoothing, times the vibrato.
    void bends (int n) noexcept
    {
        double bend = pitchBend, parameter = bendParam;
        const double bendTarget = m.pitchBendTarget, parameterTarget = m.bendParamTarget;
        const bool landed = 0.99 * bend + 0.01 * bendTarget == bend && 0.999 * parameter + 0.001 * parameterTarget == parameter;
        const float* const vibrato = vibratoRun != nullptr ? vibratoRun + c.start : nullptr;

        if (landed && vibrato != nullptr)
        {
            const double product = parameter * bend;
            for (int j = 0; j < n; ++j)
                c.pitch[static_cast<std::size_t> (j)] = product * wide (vibrato[j]);
            return;
        }

        for (int j = 0; j < n; ++j)
        {
            bend = 0.99 * bend + 0.01 * bendTarget;
            parameter = 0.999 * parameter + 0.001 * parameterTarget;
            const double v = vibrato != nullptr ? vibrato[j] : *m.vibratoFactor;
            c.pitch[static_cast<std::size_t> (j)] = parameter * bend * v;
        }

        pitchBend = bend;
        bendParam = parameter;
    }

    void cutoff (int n) noexcept
    {
        double level = cutoffLevel;
        const double target = cutoffTarget;

        if (0.99 * level + 0.01 * target == level)
        {
            c.cutoff.fill (level);
            return;
        }

        for (int j = 0; j < n; ++j)
        {
            level = 0.99 * level + 0.01 * target;
            c.cutoff[static_cast<std::size_t> (j)] = level;
        }

        cutoffLevel = level;
    }

    ulkavoice& m;
    RunChunk& c;
    const float* const vibratoRun;
    const bool lfoTableWave, lfoHeard;
    const double cutoffTarget;

public:
    LfoPosition lfo;

private:
    float glide1, glide2, glide3;
    int glideCount1, glideCount2, glideCount3;
    float vco3Intro, lfoIntro;
    int noiseAt, drift1At, drift2At;
    double lfoValue, pitchBend, bendParam, cutoffLevel;
};

//------------------------------------------------------------------------------
// VCO3: its frequencies and phase steps on vectors, so that the serial loop
// carries the phases alone; the phase, which runs downwards, with the LFO's
// table position and a free VCO pair's phases stepped in the same loop
// (recurrences side by side take hardly longer than one); the sine, where it
// is heard, at the phase before the sample's step; the saw, square and level
// by frequency (renderVco3Waves); the mixer's share of VCO3 and the noise,
// and EXT SRC.
//
// The bank's cosine table (what the sine table always is) is computed
// rather than read: eight modules stepping through 256 kB at audio rates
// miss the cache on almost every sample.
class Vco3Stage
{
public:
    Vco3Stage (ulkavoice& module, RunChunk& chunk) noexcept
        : m (module), c (chunk), settings { m.samplePeriod, m.frequencyGainScale, m.frequencyFadeCurve },
          maxFrequency (m.maxOscFrequency), vco3Level (wide (m.vco3MixLevel) + wide (m.vco3VelocityLevel)),
          noiseLevel (wide (m.noiseMixLevel) + wide (m.noiseVelocityLevel)), sineHeard (c.routes.heard (Source::vco3Sine)),
          phase (m.vco3Phase)
    {
    }

    // What steps beside VCO3's phase: the LFO's position and a free pair's
    // phases, where asked for. Handed in and back by value, so that the
    // stages that own them keep them in registers.
    struct Beside
    {
        bool withLfo, withPair;
        LfoPosition lfo;
        FreePairPhases pair;
    };

    void run (int n, Beside& beside) noexcept
    {
        const double period = settings.samplePeriod;
        for (int j = 0; j < n; ++j)
        {
            const auto k = static_cast<std::size_t> (j);
            const double f = wide (c.glide3[k]) * c.pitch[k] + 0.0005 * c.noise[j];
            c.frequency3[k] = f > maxFrequency ? maxFrequency : f;
            c.step3[k] = c.frequency3[k] * period;
        }

        if (beside.withLfo && beside.withPair)
            phases<true, true> (n, beside);
        else if (beside.withLfo)
            phases<true, false> (n, beside);
        else if (beside.withPair)
            phases<false, true> (n, beside);
        else
            phases<false, false> (n, beside);

        if (sineHeard)
            for (int j = 0; j < n; ++j)
                c.sine3[static_cast<std::size_t> (j)] = m.vco3SineAt (c.phase3[static_cast<std::size_t> (j)]);

        renderVco3Waves (settings, { c.phase3.data(), c.frequency3.data(), c.saw3.data(), c.square3.data(), c.gain3.data() }, n);
        mixer (n);
    }

    void keepLast (std::size_t k) noexcept
    {
        m.vco3Frequency = c.frequency3[k];
        m.vco3Gain = c.gain3[k];
        m.vco3SawOut = c.saw3[k];
        m.vco3SquareOut = c.square3[k];
        m.vco3SinePhase = c.phase3[k]; // its sine only when asked for: vco3Sine()
        m.vco3MixOut = c.mix3[k];
        m.extSourceOut = c.ext[k];
    }

    void store() noexcept { m.vco3Phase = phase; }

private:
    template <bool withLfo, bool withPair>
    void phases (int n, Beside& beside) noexcept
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

    void mixer (int n) noexcept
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

    ulkavoice& m;
    RunChunk& c;
    const Vco3Settings settings;
    const double maxFrequency, vco3Level, noiseLevel;
    const bool sineHeard;
    double phase;
};

//------------------------------------------------------------------------------
// VCO1 and VCO2: the FM exponents and their powers, then the frequencies,
// pulse widths and levels by frequency on vectors (controls); the phases,
// free or with VCO2 synced to VCO1; the waves and the mixer on vectors
// (renderPairWaves), which leave the filter's input.
//
// Free-running VCO1 and VCO2 whose frequencies take nothing from VCO3 or the
// LFO (early) have their controls worked out before VCO3's stage, and their
// phases then step in VCO3's phase loop.
class PairStage
{
public:
    PairStage (ulkavoice& module, RunChunk& chunk) noexcept
        : early (! module.syncOn && ! chunk.routes.pairTakesFromVco3()), m (module), c (chunk),
          synced (m.syncOn), samplePeriod (m.samplePeriod), sampleRate (m.sampleRate),
          fmDepth1 (wide (m.vco1FmVelocity) + m.vco1FmDepth + wide (m.vco1FmPressure)),
          fmDepth2 (wide (m.vco2FmVelocity) + m.vco2FmDepth + wide (m.vco2FmPressure)),
          fmExponent1 (m.vco1FmExponent), fmFactor1 (m.vco1FmFactor), fmExponent2 (m.vco2FmExponent),
          fmFactor2 (m.vco2FmFactor), phases { m.vco1Phase, m.vco2Phase }
    {
        controlSettings.maxFrequency = m.maxOscFrequency;
        controlSettings.gainScale = m.frequencyGainScale;
        controlSettings.width1 = wide (m.vco1PulseWidth);
        controlSettings.width2 = wide (m.vco2PulseWidth);
        controlSettings.pwmDepth1 = wide (m.vco1PwmVelocity) + m.vco1PwmDepth + wide (m.vco1PwmPressure);
        controlSettings.pwmDepth2 = wide (m.vco2PwmVelocity) + m.vco2PwmDepth + wide (m.vco2PwmPressure);
        controlSettings.fade = m.frequencyFadeCurve;

        waveSettings.samplePeriod = m.samplePeriod;
        waveSettings.mainLevel1 = wide (m.vco1MainVelocity) * (1.0 - m.vco1MainLevel) + m.vco1MainLevel;
        waveSettings.shiftedLevel1 = wide (m.vco1ShiftedVelocity) * (-1.0 - m.vco1ShiftedLevel) + m.vco1ShiftedLevel;
        waveSettings.mainLevel2 = wide (m.vco2MainVelocity) * (1.0 - m.vco2MainLevel) + m.vco2MainLevel;
        waveSettings.shiftedLevel2 = wide (m.vco2ShiftedVelocity) * (-1.0 - m.vco2ShiftedLevel) + m.vco2ShiftedLevel;
        waveSettings.synced = m.syncOn;
    }

    const bool early;

    // Frequencies, pulse widths, levels by frequency, and a free pair's
    // phase steps.
    void controls (int n) noexcept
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

    // The rest of the chunk, into the filter's input.
    void run (int n, double* filterInput) noexcept
    {
        if (! early)
        {
            controls (n);

            if (synced)
                syncedPhases (n);
            else
                freePhases (n);
        }

        renderPairWaves (waveSettings,
                         { c.phase1.data(), c.phase2.data(), c.frequency1.data(), c.frequency2.data(), c.width1.data(),
                           c.width2.data(), c.gain1.data(), c.gain2.data(), c.syncedSaw.data(), c.syncedShifted.data(),
                           c.mix3.data(), c.main1.data(), c.out1.data(), c.main2.data(), c.out2.data(), filterInput },
                         n);
    }

    void keepLast (std::size_t k) noexcept
    {
        m.vco1Frequency = c.frequency1[k];
        m.vco2Frequency = c.frequency2[k];
        m.vco1Gain = c.gain1[k];
        m.vco2Gain = c.gain2[k];
        m.vco1MainOut = c.main1[k];
        m.vco1Out = c.out1[k];
        m.vco2MainOut = c.main2[k];
        m.vco2Out = c.out2[k];
        m.vco1ShiftedPhase = selectWrapUp (c.phase1[k] - c.width1[k]);
        m.vco2ShiftedPhase = synced ? c.shifted2[k] : selectWrapUp (c.phase2[k] - c.width2[k]);
    }

    void store() noexcept
    {
        m.vco1Phase = phases.phase1;
        m.vco2Phase = phases.phase2;
        m.vco1FmExponent = fmExponent1;
        m.vco1FmFactor = fmFactor1;
        m.vco2FmExponent = fmExponent2;
        m.vco2FmFactor = fmFactor2;
    }

private:
    // The exponents first, on vectors: while every one equals the last
    // exponent, as with a still source or no depth, its power stands.
    static void fmFactors (const double* __restrict mod, double depth, double& exponent, double& factor,
                           double* __restrict out, int n) noexcept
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

    void freePhases (int n) noexcept
    {
        FreePairPhases stepped = phases;
        for (int j = 0; j < n; ++j)
            stepped.step (c, static_cast<std::size_t> (j));
        phases = stepped;
    }

    // A synced VCO2 follows VCO1's phase: R cycles of VCO2 per cycle of
    // VCO1, the last one cut short to the fraction f. VCO1 at no frequency
    // never resets VCO2 (and the sync ratio would be infinite), so VCO2 then
    // runs free.
    void syncedPhases (int n) noexcept
    {
        const double period = samplePeriod, rate = sampleRate;
        double phase1 = phases.phase1, phase2 = phases.phase2;

        for (int j = 0; j < n; ++j)
        {
            const auto k = static_cast<std::size_t> (j);
            const double f1 = c.frequency1[k];
            const double f2 = c.frequency2[k];
            const double p1 = phase1;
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
                syncedSaws (k, p1, syncRatio, d2);
            else
                freeSaws (k, phase2, d2);

            c.phase2[k] = phase2;

            if (! locked)
                phase2 = stepDown (phase2, d2);

            double next = p1 + f1 * period;
            wrapDownToUnit (next);
            phase1 = next;

            // Recomputed from VCO1's phase on the next sample anyway.
            if (locked)
                phase2 = next;
        }

        phases = { phase1, phase2 };
    }

    // VCO2's saw and shifted saw reset by VCO1 at phase p1.
    void syncedSaws (std::size_t k, double p1, double syncRatio, double d2) noexcept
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
    void freeSaws (std::size_t k, double p2, double d2) noexcept
    {
        double c2 = p2 - c.width2[k];
        if (c2 < 0.0)
            c2 += 1.0;
        c.shifted2[k] = c2;
        c.syncedSaw[k] = 2.0 * p2 - 1.0 - polyBlep (p2, d2);
        c.syncedShifted[k] = 2.0 * c2 - 1.0 - polyBlep (c2, d2);
    }

    ulkavoice& m;
    RunChunk& c;
    const bool synced;
    const double samplePeriod, sampleRate;
    const double fmDepth1, fmDepth2;
    PairControlSettings controlSettings {};
    PairWaveSettings waveSettings {};
    double fmExponent1, fmFactor1, fmExponent2, fmFactor2;

public:
    FreePairPhases phases;
};

// The filter's control value per sample: its modulation, the smoothed
// cutoff and the vintage offset.
void filterControls (const ulkavoice& m, RunChunk& c, double* out) noexcept
{
    const double* const modulation = c.valuesOf (c.routes.filterModulation);
    const double depth = wide (m.filterModDepth);
    const double vintage = wide (m.cutoffVintageOffset);

    for (int j = 0; j < c.n; ++j)
        out[j] = clamp01 (depth * modulation[j] + c.cutoff[static_cast<std::size_t> (j)] + vintage);
}
} // namespace

int ulkavoice::renderRun (const VoiceSegmentInputs& shared, int offset, double* left, double* right, int count)
{
    // The delayed note start runs at the top of its sample, which is always
    // the first of a run: a run ends just before it.
    const int firstCounter = delayCounter < startDelay ? delayCounter + 1 : delayCounter;
    delayCounter = firstCounter;

    if (firstCounter == startDelay)
        startPendingNote();

    const int untilStart = firstCounter < startDelay ? startDelay - firstCounter : count;

    // The envelopes over the whole run, then the stages chunk by chunk:
    // control values, VCO3, the VCO pair and mixer, the filter's control.
    // Every stage works out each sample as the one before it left the state,
    // so a run gives what single samples give. ENV1 fading ends the module
    // on that sample.
    alignas (64) std::array<double, maxRunLength> env1Run;
    alignas (64) std::array<double, maxRunLength> env2Run;
    const int length = AnalogEnvelope::renderPair (*env1, *env2, env1Run.data(), env2Run.data(), std::min (count, untilStart));
    const bool ends = env1->finished;
    if (firstCounter < startDelay)
        delayCounter = firstCounter + length - 1;

    RunChunk c (shared, offset, length, *this, env1Run.data(), env2Run.data());
    ControlStage controls (*this, c);
    Vco3Stage vco3 (*this, c);
    PairStage pair (*this, c);
    alignas (64) std::array<double, maxRunLength> filterInput;
    alignas (64) std::array<double, maxRunLength> filterControl;

    controls.prefetchTables();

    for (c.start = 0; c.start < length; c.start += chunkLength)
    {
        const int n = c.n = std::min (chunkLength, length - c.start);

        controls.run (n);
        if (pair.early)
            pair.controls (n);
        Vco3Stage::Beside beside { controls.lfoStepsWithVco3(), pair.early, controls.lfo, pair.phases };
        vco3.run (n, beside);
        controls.lfo = beside.lfo;
        pair.phases = beside.pair;
        controls.lfoValues (n);
        pair.run (n, filterInput.data() + c.start);
        filterControls (*this, c, filterControl.data() + c.start);

        // The last sample's values, kept for inspection and for the next run.
        if (c.last())
        {
            const auto k = static_cast<std::size_t> (n - 1);
            controls.keepLast (k);
            vco3.keepLast (k);
            pair.keepLast (k);
        }
    }

    controls.store();
    vco3.store();
    pair.store();
    env1Out = env1Run[static_cast<std::size_t> (length - 1)];
    env2Out = env2Run[static_cast<std::size_t> (length - 1)];

    // Filter coefficients, the folded filter steps, then the rest of the
    // run, unless a group of modules takes the rest later.
    finishRunFront (filterControl.data(), filterInput.data(), env1Run.data(), length, ends);
    if (! deferRunBack)
        renderRunBack (left, right, false);

    return length;
}

// What the filter's coefficients take from the module for a run.
struct FilterSettings
{
    double minimum, range, k, trackFactor, cutoffLimit, rate, base, depth, res;
};

namespace
{
// The cutoff in Hz for each control value of a run, then the filter's
// coefficients: g the prewarped gain, e the damping plus g, d the feedback's
// normaliser. Returns the last cutoff. Without branches, so that the loop
// runs on vectors.
template <bool keyTracking, typename Tangent>
ULKA_ALWAYS_INLINE double runFilterCoefficientsBody (const FilterSettings& s, Tangent tangent, const double* control,
                              double* gOut, double* eOut, double* dOut, int length, double cutoff) noexcept
{
    struct Coefficients
    {
        double cutoff, g, e, d;
    };

    const auto coefficientsFor = [&s, tangent] (double c) noexcept
    {
        double hz = s.minimum + s.range * c * c;

        if constexpr (keyTracking)
        {
            const double tracked = static_cast<float> (s.trackFactor * hz);
            hz = tracked * s.k + (1.0 - s.k) * hz;
        }

        hz = std::min (s.cutoffLimit, std::max (s.minimum, hz));

        const double g = tangent (pi * hz / s.rate);
        const double q = s.base + s.depth * ((0.7 * c + 0.3) * s.res);
        const double e = 1.0 / q + g;
        return Coefficients { hz, g, e, 1.0 / (1.0 + g * e) };
    };

    // A control that stands still over the run (no modulation, or a
    // sustained envelope) gives every sample the same coefficients, and
    // their four divisions are done once.
    if (length > 1 && sameThroughout (control, length))
    {
        const Coefficients k = coefficientsFor (control[0]);
        std::fill_n (gOut, length, k.g);
        std::fill_n (eOut, length, k.e);
        std::fill_n (dOut, length, k.d);
        return k.cutoff;
    }

    for (int j = 0; j < length; ++j)
    {
        const Coefficients k = coefficientsFor (control[j]);
        cutoff = k.cutoff;
        gOut[j] = k.g;
        eOut[j] = k.e;
        dOut[j] = k.d;
    }

    return cutoff;
}

template <bool keyTracking, typename Tangent>
ULKA_AVX2_ONLY __attribute__ ((noinline)) double runFilterCoefficientsAvx2 (const FilterSettings& s, Tangent tangent, const double* control, double* gOut, double* eOut,
                                        double* dOut, int length, double cutoff) noexcept
{
    return runFilterCoefficientsBody<keyTracking> (s, tangent, control, gOut, eOut, dOut, length, cutoff);
}

template <bool keyTracking, typename Tangent>
__attribute__ ((noinline)) double runFilterCoefficientsPlain (const FilterSettings& s, Tangent tangent, const double* control, double* gOut, double* eOut,
                                        double* dOut, int length, double cutoff) noexcept
{
    return runFilterCoefficientsBody<keyTracking> (s, tangent, control, gOut, eOut, dOut, length, cutoff);
}

template <bool keyTracking, typename Tangent>
double runFilterCoefficients (const FilterSettings& s, Tangent tangent, const double* control, double* gOut, double* eOut,
                                        double* dOut, int length, double cutoff) noexcept
{
    return simd::chosen (runFilterCoefficientsAvx2<keyTracking, Tangent>, runFilterCoefficientsPlain<keyTracking, Tangent>) (
        s, tangent, control, gOut, eOut, dOut, length, cutoff);
}

struct TanQuarterTurn
{
    double operator() (double x) const noexcept { return kestrow::fastmath::tanQuarter (x); }
};

struct TanHalfTurn
{
    double operator() (double x) const noexcept { return kestrow::fastmath::tanHalfTurn (x); }
};
} // namespace


double ulkavoice::vco3Sine() const noexcept
{
    return vco3SineAt (vco3SinePhase);
}

double ulkavoice::vco3SineAt (double phase) const noexcept
{
    const int lastSineIndex = sineTableSize - 1;
    const int sineIndex = tableIndex (static_cast<double> (sineTableSize) * phase, lastSineIndex);
    return sineTableSize == WavetableHandler::TableLength
               ? static_cast<double> (static_cast<float> (kestrow::fastmath::cosOfTableIndex (sineIndex)))
               : static_cast<double> (sineTable[sineIndex]);
}

void ulkavoice::filterCoefficients (const double* control, double* gOut, double* eOut, double* dOut, int length) noexcept
{
    const bool tracking = keyscaleCurveOn.load (std::memory_order_relaxed);

    FilterSettings s {};
    s.minimum = wide (cutoffMinHz);
    s.range = wide (cutoffRangeHz);
    s.k = tracking ? clamp01 (filterKeyscaleParam->getValue()) : 0.0;
    s.trackFactor = wide (keyscaleFactor);
    // Below a sample rate of about 22 kHz the top of the range would pass
    // the oversampled filter's Nyquist frequency, where tan turns over and
    // the filter blows up; it stops just short of it instead.
    s.cutoffLimit = std::min (wide (cutoffMaxHz), 0.499 * twiceRate);
    s.rate = twiceRate;
    s.base = wide (qBase);
    s.depth = wide (qRange);
    s.res = wide (resonance);

    // At the usual rates the prewarped cutoff never passes pi/4, where the
    // tangent is one polynomial; the same argument at the limit tells.
    const bool quarter = pi * s.cutoffLimit / s.rate <= quarterPi;
    const double last = filterCutoffHz;

    if (quarter)
        filterCutoffHz = tracking ? runFilterCoefficients<true> (s, TanQuarterTurn {}, control, gOut, eOut, dOut, length, last)
                                  : runFilterCoefficients<false> (s, TanQuarterTurn {}, control, gOut, eOut, dOut, length, last);
    else
        filterCutoffHz = tracking ? runFilterCoefficients<true> (s, TanHalfTurn {}, control, gOut, eOut, dOut, length, last)
                                  : runFilterCoefficients<false> (s, TanHalfTurn {}, control, gOut, eOut, dOut, length, last);
}

//==============================================================================
// A run in two parts, and groups of modules whose filter recursions run side
// by side. The recursion is a chain of dependent multiply-adds, so one
// module's run waits on its latency; the modules' chains are independent and
// fill the lanes of one vector instead. Each lane does the scalar step's
// operations in the scalar step's order, so the bits are the same.

struct ulkavoice::RunScratch
{
    FilterSteps steps;
    std::array<double, maxRunLength> envelope {}; // ENV1, the amplifier's level
    std::array<double, maxRunLength> filtered {}; // the filter's mixed output
    int length = 0;
    bool ends = false;

    // The last sample's input, the one before it and its coefficients, for
    // the unfolded step that leaves the filter's outputs to inspect.
    double lastInput = 0.0, previousInput = 0.0, lastG = 0.0, lastE = 0.0, lastD = 0.0;

    // The filter's states before the last sample and after the run.
    double lastS1 = 0.0, lastS2 = 0.0, endS1 = 0.0, endS2 = 0.0;

    // While the filter's control stands still over the run (no modulation,
    // or a sustained envelope), every sample folds to the same step: it is
    // kept once with the run's inputs, and the input terms are worked out
    // where the recursion reads them, instead of nine arrays being filled
    // to be read back once.
    bool still = false;
    FilterWeights weights {};
    FoldedStep stillStep {};
    std::array<double, maxRunLength> input {};
    double inputBefore = 0.0;
};

ulkavoice::RunScratch* ulkavoice::makeRunScratch()
{
    return new RunScratch();
}

void ulkavoice::RunScratchDeleter::operator() (RunScratch* scratch) const noexcept
{
    delete scratch;
}

namespace
{
// A still run's steps written out per sample by the fold itself, for the
// recursions that read them so.
void spellOutSteps (ulkavoice::RunScratch& run) noexcept
{
    if (! run.still)
        return;

    std::array<double, ulkavoice::maxRunLength> g, e, d;
    const auto n = static_cast<std::size_t> (run.length);
    std::fill_n (g.begin(), n, run.lastG);
    std::fill_n (e.begin(), n, run.lastE);
    std::fill_n (d.begin(), n, run.lastD);
    foldFilterSteps (run.weights, g.data(), e.data(), d.data(), run.input.data(), run.inputBefore, run.steps, run.length);
    run.still = false;
}

// One module's recursion over its run, from the states s1 and s2.
void runFilterRecursion (ulkavoice::RunScratch& run, double s1, double s2) noexcept
{
    spellOutSteps (run);
    const FilterSteps& steps = run.steps;
    const auto length = static_cast<std::size_t> (run.length);
    double last1 = s1, last2 = s2;

    for (std::size_t j = 0; j < length; ++j)
    {
        last1 = s1;
        last2 = s2;
        const RecursionTerms<double> t { steps.outS1[j], steps.outS2[j], steps.outInput[j],
                                         steps.s1S1[j], steps.s1S2[j], steps.s1Input[j],
                                         steps.s2S1[j], steps.s2S2[j], steps.s2Input[j] };
        run.filtered[j] = recursionStep (t, s1, s2);
    }

    run.lastS1 = last1;
    run.lastS2 = last2;
    run.endS1 = s1;
    run.endS2 = s2;
}

constexpr int laneCount = 4;

// Four doubles, one per module, in a simd::F64x4 (two halves where the
// target has no 256-bit registers).

// Four modules' recursions over runs of one length. A lane without a module
// repeats another lane's steps and writes into a sink.
struct LaneRuns
{
    std::array<const FilterSteps*, laneCount> steps;
    std::array<double*, laneCount> filtered;
    std::array<double, laneCount> s1, s2;       // the states at the start, then at the end
    std::array<double, laneCount> last1, last2; // the states before the last sample
};

// The step terms in the order laneStep takes them.
using StepTerm = std::array<double, FilterSteps::capacity> FilterSteps::*;
constexpr std::array<StepTerm, 9> stepTerms { &FilterSteps::outS1, &FilterSteps::outS2, &FilterSteps::outInput,
                                              &FilterSteps::s1S1, &FilterSteps::s1S2, &FilterSteps::s1Input,
                                              &FilterSteps::s2S1, &FilterSteps::s2S2, &FilterSteps::s2Input };

// Samples j and j + 1 of four arrays, each across the four lanes: two pairs
// of consecutive values per lane, interleaved.
ULKA_ALWAYS_INLINE void lanesAt (const double* a, const double* b, const double* c, const double* d,
                                                     std::size_t j, F64x4& first, F64x4& second) noexcept
{
    using simd::F64x2;
    const F64x4 ac = simd::join (simd::load<F64x2> (a + j), simd::load<F64x2> (c + j));
    const F64x4 bd = simd::join (simd::load<F64x2> (b + j), simd::load<F64x2> (d + j));
    first = simd::evenLanes (ac, bd);
    second = simd::oddLanes (ac, bd);
}

// The same for one term of the four lanes' steps.
ULKA_ALWAYS_INLINE void lanePairAt (const std::array<const FilterSteps*, laneCount>& lane, StepTerm term,
                                                        std::size_t j, F64x4& first, F64x4& second) noexcept
{
    lanesAt ((lane[0]->*term).data(), (lane[1]->*term).data(), (lane[2]->*term).data(), (lane[3]->*term).data(), j, first, second);
}

// Back to two consecutive samples per lane: samples j and j + 1 from their
// lane vectors.
ULKA_ALWAYS_INLINE void storeLanes (const std::array<double*, laneCount>& out, std::size_t j,
                                                        const F64x4& first, const F64x4& second) noexcept
{
    const F64x4 ac = simd::evenLanes (first, second);
    const F64x4 bd = simd::oddLanes (first, second);
    simd::store (out[0] + j, simd::lowHalf (ac));
    simd::store (out[2] + j, simd::highHalf (ac));
    simd::store (out[1] + j, simd::lowHalf (bd));
    simd::store (out[3] + j, simd::highHalf (bd));
}

// The lanes' states at the end and before the last sample, back per run.
ULKA_ALWAYS_INLINE void storeStates (LaneRuns& r, const F64x4& s1, const F64x4& s2, const F64x4& last1,
                                                         const F64x4& last2) noexcept
{
    for (std::size_t lane = 0; lane < laneCount; ++lane)
    {
        r.s1[lane] = s1[lane];
        r.s2[lane] = s2[lane];
        r.last1[lane] = last1[lane];
        r.last2[lane] = last2[lane];
    }
}

// The recursion on every lane, its terms in stepTerms' order.
ULKA_ALWAYS_INLINE void laneStep (const F64x4* t, F64x4& s1, F64x4& s2, F64x4& filtered) noexcept
{
    const RecursionTerms<F64x4> terms { t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8] };
    filtered = recursionStep (terms, s1, s2);
}

// Through a reference: a vector returned by value would change the ABI of
// the variants built without AVX.
ULKA_ALWAYS_INLINE void loadLanes (F64x4& v, const std::array<double, laneCount>& a) noexcept
{
    v = F64x4 { a[0], a[1], a[2], a[3] };
}

ULKA_ALWAYS_INLINE void runFilterLanesBody (LaneRuns& r, int length) noexcept
{
    const auto steps = r.steps;
    const auto out = r.filtered;
    F64x4 s1, s2;
    loadLanes (s1, r.s1);
    loadLanes (s2, r.s2);
    F64x4 last1 = s1, last2 = s2;
    const auto n = static_cast<std::size_t> (length);
    std::size_t j = 0;

    for (; j + 2 <= n; j += 2)
    {
        F64x4 first[9], second[9];
        for (std::size_t t = 0; t < 9; ++t)
            lanePairAt (steps, stepTerms[t], j, first[t], second[t]);

        F64x4 f0, f1;
        laneStep (first, s1, s2, f0);
        last1 = s1;
        last2 = s2;
        laneStep (second, s1, s2, f1);
        storeLanes (out, j, f0, f1);
    }

    if (j < n)
    {
        F64x4 t[9];
        for (std::size_t k = 0; k < 9; ++k)
        {
            const StepTerm term = stepTerms[k];
            t[k] = F64x4 { (steps[0]->*term)[j], (steps[1]->*term)[j], (steps[2]->*term)[j], (steps[3]->*term)[j] };
        }

        last1 = s1;
        last2 = s2;
        F64x4 f;
        laneStep (t, s1, s2, f);

        for (std::size_t lane = 0; lane < laneCount; ++lane)
            out[lane][j] = f[lane];
    }

    storeStates (r, s1, s2, last1, last2);
}

ULKA_AVX2_VARIANTS (void, runFilterLanes, (LaneRuns& r, int length), (r, length))

// Four still runs' recursions: each lane's step is one set of weights, and
// its input terms come from its inputs, as the fold would have made them.
struct StillLaneRuns
{
    std::array<const double*, laneCount> input;
    std::array<double, laneCount> before; // the input before each run
    std::array<std::array<double, laneCount>, 12> weights; // stillWeights' terms, across the lanes
};

constexpr std::array<double FoldedStep::*, 12> stillWeights { &FoldedStep::outS1, &FoldedStep::outS2, &FoldedStep::outP,
                                                              &FoldedStep::outX, &FoldedStep::s1S1, &FoldedStep::s1S2,
                                                              &FoldedStep::s1P, &FoldedStep::s1X, &FoldedStep::s2S1,
                                                              &FoldedStep::s2S2, &FoldedStep::s2P, &FoldedStep::s2X };

// The folded step on every lane from the previous input p and the input x,
// with the fold's and the scalar step's order of operations.
ULKA_ALWAYS_INLINE void stillLaneStep (const F64x4* w, const F64x4& p, const F64x4& x, F64x4& s1,
                                                           F64x4& s2, F64x4& filtered) noexcept
{
    const RecursionTerms<F64x4> terms { w[0], w[1], inputTerm (w[2], w[3], p, x),
                                        w[4], w[5], inputTerm (w[6], w[7], p, x),
                                        w[8], w[9], inputTerm (w[10], w[11], p, x) };
    filtered = recursionStep (terms, s1, s2);
}

ULKA_ALWAYS_INLINE void runStillLanesBody (const StillLaneRuns& still, LaneRuns& r, int length) noexcept
{
    const auto input = still.input;
    const auto out = r.filtered;
    F64x4 w[12];
    for (std::size_t t = 0; t < 12; ++t)
        loadLanes (w[t], still.weights[t]);

    F64x4 p;
    loadLanes (p, still.before);
    F64x4 s1, s2;
    loadLanes (s1, r.s1);
    loadLanes (s2, r.s2);
    F64x4 last1 = s1, last2 = s2;
    const auto n = static_cast<std::size_t> (length);
    std::size_t j = 0;

    for (; j + 2 <= n; j += 2)
    {
        F64x4 x0, x1;
        lanesAt (input[0], input[1], input[2], input[3], j, x0, x1);

        F64x4 f0, f1;
        stillLaneStep (w, p, x0, s1, s2, f0);
        last1 = s1;
        last2 = s2;
        stillLaneStep (w, x0, x1, s1, s2, f1);
        p = x1;
        storeLanes (out, j, f0, f1);
    }

    if (j < n)
    {
        const F64x4 x { input[0][j], input[1][j], input[2][j], input[3][j] };
        last1 = s1;
        last2 = s2;
        F64x4 f;
        stillLaneStep (w, p, x, s1, s2, f);

        for (std::size_t lane = 0; lane < laneCount; ++lane)
            out[lane][j] = f[lane];
    }

    storeStates (r, s1, s2, last1, last2);
}

ULKA_AVX2_VARIANTS (void, runStillLanes, (const StillLaneRuns& still, LaneRuns& r, int length), (still, r, length))

// Up to four runs of one length side by side; their states start from
// starts1 and starts2.
void runFilterRecursions (ulkavoice::RunScratch* const* runs, const double* starts1, const double* starts2, int used,
                          double* sink) noexcept
{
    bool allStill = true;
    for (int lane = 0; lane < used; ++lane)
        allStill = allStill && runs[lane]->still;

    // Runs that mix still and moving steps take the written-out steps.
    if (! allStill)
        for (int lane = 0; lane < used; ++lane)
            spellOutSteps (*runs[lane]);

    LaneRuns lanes;
    StillLaneRuns still;

    for (int lane = 0; lane < laneCount; ++lane)
    {
        const int from = lane < used ? lane : 0;
        ulkavoice::RunScratch& run = *runs[from];
        const auto l = static_cast<std::size_t> (lane);
        lanes.steps[l] = &run.steps;
        lanes.filtered[l] = lane < used ? run.filtered.data() : sink;
        lanes.s1[l] = starts1[from];
        lanes.s2[l] = starts2[from];

        if (allStill)
        {
            still.input[l] = run.input.data();
            still.before[l] = run.inputBefore;
            for (std::size_t t = 0; t < stillWeights.size(); ++t)
                still.weights[t][l] = run.stillStep.*stillWeights[t];
        }
    }

    if (allStill)
        runStillLanes (still, lanes, runs[0]->length);
    else
        runFilterLanes (lanes, runs[0]->length);

    for (int lane = 0; lane < used; ++lane)
    {
        const auto l = static_cast<std::size_t> (lane);
        ulkavoice::RunScratch& run = *runs[lane];
        run.lastS1 = lanes.last1[l];
        run.lastS2 = lanes.last2[l];
        run.endS1 = lanes.s1[l];
        run.endS2 = lanes.s2[l];
    }
}
} // namespace

void ulkavoice::finishRunFront (const double* filterControl, const double* filterInput, const double* envelope,
                                int length, bool ends) noexcept
{
    // State-variable filter with trapezoidal integrators at twice the rate.
    // Each sample's two integrator steps are linear in the state, so they
    // are first folded into one step per sample (in a loop over the run, on
    // vectors); the filter's own recursion is then only two multiply-adds
    // deep per sample instead of some sixteen operations.
    const bool bandOnly = bandPass;
    FilterWeights weights {};
    weights.band = bandOnly ? 1.0 : 0.0;
    weights.high = bandOnly ? 0.0 : wide (highPassWeight);
    weights.low = bandOnly ? 0.0 : wide (lowPassWeight);

    RunScratch& run = *runScratch;
    const auto last = static_cast<std::size_t> (length - 1);
    run.length = length;
    run.ends = ends;
    run.lastInput = filterInput[last];
    run.previousInput = length > 1 ? filterInput[last - 1] : svfPreviousInput;
    run.still = sameThroughout (filterControl, length);

    if (run.still)
    {
        // One control value: its coefficients and folded step serve every
        // sample.
        double g = 0.0, e = 0.0, d = 0.0;
        filterCoefficients (filterControl, &g, &e, &d, 1);
        run.weights = weights;
        run.stillStep = foldStep (weights.band, weights.high, weights.low, g, e, d);
        run.inputBefore = svfPreviousInput;
        std::copy_n (filterInput, length, run.input.data());
        run.lastG = g;
        run.lastE = e;
        run.lastD = d;
    }
    else
    {
        std::array<double, maxRunLength> filterG, filterE, filterD;
        filterCoefficients (filterControl, filterG.data(), filterE.data(), filterD.data(), length);
        foldFilterSteps (weights, filterG.data(), filterE.data(), filterD.data(), filterInput, svfPreviousInput, run.steps, length);
        run.lastG = filterG[last];
        run.lastE = filterE[last];
        run.lastD = filterD[last];
    }

    std::copy_n (envelope, length, run.envelope.data());
}

namespace
{
// The amplifier: the filter's output times ENV1 and the smoothed level.
// Its smoothing has usually landed: once a step gives back the level it
// started from, every later step in the run does too. Returns the level
// the run leaves.
float amplify (const ulkavoice::RunScratch& run, float smoothedLevel, double targetLevel, double* out) noexcept
{
    const auto length = static_cast<std::size_t> (run.length);
    const auto smoothingStep = [targetLevel] (float level)
    {
        return static_cast<float> (0.99 * wide (level) + 0.01 * targetLevel);
    };

    if (smoothingStep (smoothedLevel) == smoothedLevel)
    {
        const double level = wide (smoothedLevel);

        for (std::size_t j = 0; j < length; ++j)
            out[j] = level * run.filtered[j] * run.envelope[j];

        return smoothedLevel;
    }

    for (std::size_t j = 0; j < length; ++j)
    {
        smoothedLevel = smoothingStep (smoothedLevel);
        out[j] = wide (smoothedLevel) * run.filtered[j] * run.envelope[j];
    }

    return smoothedLevel;
}

// The filter's outputs on the run's last sample, kept for inspection: the
// step from the states before it.
struct FilterOutputs
{
    double highPass, bandPass, lowPass;
};

FilterOutputs lastFilterOutputs (const ulkavoice::RunScratch& run) noexcept
{
    const auto step = filter::tick (run.lastS1, run.lastS2, run.previousInput, run.lastInput, run.lastG, run.lastE, run.lastD);
    return { step.highPass, step.bandPass, step.lowPass };
}

// The two sides' scratch for panLine.
struct PanScratch
{
    std::array<double, ulkavoice::maxRunLength> in, delayed;
};

// One pan line over a run: the amplified signal times the side's gain,
// delayed, added to out where the module is heard.
void panLine (const double* amplified, int length, float gain, InterpDelay& line, bool audible, double* out,
              PanScratch& scratch) noexcept
{
    const auto n = static_cast<std::size_t> (length);

    for (std::size_t j = 0; j < n; ++j)
        scratch.in[j] = wide (gain) * amplified[j];
    line.renderRun (scratch.in.data(), scratch.delayed.data(), length);
    if (audible)
        for (std::size_t j = 0; j < n; ++j)
            out[j] += scratch.delayed[j];
}
} // namespace

void ulkavoice::renderRunBack (double* left, double* right, bool recursionDone) noexcept
{
    RunScratch& run = *runScratch;

    if (! recursionDone)
        runFilterRecursion (run, svfState1, svfState2);

    std::array<double, maxRunLength> amplified;
    amplitudeSmoothed = amplify (run, amplitudeSmoothed, wide (amplitudeLevel) + wide (amplitudePressure), amplified.data());

    const FilterOutputs outputs = lastFilterOutputs (run);
    svfHighPass = outputs.highPass;
    svfBandPass = outputs.bandPass;
    svfLowPass = outputs.lowPass;
    svfPreviousInput = run.lastInput;
    svfState1 = run.endS1;
    svfState2 = run.endS2;

    // Pan gains and micro-delays. A muted module keeps running so that it
    // ends like any other.
    const bool audible = ! muted || soloed;
    PanScratch scratch;
    panLine (amplified.data(), run.length, panGainLeft, panDelayLeft, audible, left, scratch);
    panLine (amplified.data(), run.length, panGainRight, panDelayRight, audible, right, scratch);

    // The glides land on their targets and the module rests.
    if (run.ends)
    {
        settleGlides();
        pitchNote = -1;
        finished = true;
        panDelayLeft.jumpOnChange = true;
        panDelayRight.jumpOnChange = true;
    }
}

void ulkavoice::renderGroup (ulkavoice* const* modules, int count, const VoiceSegmentInputs& shared,
                             double* left, double* right, int numSamples)
{
    std::array<double*, maxGroupModules> lefts, rights;
    lefts.fill (left);
    rights.fill (right);
    renderModules (modules, count, shared, lefts.data(), rights.data(), numSamples);
}

void ulkavoice::renderModules (ulkavoice* const* modules, int count, const VoiceSegmentInputs& shared,
                               double* const* lefts, double* const* rights, int numSamples)
{
    jassert (count <= maxGroupModules);
    count = std::min (count, maxGroupModules);

    if (numSamples <= 0)
        return;

    // How each module renders: not at all (finished), by its own
    // renderSamples (deactivated, as by another module's solo), or from a
    // first run's first part, whose recursion runs in lanes when the run
    // took every sample asked for.
    enum class Path { none, own, front, lanes };
    std::array<Path, maxGroupModules> paths {};
    std::array<int, maxGroupModules> rendered {};
    std::array<RunScratch*, maxGroupModules> laneRuns {};
    std::array<double, maxGroupModules> starts1 {}, starts2 {};
    int lanesUsed = 0;
    const int firstRun = std::min (numSamples, maxRunLength);

    for (int i = 0; i < count; ++i)
    {
        ulkavoice& m = *modules[i];
        const auto k = static_cast<std::size_t> (i);

        if (m.isFinished())
        {
            paths[k] = Path::none;
        }
        else if (m.deactivated)
        {
            paths[k] = Path::own;
        }
        else
        {
            m.deferRunBack = true;
            rendered[k] = m.renderRun (shared, 0, lefts[i], rights[i], firstRun);
            m.deferRunBack = false;
            paths[k] = Path::front;

            if (rendered[k] == firstRun)
            {
                const auto lane = static_cast<std::size_t> (lanesUsed++);
                laneRuns[lane] = m.runScratch.get();
                starts1[lane] = m.svfState1;
                starts2[lane] = m.svfState2;
                paths[k] = Path::lanes;
            }
        }
    }

    // Four lanes at a time; a lone run is left to the scalar loop.
    std::array<double, maxRunLength> sink;
    int lanesDone = 0;

    for (int from = 0; from + 1 < lanesUsed; from += laneCount)
    {
        const int used = std::min (laneCount, lanesUsed - from);
        const auto f = static_cast<std::size_t> (from);
        runFilterRecursions (laneRuns.data() + f, starts1.data() + f, starts2.data() + f, used, sink.data());
        lanesDone = from + used;
    }

    // The rest of every module in module order, which keeps the sums into
    // shared outputs in that order.
    int lane = 0;

    for (int i = 0; i < count; ++i)
    {
        ulkavoice& m = *modules[i];
        const auto k = static_cast<std::size_t> (i);

        if (paths[k] == Path::own)
            m.renderSamples (shared, lefts[i], rights[i], numSamples);

        if (paths[k] != Path::front && paths[k] != Path::lanes)
            continue;

        const bool inLanes = paths[k] == Path::lanes && lane++ < lanesDone;
        m.renderRunBack (lefts[i], rights[i], inLanes);

        for (int done = rendered[k]; done < numSamples && ! m.finished;)
            done += m.renderRun (shared, done, lefts[i] + done, rights[i] + done, std::min (numSamples - done, maxRunLength));
    }
}
