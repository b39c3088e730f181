#include "engine/dsp/SoftClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>


namespace
{
// Inputs beyond this would overflow the filter's float-rounded state to
// infinity; far above anything audible, and tanh saturates long before.
constexpr double inputLimit = 1.0e30;
}

double SoftClip::sanitise (double in) noexcept
{
    // A NaN or infinity would stay in the recursive filters for good and
    // silence the channel until the plug-in is reloaded; drop it instead.
    return std::isfinite (in) ? std::clamp (in, -inputLimit, inputLimit) : 0.0;
}

void SoftClip::render (double* sample) noexcept
{
    const double s = sanitise (*sample);

    const double y1 = filterStep (s, upInputs, upOutputs);
    const double y2 = filterStep (0.0, upInputs, upOutputs);

    const double t1 = shape (1.2 * y1);
    const double t2 = shape (1.2 * y2);

    filterStep (t1, downInputs, downOutputs);
    *sample = filterStep (t2, downInputs, downOutputs);
}

void SoftClip::reset() noexcept
{
    upOutputs.fill (0.0);
    upInputs.fill (0.0);
    downOutputs.fill (0.0);
    downInputs.fill (0.0);
}

double SoftClip::filterStep (double in, History& inputs, History& outputs) const noexcept
{
    const auto& c = coefficients;

    // Summed in exactly this order and rounded to float precision: the
    // established output depends on both. Written out, with the histories
    // moved by hand, so that nothing here becomes a loop or a library call.
    double acc = c[0] * in;
    acc += c[1] * inputs[0];
    acc += c[2] * inputs[1];
    acc += c[3] * inputs[2];
    acc += c[4] * inputs[3];
    acc += c[5] * inputs[4];
    acc += c[6] * inputs[5];
    acc += c[7] * outputs[0];
    acc += c[8] * outputs[1];
    acc += c[9] * outputs[2];
    acc += c[10] * outputs[3];
    acc += c[11] * outputs[4];
    acc += c[12] * outputs[5];

    const double y = static_cast<double> (static_cast<float> (acc));

    inputs[5] = inputs[4];
    inputs[4] = inputs[3];
    inputs[3] = inputs[2];
    inputs[2] = inputs[1];
    inputs[1] = inputs[0];
    inputs[0] = in;

    outputs[5] = outputs[4];
    outputs[4] = outputs[3];
    outputs[3] = outputs[2];
    outputs[2] = outputs[1];
    outputs[1] = outputs[0];
    outputs[0] = y;
    return y;
}



// The stereo run is built twice on x86-64 Linux with GCC, for AVX2 and for
// any x86-64, and the loader picks the variant the processor can run. They
// differ only in how a vector is rounded to float; neither brings fused
// multiply-adds, so both give render's results to the bit.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__linux__) && ! defined(__SANITIZE_ADDRESS__)
 #define ULKA_CLIP_VARIANTS 1
 #include <immintrin.h>
#else
 #define ULKA_CLIP_VARIANTS 0
#endif
#include <emmintrin.h>

// The vector helpers below are always inlined: no call passes a vector, so
// the warning that AVX changes how vectors are passed does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{
// Four filters side by side: the up filters of left and right, then their
// down filters. Each lane runs exactly the operations of filterStep, in its
// order, with the same rounding to float.
using Quad = double __attribute__ ((vector_size (32)));
using QuadFloat = float __attribute__ ((vector_size (16)));
using QuadBits = long long __attribute__ ((vector_size (32)));

// Both filters are recursions whose latency, not their arithmetic, sets the
// pace. The down filters run this many samples behind the up filters so
// that one step advances all four, and the shaper's work for a sample, off
// both recursions, is done long before the down filters need it.
constexpr int lag = 8;

struct QuadFilters
{
    Quad c[SoftClip::numCoefficients];

    // Named, not an array, so that a local copy lives in registers.
    struct History
    {
        Quad i0, i1, i2, i3, i4, i5;    // inputs, newest first
        Quad o0, o1, o2, o3, o4, o5;    // outputs, newest first
    } h;
};

