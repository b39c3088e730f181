#include "processor/Stillness.h"

#include "engine/dsp/Simd.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace simd = kestrow::simd;

void Stillness::observe (double a, double b, double tolerance) noexcept
{
    if (std::abs (a - reference[0]) > tolerance || std::abs (b - reference[1]) > tolerance)
    {
        reference = { a, b };
        samples = 0;
    }
    else if (samples < std::numeric_limits<int>::max())
    {
        // A count that stops at its largest value still exceeds every
        // window; one that wrapped after half a day of held input would not.
        ++samples;
    }
}

// Once a sample has moved, the reference is that sample; so when each sample
// moves from the one before it and the first moves from the reference, they
// all move and only the last needs storing. Sounding audio does that. The
// test is branch-free and runs in vector lanes; only where it fails are the
// samples observed one by one.
void Stillness::observeRun (const double* a, const double* b, int numSamples) noexcept
{
    constexpr double tolerance = restTolerance;

    if (numSamples <= 0)
        return;

    bool eachMoves = true;
    int j = 1;
    // Samples j and j + 1 against j - 1 and j, both channels.
    using simd::F64x2;
    using simd::I64x2;
    const I64x2 magnitude { 0x7fffffffffffffff, 0x7fffffffffffffff };
    const F64x2 limit { tolerance, tolerance };
    I64x2 moves { -1, -1 };
    for (; j + 1 < numSamples; j += 2)
    {
        const F64x2 da = simd::bitsAs<F64x2> (magnitude & simd::bitsAs<I64x2> (simd::load<F64x2> (a + j) - simd::load<F64x2> (a + j - 1)));
        const F64x2 db = simd::bitsAs<F64x2> (magnitude & simd::bitsAs<I64x2> (simd::load<F64x2> (b + j) - simd::load<F64x2> (b + j - 1)));
        moves &= (da > limit) | (db > limit);
    }
    eachMoves = simd::allSet (moves);
    for (; j < numSamples; ++j)
        eachMoves &= (std::abs (a[j] - a[j - 1]) > tolerance) | (std::abs (b[j] - b[j - 1]) > tolerance);

    if (eachMoves)
    {
        observe (a[0], b[0], tolerance);
        if (samples == 0)
        {
            const auto last = static_cast<std::size_t> (numSamples - 1);
            reference = { a[last], b[last] };
            return;
        }
    }

    for (j = eachMoves ? 1 : 0; j < numSamples; ++j)
        observe (a[j], b[j], tolerance);
}
