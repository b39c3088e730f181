#pragma once

#include "engine/dsp/Simd.h"
#include "engine/voice/ulkavoice.h"

#include <array>
#include <cstdint>
#include <cstring>

// The voice filter's steps over a run. Each sample's two integrator steps
// (FilterStep.h's tick) are linear in the state, so they are first folded
// into one step per sample (foldFilterSteps, in a loop over the run, on
// vectors: FilterStep.h's foldStep); the filter's own recursion is then only
// two multiply-adds deep per sample (recursionStep over the nine terms),
// whether for one module (double) or four side by side (simd::F64x4, in
// FilterLanes).
namespace kestrow::voicerender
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

// Folds length samples' filter steps (coefficients g, e, d and the inputs,
// after previousInput) into out. An AVX2 and a plain variant (Simd.h).
void foldFilterSteps (const FilterWeights& w, const double* gIn, const double* eIn, const double* dIn,
                      const double* input, double previousInput, FilterSteps& out, int length) noexcept;
} // namespace kestrow::voicerender
