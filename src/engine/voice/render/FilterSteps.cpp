#include "engine/voice/render/FilterSteps.h"

#include "engine/voice/FilterStep.h"

#include <algorithm>

// Map: foldLoop (foldStep per sample, with inputTerm), foldInputs (the input
// terms alone under one step) and foldFilterSteps over them, an AVX2 and a
// plain variant from one body. Guarded by FilterStepTest (the folded step
// against tick), UlkaVoiceRuns, the reference voice and SimdVariants.

namespace kestrow::voicerender
{
namespace
{
using filter::FoldedStep;
using filter::foldStep;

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
} // namespace

ULKA_AVX2_VARIANTS (void, foldFilterSteps,
                    (const FilterWeights& w, const double* gIn, const double* eIn, const double* dIn, const double* input,
                     double previousInput, FilterSteps& out, int length),
                    (w, gIn, eIn, dIn, input, previousInput, out, length))
} // namespace kestrow::voicerender
