// Map. One kernel, filterStepOf, in any value type, serves every path:
//   render               one sample of one channel: double
//   renderStereo         both channels, by the variant Simd.h chooses:
//     renderQuadAvx2     all four filters in one F64x4 (left up, left down,
//                        right up, right down), the down filters lagging
//     renderQuadPlain    each filter pair in an F64x2, a sample at a time
// The shaper (shapeQuad, expQuad) is the same vector code in every path.
// Guarded by SoftClipReference (every path against the plain reference
// clipper in tests/engine/reference), SoftClip.StereoRunEqualsPerSampleRender
// and the processor's SimdVariants test.

#include "engine/dsp/SoftClip.h"

#include "engine/dsp/Simd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>


namespace
{
namespace simd = kestrow::simd;
using simd::F64x2;
using simd::F64x4;
using simd::I64x4;

// Inputs beyond this would overflow the filter's float-rounded state to
// infinity; far above anything audible, and tanh saturates long before.
constexpr double inputLimit = 1.0e30;

// A filter's histories, newest first, in any value type.
template <typename V>
struct FilterHistory
{
    V inputs[6];
    V outputs[6];
};

// One step of either filter: the kernel of every path, in any value type
// (double for render, F64x2 for a pair of filters, F64x4 for all four), its
// coefficient c[k] of the same type. Summed in exactly this order and
// rounded to float precision (round): the established output depends on
// both. Written out, so that nothing here becomes a loop.
template <typename V, typename Round>
ULKA_ALWAYS_INLINE V filterStepOf (const V* c, FilterHistory<V>& h, const V& in, Round round) noexcept
{
    V acc = c[0] * in;
    acc += c[1] * h.inputs[0];
    acc += c[2] * h.inputs[1];
    acc += c[3] * h.inputs[2];
    acc += c[4] * h.inputs[3];
    acc += c[5] * h.inputs[4];
    acc += c[6] * h.inputs[5];
    acc += c[7] * h.outputs[0];
    acc += c[8] * h.outputs[1];
    acc += c[9] * h.outputs[2];
    acc += c[10] * h.outputs[3];
    acc += c[11] * h.outputs[4];
    acc += c[12] * h.outputs[5];

    const V y = round (acc);

    for (int k = 5; k > 0; --k)
    {
        h.inputs[k] = h.inputs[k - 1];
        h.outputs[k] = h.outputs[k - 1];
    }
    h.inputs[0] = in;
    h.outputs[0] = y;
    return y;
}
} // namespace

double SoftClip::sanitise (double in) noexcept
{
    // A NaN or infinity would stay in the recursive filters for good and
    // silence the channel until the plug-in is reloaded; drop it instead.
    return std::isfinite (in) ? std::clamp (in, -inputLimit, inputLimit) : 0.0;
}

void SoftClip::render (double* sample) noexcept
{
    const double s = sanitise (*sample);

    const double y1 = filterStep (s, &Taps::up);
    const double y2 = filterStep (0.0, &Taps::up);

    const double t1 = shape (1.2 * y1);
    const double t2 = shape (1.2 * y2);

    filterStep (t1, &Taps::down);
    *sample = filterStep (t2, &Taps::down);
}

void SoftClip::reset() noexcept
{
    inputs.fill ({});
    outputs.fill ({});
}

double SoftClip::filterStep (double in, double Taps::* filter) noexcept
{
    FilterHistory<double> h;
    for (std::size_t k = 0; k < 6; ++k)
    {
        h.inputs[k] = inputs[k].*filter;
        h.outputs[k] = outputs[k].*filter;
    }

    const double y = filterStepOf (coefficients.data(), h, in, [] (double acc) { return simd::roundToFloat (acc); });

    for (std::size_t k = 0; k < 6; ++k)
    {
        inputs[k].*filter = h.inputs[k];
        outputs[k].*filter = h.outputs[k];
    }
    return y;
}


// The stereo run is built twice, for AVX2 and for any x86-64, and the
// variant Simd.h chooses runs. They differ only in how the filters are laid
// out on vectors; neither brings fused multiply-adds, so both give render's
// results to the bit.

