#include "engine/voice/ulkavoice.h"

#include "engine/dsp/FastMath.h"
#include "engine/dsp/Simd.h"
#include "engine/framework/SimpleParam.h"
#include "engine/voice/FilterStep.h"
#include "engine/voice/render/FilterSteps.h"
#include "engine/voice/render/RenderMaths.h"
#include "engine/voice/render/RunScratch.h"

#include <algorithm>
#include <array>

// The voice filter's first part of a run: the cutoff and coefficients per
// sample (filterCoefficients, one kernel over the key tracking and the
// tangent's form, an AVX2 and a plain variant), then the step folded per
// sample (render/FilterSteps.h) or, while the control stands still, one
// folded step kept for the whole run (finishRunFront). The recursion runs
// later, alone or in lanes (render/FilterLanes.h).

namespace
{
namespace simd = kestrow::simd;
using kestrow::filter::foldStep;
using kestrow::voicerender::clamp01;
using kestrow::voicerender::FilterWeights;
using kestrow::voicerender::foldFilterSteps;
using kestrow::voicerender::pi;
using kestrow::voicerender::quarterPi;
using kestrow::voicerender::sameThroughout;
using kestrow::voicerender::wide;

// What the filter's coefficients take from the module for a run.
struct FilterSettings
{
    double minimum, range, k, trackFactor, cutoffLimit, rate, base, depth, res;
};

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

void ulkavoice::filterCoefficients (const double* control, double* gOut, double* eOut, double* dOut, int length) noexcept
{
    const bool tracking = keyscaleCurveOn.load (std::memory_order_relaxed);

    FilterSettings s {};
    s.minimum = wide (filterSettings.cutoffMinHz);
    s.range = wide (filterSettings.cutoffRangeHz);
    s.k = tracking ? clamp01 (engineParams.filterKeyscaleParam->getValue()) : 0.0;
    s.trackFactor = wide (filterSettings.keyscaleFactor);
    // Below a sample rate of about 22 kHz the top of the range would pass
    // the oversampled filter's Nyquist frequency, where tan turns over and
    // the filter blows up; it stops just short of it instead.
    s.cutoffLimit = std::min (wide (filterSettings.cutoffMaxHz), 0.499 * rateState.twiceRate);
    s.rate = rateState.twiceRate;
    s.base = wide (filterSettings.qBase);
    s.depth = wide (filterSettings.qRange);
    s.res = wide (filterSettings.resonance);

    // At the usual rates the prewarped cutoff never passes pi/4, where the
    // tangent is one polynomial; the same argument at the limit tells.
    const bool quarter = pi * s.cutoffLimit / s.rate <= quarterPi;
    const double last = lastRendered.filterCutoffHz;

    if (quarter)
        lastRendered.filterCutoffHz = tracking ? runFilterCoefficients<true> (s, TanQuarterTurn {}, control, gOut, eOut, dOut, length, last)
                                               : runFilterCoefficients<false> (s, TanQuarterTurn {}, control, gOut, eOut, dOut, length, last);
    else
        lastRendered.filterCutoffHz = tracking ? runFilterCoefficients<true> (s, TanHalfTurn {}, control, gOut, eOut, dOut, length, last)
                                               : runFilterCoefficients<false> (s, TanHalfTurn {}, control, gOut, eOut, dOut, length, last);
}

ulkavoice::RunScratch* ulkavoice::makeRunScratch()
{
    return new RunScratch();
}

void ulkavoice::RunScratchDeleter::operator() (RunScratch* scratch) const noexcept
{
    delete scratch;
}

void ulkavoice::finishRunFront (const double* filterControl, const double* filterInput, const double* envelope,
                                int length, bool ends) noexcept
{
    // State-variable filter with trapezoidal integrators at twice the rate.
    // Each sample's two integrator steps are linear in the state, so they
    // are first folded into one step per sample (in a loop over the run, on
    // vectors); the filter's own recursion is then only two multiply-adds
    // deep per sample instead of some sixteen operations.
    const bool bandOnly = filterSettings.bandPass;
    FilterWeights weights {};
    weights.band = bandOnly ? 1.0 : 0.0;
    weights.high = bandOnly ? 0.0 : wide (filterSettings.highPassWeight);
    weights.low = bandOnly ? 0.0 : wide (filterSettings.lowPassWeight);

    RunScratch& run = *runScratch;
    const auto last = static_cast<std::size_t> (length - 1);
    run.length = length;
    run.ends = ends;
    run.lastInput = filterInput[last];
    run.previousInput = length > 1 ? filterInput[last - 1] : lastRendered.svfPreviousInput;
    run.still = sameThroughout (filterControl, length);

    if (run.still)
    {
        // One control value: its coefficients and folded step serve every
        // sample.
        double g = 0.0, e = 0.0, d = 0.0;
        filterCoefficients (filterControl, &g, &e, &d, 1);
        run.weights = weights;
        run.stillStep = foldStep (weights.band, weights.high, weights.low, g, e, d);
        run.inputBefore = lastRendered.svfPreviousInput;
        std::copy_n (filterInput, length, run.input.data());
        run.lastG = g;
        run.lastE = e;
        run.lastD = d;
    }
    else
    {
        std::array<double, maxRunLength> filterG, filterE, filterD;
        filterCoefficients (filterControl, filterG.data(), filterE.data(), filterD.data(), length);
        foldFilterSteps (weights, filterG.data(), filterE.data(), filterD.data(), filterInput, lastRendered.svfPreviousInput, run.steps, length);
        run.lastG = filterG[last];
        run.lastE = filterE[last];
        run.lastD = filterD[last];
    }

    std::copy_n (envelope, length, run.envelope.data());
}
