#include "engine/dsp/SoftClip.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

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

double SoftClip::shape (double x) noexcept
{
    // tanh |x| = 1 - 2 / (e^(2|x|) + 1): one exp instead of the library
    // tanh's guarded expm1 path. Within 4e-16 of std::tanh everywhere (the
    // subtraction loses relative, not absolute, precision near 0, where the
    // result is rounded to float by the next filter anyway); 0 stays 0 and
    // large inputs reach 1 without overflow.
    const double t = 1.0 - 2.0 / (std::exp (2.0 * std::abs (x)) + 1.0);
    return std::copysign (t, x);
}

#if defined(__SSE2__)
namespace
{
// The two channels' filter states side by side, left in the low lane: each
// lane runs exactly the operations of filterStep, in its order, with the
// same rounding to float.
struct StereoFilter
{
    __m128d c[SoftClip::numCoefficients];
    __m128d inputs[6];
    __m128d outputs[6];

    __m128d step (__m128d in) noexcept
    {
        __m128d acc = _mm_mul_pd (c[0], in);
        for (int k = 0; k < 6; ++k)
            acc = _mm_add_pd (acc, _mm_mul_pd (c[1 + k], inputs[k]));
        for (int k = 0; k < 6; ++k)
            acc = _mm_add_pd (acc, _mm_mul_pd (c[7 + k], outputs[k]));

        const __m128d y = _mm_cvtps_pd (_mm_cvtpd_ps (acc));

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

using History = std::array<double, 6>;

void loadPair (__m128d* pairs, const History& left, const History& right) noexcept
{
    for (std::size_t k = 0; k < left.size(); ++k)
        pairs[k] = _mm_set_pd (right[k], left[k]);
}

void storePair (const __m128d* pairs, History& left, History& right) noexcept
{
    for (std::size_t k = 0; k < left.size(); ++k)
    {
        _mm_storel_pd (&left[k], pairs[k]);
        _mm_storeh_pd (&right[k], pairs[k]);
    }
}

__m128d shapePair (__m128d x) noexcept
{
    alignas (16) double lanes[2];
    _mm_store_pd (lanes, _mm_mul_pd (_mm_set1_pd (1.2), x));
    return _mm_set_pd (SoftClip::shape (lanes[1]), SoftClip::shape (lanes[0]));
}
}
#endif

void SoftClip::renderStereo (SoftClip& left, SoftClip& right, double* leftSamples, double* rightSamples,
                             int numSamples) noexcept
{
#if defined(__SSE2__)
    StereoFilter up, down;
    for (int k = 0; k < numCoefficients; ++k)
    {
        const auto i = static_cast<std::size_t> (k);
        up.c[k] = down.c[k] = _mm_set_pd (right.coefficients[i], left.coefficients[i]);
    }

    loadPair (up.inputs, left.upInputs, right.upInputs);
    loadPair (up.outputs, left.upOutputs, right.upOutputs);
    loadPair (down.inputs, left.downInputs, right.downInputs);
    loadPair (down.outputs, left.downOutputs, right.downOutputs);

    for (int j = 0; j < numSamples; ++j)
    {
        const __m128d in = _mm_set_pd (sanitise (rightSamples[j]), sanitise (leftSamples[j]));
        const __m128d y1 = up.step (in);
        const __m128d y2 = up.step (_mm_setzero_pd());

        const __m128d t1 = shapePair (y1);
        const __m128d t2 = shapePair (y2);

        down.step (t1);
        const __m128d out = down.step (t2);
        _mm_storel_pd (&leftSamples[j], out);
        _mm_storeh_pd (&rightSamples[j], out);
    }

    storePair (up.inputs, left.upInputs, right.upInputs);
    storePair (up.outputs, left.upOutputs, right.upOutputs);
    storePair (down.inputs, left.downInputs, right.downInputs);
    storePair (down.outputs, left.downOutputs, right.downOutputs);
#else
    for (int j = 0; j < numSamples; ++j)
    {
        left.render (&leftSamples[j]);
        right.render (&rightSamples[j]);
    }
#endif
}