template <typename Round>
inline __attribute__ ((always_inline)) Quad quadStep (const Quad* c, QuadFilters::History& h, const Quad& in, Round round) noexcept
{
    Quad acc = c[0] * in;
    acc += c[1] * h.i0;
    acc += c[2] * h.i1;
    acc += c[3] * h.i2;
    acc += c[4] * h.i3;
    acc += c[5] * h.i4;
    acc += c[6] * h.i5;
    acc += c[7] * h.o0;
    acc += c[8] * h.o1;
    acc += c[9] * h.o2;
    acc += c[10] * h.o3;
    acc += c[11] * h.o4;
    acc += c[12] * h.o5;

    const Quad y = round (acc);

    h = { in, h.i0, h.i1, h.i2, h.i3, h.i4, y, h.o0, h.o1, h.o2, h.o3, h.o4 };
    return y;
}

// Lanes 0 and 1 from a, 2 and 3 from b.
inline __attribute__ ((always_inline)) Quad lowHigh (const Quad& a, const Quad& b) noexcept
{
    return __builtin_shuffle (a, b, QuadBits { 0, 1, 6, 7 });
}

// sanitise on all four lanes.
inline __attribute__ ((always_inline)) Quad sanitiseQuad (const Quad& in) noexcept
{
    const Quad limit = { inputLimit, inputLimit, inputLimit, inputLimit };
    const Quad infinity = Quad {} + std::numeric_limits<double>::infinity();
    const QuadBits magnitude = reinterpret_cast<QuadBits> (in) & (QuadBits {} + 0x7fffffffffffffffLL);
    const QuadBits finite = reinterpret_cast<Quad> (magnitude) < infinity;
    Quad v = in < -limit ? -limit : in;
    v = limit < v ? limit : v;
    return reinterpret_cast<Quad> (reinterpret_cast<QuadBits> (v) & finite);
}

// SoftClip::shaperExp on all four lanes. A vector in place of four library
// calls, which cost more than the filters; its last bit may differ from
// std::exp's, which reaches the output only through the next filter's
// rounding to float.
inline __attribute__ ((always_inline)) Quad expQuad (const Quad& exponent) noexcept
{
    const Quad zero {};
    const Quad a = exponent < zero + 40.0 ? exponent : zero + 40.0;
    // a = k ln 2 + r, |r| <= ln 2 / 2, the nearest k taken by a shifter
    // that leaves it in the low bits.
    const Quad shifter = zero + 0x1.8p52;
    const Quad shifted = a * 1.4426950408889634 + shifter;
    const Quad k = shifted - shifter;
    const Quad r = (a - k * 6.93147180369123816490e-01) - k * 1.90821492927058770002e-10;

    // e^r = 1 + r + r^2 q, q by the series to r^13 / 13!, which leaves
    // under 1e-17. Summed in pairs of terms (Estrin's scheme), not by
    // Horner's rule: a short dependency chain lets the shaper's work hide
    // under the filters' recursions.
    const Quad r2 = r * r;
    const Quad r4 = r2 * r2;
    const Quad r8 = r4 * r4;
    const Quad q01 = 0.5 + r * (1.0 / 6.0);
    const Quad q23 = 1.0 / 24.0 + r * (1.0 / 120.0);
    const Quad q45 = 1.0 / 720.0 + r * (1.0 / 5040.0);
    const Quad q67 = 1.0 / 40320.0 + r * (1.0 / 362880.0);
    const Quad q89 = 1.0 / 3628800.0 + r * (1.0 / 39916800.0);
    const Quad q1011 = 1.0 / 479001600.0 + r * (1.0 / 6227020800.0);
    const Quad q = ((q01 + r2 * q23) + r4 * (q45 + r2 * q67)) + r8 * (q89 + r2 * q1011);
    const Quad er = 1.0 + (r + r2 * q);

    const QuadBits power = (reinterpret_cast<QuadBits> (shifted) - reinterpret_cast<QuadBits> (shifter) + 1023) << 52;
    return er * reinterpret_cast<Quad> (power);
}

// SoftClip::shape on all four lanes: tanh |x| = 1 - 2 / (e^(2|x|) + 1), one
// exp instead of the library tanh's guarded expm1 path. Within 4e-16 of
// std::tanh everywhere (the subtraction loses relative, not absolute,
// precision near 0, where the result is rounded to float by the next filter
// anyway); 0 stays 0 and large inputs reach exactly 1.
inline __attribute__ ((always_inline)) Quad shapeQuad (const Quad& x) noexcept
{
    const QuadBits signBit = QuadBits {} + static_cast<long long> (0x8000000000000000ULL);
    const QuadBits sign = reinterpret_cast<QuadBits> (x) & signBit;
    const Quad a = 2.0 * reinterpret_cast<Quad> (reinterpret_cast<QuadBits> (x) & ~signBit);
    const Quad e = expQuad (a);
    const Quad t = 1.0 - 2.0 / (e + 1.0);
    return reinterpret_cast<Quad> (reinterpret_cast<QuadBits> (t) | sign);
}

