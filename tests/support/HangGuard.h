#pragma once

#include <algorithm>

// Timed assertions in the tests guard against hangs and runaway work, never
// speed (speed is measured in bench/). The machines that run the tests are
// shared and often loaded, so a bound is at least ten times what the guarded
// call takes on a quiet machine in the build that runs it, and never less
// than a loaded scheduler may keep a thread waiting.
namespace ulka::test
{
// How many times slower than the Release build this build runs our code.
#if defined(__SANITIZE_THREAD__)
inline constexpr double buildSlowdown = 20.0;
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr double buildSlowdown = 5.0;
#else
inline constexpr double buildSlowdown = 1.0;
#endif

// A thread of a busy machine may wait this long for a core.
inline constexpr double schedulingAllowanceMs = 500.0;

// The bound for a call that takes quietReleaseMs on a quiet machine in the
// Release build.
inline double hangLimitMs (double quietReleaseMs)
{
    return std::max (10.0 * quietReleaseMs, schedulingAllowanceMs) * buildSlowdown;
}
}
