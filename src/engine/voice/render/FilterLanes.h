#pragma once

#include "engine/voice/ulkavoice.h"

// The voice filter's recursion over a run whose folded steps finishRunFront
// left in the module's RunScratch: one module's (runFilterRecursion, in
// doubles), or up to four modules' side by side (runFilterRecursions, one
// module per lane of a simd::F64x4). The recursion is a chain of dependent
// multiply-adds, so one module's run waits on its latency; the modules'
// chains are independent and fill the lanes of one vector instead. Each lane
// does the scalar step's operations in the scalar step's order, so the bits
// are the same.
namespace kestrow::voicerender
{
// The most runs one vector takes side by side.
constexpr int laneCount = 4;

// One module's recursion over its run, from the states s1 and s2.
void runFilterRecursion (ulkavoice::RunScratch& run, double s1, double s2) noexcept;

// Up to four runs of one length side by side; their states start from
// starts1 and starts2. A lane without a run writes into sink.
void runFilterRecursions (ulkavoice::RunScratch* const* runs, const double* starts1, const double* starts2, int used,
                          double* sink) noexcept;
} // namespace kestrow::voicerender
