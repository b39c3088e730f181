#pragma once

#include <cstdint>

// Polynomial and rational replacements for the library's cos and tan where the audio
// thread calls them per sample. Double precision throughout: the results are
// within a few units of 1e-13 (relative) of the library's, far below
// anything the single-precision tables and outputs downstream can show, but
// several times cheaper than the library calls, which guard against every
// argument the engine never passes.
namespace kestrow::fastmath
{
// sin and cos of x for |x| <= pi/4 (Taylor series to x^15 and x^14).
inline double sinQuarter (double x) noexcept
{
    const double x2 = x * x;
    return x * (1.0 + x2 * (-1.0 / 6.0 + x2 * (1.0 / 120.0 + x2 * (-1.0 / 5040.0 + x2 * (1.0 / 362880.0
               + x2 * (-1.0 / 39916800.0 + x2 * (1.0 / 6227020800.0 + x2 * (-1.0 / 1307674368000.0))))))));
}

inline double cosQuarter (double x) noexcept
{
    const double x2 = x * x;
    return 1.0 + x2 * (-0.5 + x2 * (1.0 / 24.0 + x2 * (-1.0 / 720.0 + x2 * (1.0 / 40320.0
               + x2 * (-1.0 / 3628800.0 + x2 * (1.0 / 479001600.0 + x2 * (-1.0 / 87178291200.0)))))));
}

// tan x for |x| <= pi/4: x + x^3 P(x^2) / Q(x^2), a rational approximation
// good to about 1e-16 relative.
inline double tanQuarter (double x) noexcept
{
    const double z = x * x;
    const double p = (-1.30936939181383777646e4 * z + 1.15351664838587416140e6) * z - 1.79565251976484877988e7;
    const double q = (((z + 1.36812963470692954678e4) * z - 1.32089234440210967447e6) * z
                      + 2.50083801823357915839e7) * z - 5.38695755929454629881e7;
    return x + x * (z * p / q);
}

// tan x for 0 <= x < pi/2, the range of a filter's prewarped cutoff. Above
// pi/4 it is the reciprocal of the tangent of the complement, which keeps
// the relative error small up to the pole.
inline double tanHalfTurn (double x) noexcept
{
    constexpr double quarterPi = 0.78539816339744830962;
    constexpr double halfPi = 1.57079632679489661923;

    if (x <= quarterPi)
        return tanQuarter (x);

    return 1.0 / tanQuarter (halfPi - x);
}

// cos (2 pi i / 65536) for a table index 0..65535: what a 65536-entry cosine
// table holds before rounding to float, without reading the table.
inline double cosOfTableIndex (int index) noexcept
{
    constexpr double step = 6.283185307179586 / 65536.0;
    const int quadrant = (index >> 14) & 3;
    const int r = index & 16383;

    // Within the quadrant, the nearer end of the range keeps |x| <= pi/4.
    const bool upper = r > 8192;
    const double x = static_cast<double> (upper ? 16384 - r : r) * step;
    // Quadrants 0 and 2 want the cosine of the angle r * step, 1 and 3 its
    // sine; from the upper half of the range each is the other function of
    // the complement. Quadrants 1 and 2 are negative.
    const bool sine = ((quadrant & 1) != 0) != upper;
    const double v = sine ? sinQuarter (x) : cosQuarter (x);
    return quadrant == 1 || quadrant == 2 ? -v : v;
}
} // namespace kestrow::fastmath
