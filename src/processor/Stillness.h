#pragma once

#include <array>

// Whether a stereo signal has stayed within a tolerance of one value, and
// for how many samples: what lets the effects and the output stage rest
// (their held output standing in for their work) once nothing can come out
// of them any more. Audio thread only.
struct Stillness
{
    // The tolerance of the effects' and the output stage's rest.
    static constexpr double restTolerance = 1.0e-9;

    std::array<double, 2> reference {};
    int samples = 0;    // samples within the tolerance of reference

    void observe (double a, double b, double tolerance) noexcept;
    // observe with restTolerance for each sample of a run.
    void observeRun (const double* a, const double* b, int numSamples) noexcept;
    void restart() noexcept { samples = 0; }
};
