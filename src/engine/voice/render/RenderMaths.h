#pragma once

#include "engine/dsp/Simd.h"
#include "engine/dsp/WavetableHandler.h"

#include <algorithm>
#include <cmath>

// The small pieces every stage of the voice render shares: the table and
// ring sizes, the step from single to double precision, and a downward
// phase. Inline: they run per sample in every module.
namespace kestrow::voicerender
{
constexpr int lastTableIndex = WavetableHandler::lastIndex;
constexpr float tablePositions = static_cast<float> (WavetableHandler::TableLength);
constexpr int noiseRingSize = 48000; // the processor's two noise rings
constexpr double pi = 3.141592653589793;
constexpr double quarterPi = 0.78539816339744830962;

// The oscillator stages take a run this many samples at a time, which keeps
// their working arrays small on the stack.
constexpr int chunkLength = 64;

// Single-precision members enter the double-precision sums explicitly.
constexpr double wide (float x) noexcept
{
    return x;
}

inline double clamp01 (double x) noexcept
{
    return std::min (1.0, std::max (0.0, x));
}

// A phase that runs downwards (VCO3's, a free VCO2's): whole cycles come
// back on at once.
ULKA_ALWAYS_INLINE double stepDown (double phase, double step) noexcept
{
    double next = phase - step;
    if (next < 0.0)
        next -= std::floor (next);
    return next;
}
} // namespace kestrow::voicerender
