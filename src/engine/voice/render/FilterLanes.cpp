#include "engine/voice/render/FilterLanes.h"

#include "engine/dsp/Simd.h"
#include "engine/voice/FilterStep.h"
#include "engine/voice/render/FilterSteps.h"
#include "engine/voice/render/RunScratch.h"

#include <algorithm>
#include <array>

// Map: spellOutSteps (a still run's one step written out per sample), the
// scalar recursion, then the lanes: runFilterLanes (per-sample steps) and
// runStillLanes (one step per lane, input terms on the fly), each an AVX2 and
// a plain variant from one body, both over recursionStep. Guarded by
// UlkaVoiceGroups (groups against modules alone), UlkaVoiceRuns and
// SimdVariants.

namespace kestrow::voicerender
{
namespace
{
using filter::FoldedStep;
using simd::F64x4;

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
} // namespace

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
} // namespace kestrow::voicerender