// Lanes 0 and 1 of every history from a, 2 and 3 from b.
inline __attribute__ ((always_inline)) QuadFilters::History lowHigh (const QuadFilters::History& a,
                                                                     const QuadFilters::History& b) noexcept
{
    return { lowHigh (a.i0, b.i0), lowHigh (a.i1, b.i1), lowHigh (a.i2, b.i2), lowHigh (a.i3, b.i3),
             lowHigh (a.i4, b.i4), lowHigh (a.i5, b.i5), lowHigh (a.o0, b.o0), lowHigh (a.o1, b.o1),
             lowHigh (a.o2, b.o2), lowHigh (a.o3, b.o3), lowHigh (a.o4, b.o4), lowHigh (a.o5, b.o5) };
}

// The run in stretches of at most lag samples: the first only through the
// up filters, then the down filters one stretch behind them, then the down
// filters alone. A filter whose lanes idle in a stretch keeps its state.
template <typename Round>
inline void renderQuadWith (Round round, QuadFilters& f, double* left, double* right, int numSamples) noexcept
{
    Quad c[SoftClip::numCoefficients];
    for (int k = 0; k < SoftClip::numCoefficients; ++k)
        c[k] = f.c[k];

    auto h = f.h;
    alignas (32) Quad shaped[2 * lag];  // shaped in the same layout, by sample index modulo 2 lag
    const Quad zero {};

    int upDone = 0, downDone = 0;
    while (downDone < numSamples)
    {
        const int upCount = std::min (lag, numSamples - upDone);
        const int downCount = std::min (lag, upDone - downDone);
        const bool up = upCount > 0, down = downCount > 0;
        const int count = up && down ? std::min (upCount, downCount) : std::max (upCount, downCount);
        const auto before = h;

        for (int i = 0; i < count; ++i)
        {
            const int u = upDone + i;
            const int d = downDone + i;
            const Quad s = up ? sanitiseQuad (Quad { left[u], right[u], 0.0, 0.0 }) : zero;
            const Quad t = down ? shaped[d % (2 * lag)] : zero;

            const Quad first = quadStep (c, h, lowHigh (s, __builtin_shuffle (t, t, QuadBits { 0, 1, 0, 1 })), round);
            const Quad second = quadStep (c, h, lowHigh (zero, t), round);

            if (up)
                shaped[u % (2 * lag)] = shapeQuad (1.2 * __builtin_shuffle (first, second, QuadBits { 0, 1, 4, 5 }));
            if (down)
            {
                left[d] = second[2];
                right[d] = second[3];
            }
        }

        if (! down)
            h = lowHigh (h, before);
        else if (! up)
            h = lowHigh (before, h);

        upDone += up ? count : 0;
        downDone += down ? count : 0;
    }

    f.h = h;
}

// The variants differ in how a vector is rounded to float.
#if ULKA_CLIP_VARIANTS
__attribute__ ((target ("avx2"), flatten))
void renderQuad (QuadFilters& f, double* left, double* right, int numSamples) noexcept
{
    const auto round = [] (const Quad& acc) __attribute__ ((target ("avx2"))) {
        return reinterpret_cast<Quad> (_mm256_cvtps_pd (_mm256_cvtpd_ps (reinterpret_cast<__m256d> (acc))));
    };
    renderQuadWith (round, f, left, right, numSamples);
}

#endif

// Without AVX a vector of four is two registers that the compiler's
// shuffles move through memory: there each filter pair runs on its own
// registers, a sample at a time, as before the four-lane run existed.
using Pair = double __attribute__ ((vector_size (16)));

struct PairFilter
{
    Pair c[SoftClip::numCoefficients];
    Pair inputs[6];
    Pair outputs[6];

