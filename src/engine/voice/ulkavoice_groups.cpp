#include "engine/voice/ulkavoice.h"

#include "engine/voice/render/FilterLanes.h"
#include "engine/voice/render/RunScratch.h"

#include <algorithm>
#include <array>

// The group scheduler: the modules of a group rendered side by side. Each
// module's first run goes up to its folded filter steps (renderRun with
// deferRunBack); the recursions of the runs that took the whole block run
// four at a time in the lanes of one vector (FilterLanes); then each module
// finishes in module order (renderRunBack, then any further runs).

using kestrow::voicerender::laneCount;
using kestrow::voicerender::runFilterRecursions;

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
                starts1[lane] = m.lastRendered.svfState1;
                starts2[lane] = m.lastRendered.svfState2;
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
