#pragma once

#include "engine/dsp/Simd.h"
#include "engine/voice/render/RenderMaths.h"

#include <cmath>
#include <cstdint>

// Branch-free forms of the oscillator pieces for the kernels of VCO3 and the
// VCO pair, which run on vectors. Both sides of a choice are worked out and
// one is picked; a side not picked may divide by zero, which traps nothing
// here, and the compiler may only do that where traps are not assumed. The
// values are the same either way, and the same as the branching forms'.
// The kernels that call these are built under the same option.
#pragma GCC push_options
#pragma GCC optimize ("no-trapping-math")

namespace kestrow::voicerender
{
inline int selectTableIndex (double position, int lastIndex) noexcept
{
    // Held in the table as doubles, as a max and a min, before the one
    // conversion: a choice made after it would mix double and int lanes.
    // Past the first line p is no NaN, so p < last picks as p >= last does.
    const double last = static_cast<double> (lastIndex);
    double p = position > 0.0 ? position : 0.0;
    p = p < last ? p : last;
    return static_cast<int> (p);
}

inline double selectPolyBlep (double p, double d) noexcept
{
    const bool rising = d > p;
    const double t = (rising ? p : p - 1.0) / d;
    const double start = 2.0 * t - t * t - 1.0;
    const double end = t * t + 2.0 * t + 1.0;
    return rising ? start : (p > 1.0 - d ? end : 0.0);
}

inline double selectWrapUp (double phase) noexcept
{
    return phase < 0.0 ? phase + 1.0 : phase;
}

inline double selectClamp01 (double x) noexcept
{
    const double above = x > 0.0 ? x : 0.0;
    return above < 1.0 ? above : 1.0;
}

// Whether a saw at phase p with step d is near its reset, where the
// correction is not zero. Elsewhere selectPolyBlep gives exactly 0.0.
inline bool nearReset (double p, double d) noexcept
{
    return (d > p) | (p > 1.0 - d);
}

// The samples flagged in near (by a negative value), one bit each. Taken one
// at a time from the bits, the few samples near a reset stay off vectors: a
// masked vector loop over the chunk would divide for every sample again.
static_assert (chunkLength <= 64, "a chunk's flags fit one 64-bit mask");

inline std::uint64_t nearMask (const double* near, int n) noexcept
{
    // The sign bits two at a time: a pass over the flags without a branch,
    // since which samples are flagged follows the oscillators' cycles.
    std::uint64_t mask = 0;
    int j = 0;
    for (; j + 2 <= n; j += 2)
        mask |= static_cast<std::uint64_t> (simd::signBits (simd::load<simd::F64x2> (near + j))) << j;
    for (; j < n; ++j)
        mask |= static_cast<std::uint64_t> (std::signbit (near[j]) ? 1 : 0) << j;
    return mask;
}

// The lowest flagged sample of a non-zero mask.
inline int lowestNear (std::uint64_t mask) noexcept
{
    return __builtin_ctzll (mask);
}

// An oscillator's level by frequency: 1 minus the fade curve. The table is
// read in a loop of its own: a read at a position worked out in the same
// loop keeps that loop off vectors.
inline void frequencyGains (const float* fade, const int* index, double* gain, int n) noexcept
{
    for (int j = 0; j < n; ++j)
        gain[j] = static_cast<double> (1.0f - fade[index[j]]);
}
} // namespace kestrow::voicerender

#pragma GCC pop_options
