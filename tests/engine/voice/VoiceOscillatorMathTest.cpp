#include "engine/voice/VoiceOscillatorMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace kestrow::oscillator;

namespace
{
// The reduction the oscillators are defined by: subtract 1 while above 1.
double subtractWhileAboveOne (double phase, double& count)
{
    count = 0.0;
    while (phase > 1.0)
    {
        phase -= 1.0;
        count += 1.0;
    }
    return phase;
}
} // namespace

TEST (VoiceOscillatorMath, WrapDownToUnitEqualsRepeatedSubtraction)
{
    std::mt19937 generator (99);
    std::uniform_real_distribution<double> spread (0.0, 1500.0);

    // Whole numbers, the edges of one cycle, and the ratios of a synced VCO2
    // far above VCO1.
    std::vector<double> phases { -0.25, 0.0, 0.5, 1.0, std::nextafter (1.0, 2.0), 1.5, 2.0, 3.0,
                                 1437.0, 1437.73, 65535.999999 };
    for (int i = 0; i < 2000; ++i)
        phases.push_back (spread (generator));

    for (const double start : phases)
    {
        double expectedCount = 0.0;
        const double expected = subtractWhileAboveOne (start, expectedCount);

        double phase = start;
        const double count = wrapDownToUnit (phase);

        ASSERT_EQ (phase, expected) << "from " << start;
        ASSERT_EQ (count, expectedCount) << "from " << start;
    }
}

// Beyond 2^53 subtracting 1 changes nothing and the loop would never end.
TEST (VoiceOscillatorMath, WrapDownToUnitEndsInsideOneCycleWhereTheLoopWouldNot)
{
    for (const double start : { 9007199254740993.0, 1.0e300 })
    {
        double phase = start;
        EXPECT_GT (wrapDownToUnit (phase), 0.0);
        EXPECT_GE (phase, 0.0);
        EXPECT_LE (phase, 1.0);
    }
}

TEST (VoiceOscillatorMath, PolyBlepSmoothsOnlyTheSamplesNextToTheJump)
{
    struct Case { double p, d, expected; };

    for (const auto c : { Case { 0.0, 0.1, -1.0 },      // at the jump: half of the step
                          Case { 0.05, 0.1, -0.25 },    // t = 0.5: 2t - t^2 - 1
                          Case { 0.1, 0.1, 0.0 },       // one increment after it: none
                          Case { 0.5, 0.1, 0.0 },
                          Case { 0.95, 0.1, 0.25 },     // t = -0.5: t^2 + 2t + 1
                          Case { 1.0, 0.1, 1.0 },
                          Case { 0.5, 0.0, 0.0 },       // no frequency: no correction
                          Case { 1.0, 0.0, 0.0 },
                          Case { 0.3, -0.1, 0.0 } })
    {
        EXPECT_NEAR (polyBlep (c.p, c.d), c.expected, 1.0e-12) << "p " << c.p << ", d " << c.d;
    }
}

TEST (VoiceOscillatorMath, TableIndexStaysInsideTheTable)
{
    struct Case { double position; int expected; };

    for (const auto c : { Case { 0.0, 0 }, Case { 0.99, 0 }, Case { 1.0, 1 }, Case { 65534.7, 65534 },
                          Case { 65535.0, 65535 }, Case { 65535.9, 65535 }, Case { 65536.0, 65535 },
                          Case { 1.0e12, 65535 }, Case { -0.5, 0 }, Case { -1.0e12, 0 },
                          Case { std::numeric_limits<double>::quiet_NaN(), 0 },
                          Case { std::numeric_limits<double>::infinity(), 65535 } })
    {
        EXPECT_EQ (tableIndex (c.position, 65535), c.expected) << "position " << c.position;
    }
}
