#pragma once

#include <cmath>

// Small pieces of the voice module's oscillators, kept apart from the module
// so that they can be checked on their own. All inline: they run several
// times per sample in every module.
namespace kestrow::oscillator
{
// The polyBLEP residual of a saw at phase p (0..1) with phase increment d:
// the correction that smooths the saw's jump over the samples next to it.
// A saw at p is then 2p - 1 - polyBlep (p, d). A zero or negative increment
// gives no correction (and no division).
inline double polyBlep (double p, double d) noexcept
{
    if (d > p)
    {
        const double t = p / d;
        return 2.0 * t - t * t - 1.0;
    }

    if (p > 1.0 - d)
    {
        const double t = (p - 1.0) / d;
        return t * t + 2.0 * t + 1.0;
    }

    return 0.0;
}

// Brings a phase above 1 down into (0, 1] exactly as subtracting 1 while it
// is above 1 would, and returns how many times 1 was subtracted, in constant
// time: a hard-synced VCO2 far above VCO1 would otherwise subtract thousands
// of times per sample. Subtracting a whole number below 2^53 from a double
// is exact, so the result equals the repeated subtraction's; above that the
// loop would never end, and the result is still within 0..1. A phase of 1 or
// less is left alone (0 subtractions). The phase must be finite.
inline double wrapDownToUnit (double& phase) noexcept
{
    if (! (phase > 1.0))
        return 0.0;

    const double wraps = std::ceil (phase) - 1.0;
    phase -= wraps;
    return wraps;
}

// The index of a position in a table with lastIndex + 1 entries, truncated as
// the tables are read, and kept inside the table: a position below 0 (or
// not a number) reads the first entry, one past the end the last.
inline int tableIndex (double position, int lastIndex) noexcept
{
    if (! (position > 0.0))
        return 0;

    if (position >= static_cast<double> (lastIndex))
        return lastIndex;

    return static_cast<int> (position);
}
} // namespace kestrow::oscillator
