#include "engine/dsp/FastMath.h"
#include "engine/dsp/WavetableHandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace kestrow::fastmath;

// The filter's tangent replaces std::tan: its bound is 1e-12 relative over
// the whole prewarped range, up to just short of the pole, where the filter's
// cutoff is limited anyway (0.499 of the oversampled Nyquist frequency).
TEST (FastMath, TangentFollowsTheLibraryUpToThePole)
{
    constexpr double pi = 3.141592653589793;
    double worst = 0.0;

    for (int i = 1; i <= 200000; ++i)
    {
        const double x = pi * 0.4999 * i / 200000.0;
        worst = std::max (worst, std::abs (tanHalfTurn (x) / std::tan (x) - 1.0));
    }

    EXPECT_LT (worst, 1e-12);
    EXPECT_EQ (tanHalfTurn (0.0), 0.0);
    EXPECT_NEAR (tanHalfTurn (pi / 4.0), 1.0, 1e-14);
}

// The oscillator's sine wave is the bank's cosine table; computed instead of
// read, it must round to the same float at every index but the rare one whose
// exact value lies at a rounding boundary, and never be more than one float
// step away (at the zero crossings, where the table holds the library's
// rounding error of about 1e-16 instead of 0, no more than 1e-15).
TEST (FastMath, TableCosineMatchesTheBanksTable)
{
    WavetableHandler bank;
    bank.initialiseWaveforms();
    const float* table = bank.getTable (0);
    int differing = 0;

    for (int i = 0; i < WavetableHandler::TableLength; ++i)
    {
        const auto computed = static_cast<float> (cosOfTableIndex (i));

        if (computed != table[i])
        {
            ++differing;
            const float floatStep = std::nextafter (std::abs (table[i]), 2.0f) - std::abs (table[i]);
            EXPECT_LE (std::abs (computed - table[i]), std::max (floatStep, 1e-15f)) << "index " << i;
        }
    }

    EXPECT_LE (differing, 16);
}