namespace
{
// Four filters side by side: left up, left down, right up, right down, so
// that each channel's pair of histories moves as one half of a vector. Each
// lane runs filterStepOf, with the same rounding to float.

// Both filters are recursions whose latency, not their arithmetic, sets the
// pace. The down filters run this many samples behind the up filters so
// that one step advances all four, and the shaper's work for a sample, off
// both recursions, is done before the down filters need it. Every call
// fills and drains this gap, a step per sample of it, so it is kept as short
// as the shaper's latency allows (at least two: a sample is shaped a step
// after its up filters ran).
constexpr int lag = 3;
constexpr int ring = 8;     // shaped samples kept, a power of two not below lag
static_assert (lag >= 2 && lag <= ring && (ring & (ring - 1)) == 0);

using QuadHistory = FilterHistory<F64x4>;

// Where a stereo run finds both channels' coefficients and histories.
struct StereoClip
{
    const double* coefficients[2];  // left, right
    SoftClip::Taps* inputs[2];
    SoftClip::Taps* outputs[2];
};

using simd::evenLanes;
using simd::oddLanes;

// The up lanes of every history from up, the down lanes from down.
ULKA_ALWAYS_INLINE QuadHistory mixLanes (const QuadHistory& up, const QuadHistory& down) noexcept
{
    QuadHistory mixed;
    for (int k = 0; k < 6; ++k)
    {
        mixed.inputs[k] = simd::alternateLanes (up.inputs[k], down.inputs[k]);
        mixed.outputs[k] = simd::alternateLanes (up.outputs[k], down.outputs[k]);
    }
    return mixed;
}

// sanitise on all four lanes.
ULKA_ALWAYS_INLINE F64x4 sanitiseQuad (const F64x4& in) noexcept
{
    const F64x4 limit = { inputLimit, inputLimit, inputLimit, inputLimit };
    const F64x4 infinity = F64x4 {} + std::numeric_limits<double>::infinity();
    const I64x4 magnitude = simd::bitsAs<I64x4> (in) & (I64x4 {} + 0x7fffffffffffffffLL);
    const I64x4 finite = simd::bitsAs<F64x4> (magnitude) < infinity;
    F64x4 v = in < -limit ? -limit : in;
    v = limit < v ? limit : v;
    return simd::bitsAs<F64x4> (simd::bitsAs<I64x4> (v) & finite);
}

// SoftClip::shaperExp on all four lanes. A vector in place of four library
// calls, which cost more than the filters; its last bit may differ from
// std::exp's, which reaches the output only through the next filter's
// rounding to float.
ULKA_ALWAYS_INLINE F64x4 expQuad (const F64x4& exponent) noexcept
{
    const F64x4 zero {};
    const F64x4 a = exponent < zero + 40.0 ? exponent : zero + 40.0;
    // a = k ln 2 + r, |r| <= ln 2 / 2, the nearest k taken by a shifter
    // that leaves it in the low bits.
    const F64x4 shifter = zero + 0x1.8p52;
    const F64x4 shifted = a * 1.4426950408889634 + shifter;
    const F64x4 k = shifted - shifter;
    const F64x4 r = (a - k * 6.93147180369123816490e-01) - k * 1.90821492927058770002e-10;

    // e^r = 1 + r + r^2 q, q by the series to r^13 / 13!, which leaves
    // under 1e-17. Summed in pairs of terms (Estrin's scheme), not by
    // Horner's rule: a short dependency chain lets the shaper's work hide
    // under the filters' recursions.
    const F64x4 r2 = r * r;
    const F64x4 r4 = r2 * r2;
    const F64x4 r8 = r4 * r4;
    const F64x4 q01 = 0.5 + r * (1.0 / 6.0);
    const F64x4 q23 = 1.0 / 24.0 + r * (1.0 / 120.0);
    const F64x4 q45 = 1.0 / 720.0 + r * (1.0 / 5040.0);
    const F64x4 q67 = 1.0 / 40320.0 + r * (1.0 / 362880.0);
    const F64x4 q89 = 1.0 / 3628800.0 + r * (1.0 / 39916800.0);
    const F64x4 q1011 = 1.0 / 479001600.0 + r * (1.0 / 6227020800.0);
    const F64x4 q = ((q01 + r2 * q23) + r4 * (q45 + r2 * q67)) + r8 * (q89 + r2 * q1011);
    const F64x4 er = 1.0 + (r + r2 * q);

    const I64x4 power = (simd::bitsAs<I64x4> (shifted) - simd::bitsAs<I64x4> (shifter) + 1023) << 52;
    return er * simd::bitsAs<F64x4> (power);
}

// SoftClip::shape on all four lanes: tanh |x| = 1 - 2 / (e^(2|x|) + 1), one
// exp instead of the library tanh's guarded expm1 path. Within 4e-16 of
// std::tanh everywhere (the subtraction loses relative, not absolute,
// precision near 0, where the result is rounded to float by the next filter
// anyway); 0 stays 0 and large inputs reach exactly 1.
ULKA_ALWAYS_INLINE F64x4 shapeQuad (const F64x4& x) noexcept
{
    const I64x4 signBit = I64x4 {} + static_cast<long long> (0x8000000000000000ULL);
    const I64x4 sign = simd::bitsAs<I64x4> (x) & signBit;
    const F64x4 a = 2.0 * simd::bitsAs<F64x4> (simd::bitsAs<I64x4> (x) & ~signBit);
    const F64x4 e = expQuad (a);
    const F64x4 t = 1.0 - 2.0 / (e + 1.0);
    return simd::bitsAs<F64x4> (simd::bitsAs<I64x4> (t) | sign);
}

// The run: the first lag samples only through the up filters, then the
// down filters lag samples behind them, then the last lag samples through
// the down filters alone. Lanes that idle meanwhile get their state back.
template <typename Round>
ULKA_ALWAYS_INLINE void renderQuadWith (Round round, const F64x4* c, QuadHistory& h,
                                                            double* left, double* right, int numSamples) noexcept
{
    alignas (32) F64x4 shaped[ring];     // both half-steps of both channels, by sample index modulo ring
    const F64x4 zero {};

    const auto input = [&] (int n) { return sanitiseQuad (F64x4 { left[n], 0.0, right[n], 0.0 }); };

    const QuadHistory start = h;
    for (int n = 0; n < std::min (lag, numSamples); ++n)
    {
        const F64x4 first = filterStepOf (c, h, input (n), round);
        const F64x4 second = filterStepOf (c, h, zero, round);
        shaped[n % ring] = shapeQuad (1.2 * evenLanes (first, second));
    }
    h = mixLanes (h, start);

    // A sample is shaped one step late: by then its filter outputs are long
    // done, so the shaper's work issues ready to run instead of queueing
    // behind the recursions and holding up the next step's.
    if (lag < numSamples)
    {
        F64x4 pending {};
        for (int n = lag; n < numSamples; ++n)
        {
            const int d = n - lag;
            const F64x4 t = shaped[d % ring];
            const F64x4 first = filterStepOf (c, h, evenLanes (input (n), t), round);
            const F64x4 second = filterStepOf (c, h, oddLanes (zero, t), round);
            if (n > lag)
                shaped[(n - 1) % ring] = shapeQuad (1.2 * pending);
            pending = evenLanes (first, second);
            left[d] = second[1];
            right[d] = second[3];
        }
        shaped[(numSamples - 1) % ring] = shapeQuad (1.2 * pending);
    }

    const QuadHistory end = h;
    for (int d = std::max (numSamples - lag, 0); d < numSamples; ++d)
    {
        const F64x4 t = shaped[d % ring];
        filterStepOf (c, h, evenLanes (zero, t), round);
        const F64x4 second = filterStepOf (c, h, oddLanes (zero, t), round);
        left[d] = second[1];
        right[d] = second[3];
    }
    h = mixLanes (end, h);
}

#if ULKA_HAS_AVX2_VARIANTS
// A channel's pair of taps as one half of a vector.
static_assert (sizeof (SoftClip::Taps) == 2 * sizeof (double));

ULKA_AVX2_ONLY ULKA_ALWAYS_INLINE F64x4 loadTaps (const SoftClip::Taps& low, const SoftClip::Taps& high) noexcept
{
    return simd::join (simd::load<F64x2> (&low.up), simd::load<F64x2> (&high.up));
}

ULKA_AVX2_ONLY ULKA_ALWAYS_INLINE void storeTaps (const F64x4& q, SoftClip::Taps& low, SoftClip::Taps& high) noexcept
{
    simd::store (&low.up, simd::lowHalf (q));
    simd::store (&high.up, simd::highHalf (q));
}

ULKA_AVX2_ONLY __attribute__ ((flatten))
void renderQuadAvx2 (const StereoClip& clip, double* left, double* right, int numSamples) noexcept
{
    alignas (32) F64x4 c[SoftClip::numCoefficients];
    for (int k = 0; k < SoftClip::numCoefficients; ++k)
    {
        const double l = clip.coefficients[0][k], r = clip.coefficients[1][k];
        c[k] = F64x4 { l, l, r, r };
    }

    SoftClip::Taps* const li = clip.inputs[0];
    SoftClip::Taps* const ri = clip.inputs[1];
    SoftClip::Taps* const lo = clip.outputs[0];
    SoftClip::Taps* const ro = clip.outputs[1];
    QuadHistory h;
    for (int k = 0; k < 6; ++k)
    {
        h.inputs[k] = loadTaps (li[k], ri[k]);
        h.outputs[k] = loadTaps (lo[k], ro[k]);
    }

    const auto round = [] (const F64x4& acc) ULKA_AVX2_ONLY { return simd::roundToFloat (acc); };
    renderQuadWith (round, c, h, left, right, numSamples);

    for (int k = 0; k < 6; ++k)
    {
        storeTaps (h.inputs[k], li[k], ri[k]);
        storeTaps (h.outputs[k], lo[k], ro[k]);
    }
}

#endif

// Without AVX a vector of four is two registers that the compiler's
// shuffles move through memory: there each filter pair runs on its own
// registers, a sample at a time, as before the four-lane run existed.

struct PairFilter
{
    F64x2 c[SoftClip::numCoefficients];
    FilterHistory<F64x2> h;