    Pair step (Pair in) noexcept
    {
        Pair acc = c[0] * in;
        for (int k = 0; k < 6; ++k)
            acc += c[1 + k] * inputs[k];
        for (int k = 0; k < 6; ++k)
            acc += c[7 + k] * outputs[k];

        const Pair y = _mm_cvtps_pd (_mm_cvtpd_ps (acc));

        for (int k = 5; k > 0; --k)
        {
            inputs[k] = inputs[k - 1];
            outputs[k] = outputs[k - 1];
        }
        inputs[0] = in;
        outputs[0] = y;
        return y;
    }
};

#if ULKA_CLIP_VARIANTS
__attribute__ ((target ("default")))
#endif
void renderQuad (QuadFilters& f, double* left, double* right, int numSamples) noexcept
{
    PairFilter up, down;
    for (int k = 0; k < SoftClip::numCoefficients; ++k)
    {
        up.c[k] = Pair { f.c[k][0], f.c[k][1] };
        down.c[k] = up.c[k];
    }

    Quad* const histories[] = { &f.h.i0, &f.h.i1, &f.h.i2, &f.h.i3, &f.h.i4, &f.h.i5,
                                &f.h.o0, &f.h.o1, &f.h.o2, &f.h.o3, &f.h.o4, &f.h.o5 };
    for (int k = 0; k < 6; ++k)
    {
        const Quad in = *histories[k], out = *histories[6 + k];
        up.inputs[k] = Pair { in[0], in[1] };
        down.inputs[k] = Pair { in[2], in[3] };
        up.outputs[k] = Pair { out[0], out[1] };
        down.outputs[k] = Pair { out[2], out[3] };
    }

    for (int j = 0; j < numSamples; ++j)
    {
        const Quad s = sanitiseQuad (Quad { left[j], right[j], 0.0, 0.0 });
        const Pair y1 = up.step (Pair { s[0], s[1] });
        const Pair y2 = up.step (Pair {});
        alignas (32) double shaped[4];
        const Quad t = shapeQuad (1.2 * Quad { y1[0], y1[1], y2[0], y2[1] });
        std::memcpy (shaped, &t, sizeof (t));
        down.step (Pair { shaped[0], shaped[1] });
        const Pair out = down.step (Pair { shaped[2], shaped[3] });
        left[j] = out[0];
        right[j] = out[1];
    }

    for (int k = 0; k < 6; ++k)
    {
        *histories[k] = Quad { up.inputs[k][0], up.inputs[k][1], down.inputs[k][0], down.inputs[k][1] };
        *histories[6 + k] = Quad { up.outputs[k][0], up.outputs[k][1], down.outputs[k][0], down.outputs[k][1] };
    }
}
}

// The per-sample path shapes with the vector code too, so that every path
// gives the same bits.
double SoftClip::shaperExp (double a) noexcept
{
    return expQuad (Quad {} + a)[0];
}

double SoftClip::shape (double x) noexcept
{
    return shapeQuad (Quad {} + x)[0];
}

void SoftClip::renderStereo (SoftClip& left, SoftClip& right, double* leftSamples, double* rightSamples,
                             int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    QuadFilters f;
    for (std::size_t k = 0; k < numCoefficients; ++k)
        f.c[k] = Quad { left.coefficients[k], right.coefficients[k], left.coefficients[k], right.coefficients[k] };

    Quad* const histories[] = { &f.h.i0, &f.h.i1, &f.h.i2, &f.h.i3, &f.h.i4, &f.h.i5,
                                &f.h.o0, &f.h.o1, &f.h.o2, &f.h.o3, &f.h.o4, &f.h.o5 };
    for (std::size_t k = 0; k < 6; ++k)
    {
        *histories[k] = Quad { left.upInputs[k], right.upInputs[k], left.downInputs[k], right.downInputs[k] };
        *histories[6 + k] = Quad { left.upOutputs[k], right.upOutputs[k], left.downOutputs[k], right.downOutputs[k] };
    }

    renderQuad (f, leftSamples, rightSamples, numSamples);

    for (std::size_t k = 0; k < 6; ++k)
    {
        const Quad in = *histories[k], out = *histories[6 + k];
        left.upInputs[k] = in[0];
        right.upInputs[k] = in[1];
        left.downInputs[k] = in[2];
        right.downInputs[k] = in[3];
        left.upOutputs[k] = out[0];
        right.upOutputs[k] = out[1];
        left.downOutputs[k] = out[2];
        right.downOutputs[k] = out[3];
    }
}
