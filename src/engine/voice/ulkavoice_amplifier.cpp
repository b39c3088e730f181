#include "engine/voice/ulkavoice.h"

#include "engine/voice/FilterStep.h"
#include "engine/voice/render/FilterLanes.h"
#include "engine/voice/render/RenderMaths.h"
#include "engine/voice/render/RunScratch.h"

#include <array>

// The rest of a run after the filter's folded steps: the filter recursion
// (unless a group ran it in lanes), the amplifier, the filter's outputs on
// the last sample by FilterStep.h's tick, the two pan lines with their
// micro-delays, and the end of the note.

namespace
{
namespace filter = kestrow::filter;
using kestrow::voicerender::runFilterRecursion;
using kestrow::voicerender::wide;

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
        runFilterRecursion (run, lastRendered.svfState1, lastRendered.svfState2);

    std::array<double, maxRunLength> amplified;
    lastRendered.amplitudeSmoothed = amplify (run, lastRendered.amplitudeSmoothed, wide (outputSettings.amplitudeLevel) + wide (outputSettings.amplitudePressure), amplified.data());

    const FilterOutputs outputs = lastFilterOutputs (run);
    lastRendered.svfHighPass = outputs.highPass;
    lastRendered.svfBandPass = outputs.bandPass;
    lastRendered.svfLowPass = outputs.lowPass;
    lastRendered.svfPreviousInput = run.lastInput;
    lastRendered.svfState1 = run.endS1;
    lastRendered.svfState2 = run.endS2;

    // Pan gains and micro-delays. A muted module keeps running so that it
    // ends like any other.
    const bool audible = ! noteState.muted || soloed;
    PanScratch scratch;
    panLine (amplified.data(), run.length, outputSettings.panGainLeft, panLines.panDelayLeft, audible, left, scratch);
    panLine (amplified.data(), run.length, outputSettings.panGainRight, panLines.panDelayRight, audible, right, scratch);

    // The glides land on their targets and the module rests.
    if (run.ends)
    {
        settleGlides();
        noteState.pitchNote = -1;
        finished = true;
        panLines.panDelayLeft.jumpOnChange = true;
        panLines.panDelayRight.jumpOnChange = true;
    }
}