    F64x2 step (F64x2 in) noexcept
    {
        return filterStepOf (c, h, in, [] (const F64x2& acc) { return simd::roundToFloat (acc); });
    }
};

void renderQuadPlain (const StereoClip& clip, double* left, double* right, int numSamples) noexcept
{
    PairFilter up, down;
    for (int k = 0; k < SoftClip::numCoefficients; ++k)
    {
        up.c[k] = F64x2 { clip.coefficients[0][k], clip.coefficients[1][k] };
        down.c[k] = up.c[k];
    }

    SoftClip::Taps* const li = clip.inputs[0];
    SoftClip::Taps* const ri = clip.inputs[1];
    SoftClip::Taps* const lo = clip.outputs[0];
    SoftClip::Taps* const ro = clip.outputs[1];
    for (int k = 0; k < 6; ++k)
    {
        up.h.inputs[k] = F64x2 { li[k].up, ri[k].up };
        down.h.inputs[k] = F64x2 { li[k].down, ri[k].down };
        up.h.outputs[k] = F64x2 { lo[k].up, ro[k].up };
        down.h.outputs[k] = F64x2 { lo[k].down, ro[k].down };
    }

    for (int j = 0; j < numSamples; ++j)
    {
        const F64x4 s = sanitiseQuad (F64x4 { left[j], right[j], 0.0, 0.0 });
        const F64x2 y1 = up.step (F64x2 { s[0], s[1] });
        const F64x2 y2 = up.step (F64x2 {});
        alignas (32) double shaped[4];
        const F64x4 t = shapeQuad (1.2 * F64x4 { y1[0], y1[1], y2[0], y2[1] });
        std::memcpy (shaped, &t, sizeof (t));
        down.step (F64x2 { shaped[0], shaped[1] });
        const F64x2 out = down.step (F64x2 { shaped[2], shaped[3] });
        left[j] = out[0];
        right[j] = out[1];
    }

    for (int k = 0; k < 6; ++k)
    {
        li[k] = { up.h.inputs[k][0], down.h.inputs[k][0] };
        ri[k] = { up.h.inputs[k][1], down.h.inputs[k][1] };
        lo[k] = { up.h.outputs[k][0], down.h.outputs[k][0] };
        ro[k] = { up.h.outputs[k][1], down.h.outputs[k][1] };
    }
}

#if ! ULKA_HAS_AVX2_VARIANTS
// Without x86-64 the plain run is the only one.
constexpr auto renderQuadAvx2 = renderQuadPlain;
#endif
}

// The per-sample path shapes with the vector code too, so that every path
// gives the same bits.
double SoftClip::shaperExp (double a) noexcept
{
    return expQuad (F64x4 {} + a)[0];
}

double SoftClip::shape (double x) noexcept
{
    return shapeQuad (F64x4 {} + x)[0];
}

void SoftClip::renderStereo (SoftClip& left, SoftClip& right, double* leftSamples, double* rightSamples,
                             int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    const StereoClip clip { { left.coefficients.data(), right.coefficients.data() },
                            { left.inputs.data(), right.inputs.data() },
                            { left.outputs.data(), right.outputs.data() } };
    simd::chosen (renderQuadAvx2, renderQuadPlain) (clip, leftSamples, rightSamples, numSamples);
}
