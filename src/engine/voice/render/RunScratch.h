#pragma once

#include "engine/voice/FilterStep.h"
#include "engine/voice/render/FilterSteps.h"
#include "engine/voice/ulkavoice.h"

#include <array>

// What a run leaves between its first part (renderRun up to the folded
// filter steps, finishRunFront) and the rest (the filter recursion, alone or
// in lanes, then renderRunBack). Each module owns one, so that a group of
// modules can hold their runs' first parts at once.
struct ulkavoice::RunScratch
{
    kestrow::voicerender::FilterSteps steps;
    std::array<double, maxRunLength> envelope {}; // ENV1, the amplifier's level
    std::array<double, maxRunLength> filtered {}; // the filter's mixed output
    int length = 0;
    bool ends = false;

    // The last sample's input, the one before it and its coefficients, for
    // the unfolded step that leaves the filter's outputs to inspect.
    double lastInput = 0.0, previousInput = 0.0, lastG = 0.0, lastE = 0.0, lastD = 0.0;

    // The filter's states before the last sample and after the run.
    double lastS1 = 0.0, lastS2 = 0.0, endS1 = 0.0, endS2 = 0.0;

    // While the filter's control stands still over the run (no modulation,
    // or a sustained envelope), every sample folds to the same step: it is
    // kept once with the run's inputs, and the input terms are worked out
    // where the recursion reads them, instead of nine arrays being filled
    // to be read back once.
    bool still = false;
    kestrow::voicerender::FilterWeights weights {};
    kestrow::filter::FoldedStep stillStep {};
    std::array<double, maxRunLength> input {};
    double inputBefore = 0.0;
};
