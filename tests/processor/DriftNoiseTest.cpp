#include "processor/DriftNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
double lagOneCorrelation (const std::vector<double>& values)
{
    double mean = 0.0;
    for (const double v : values)
        mean += v;
    mean /= static_cast<double> (values.size());

    double num = 0.0, den = 0.0;
    for (size_t i = 0; i < values.size(); ++i)
    {
        den += (values[i] - mean) * (values[i] - mean);
        if (i > 0)
            num += (values[i] - mean) * (values[i - 1] - mean);
    }
    return num / den;
}
}

// Schrage's method must give exactly the minimal-standard sequence, seeds at
// both ends of the range included (where a naive product would overflow).
TEST (DriftNoise, DrawsFollowTheMinimalStandardGenerator)
{
    for (const std::uint32_t seed : { 1u, 42u, 2147483646u, 123456789u })
    {
        DriftNoise noise;
        noise.seed (seed);
        std::minstd_rand reference (seed);

        for (int i = 0; i < 10000; ++i)
            ASSERT_EQ (noise.nextDraw(), reference()) << "seed " << seed << " draw " << i;
    }
}

TEST (DriftNoise, SeedIsReducedIntoTheGeneratorsRangeAndNeverZero)
{
    struct Case { std::uint32_t seed; std::uint32_t state; };
    const Case cases[] = {
        { 0u, 1u }, { 2147483647u, 1u }, { 4294967294u, 1u }, { 2147483648u, 1u },
        { 2147483649u, 2u }, { 4294967295u, 1u }, { 17u, 17u },
    };

    for (const auto& c : cases)
    {
        DriftNoise noise;
        noise.seed (c.seed);
        EXPECT_EQ (noise.state, c.state) << c.seed;
        EXPECT_GE (noise.nextDraw(), 1u);
    }
}

TEST (DriftNoise, UniformValuesStayInTheHalfOpenUnitInterval)
{
    DriftNoise noise;
    noise.seed (7);
    double sum = 0.0;
    constexpr int n = 100000;

    for (int i = 0; i < n; ++i)
    {
        const double u = noise.nextUniform();
        ASSERT_GE (u, 0.0);
        ASSERT_LT (u, 1.0);
        sum += u;
    }

    EXPECT_NEAR (sum / n, 0.5, 0.005);
}

TEST (DriftNoise, WhiteNoiseHasTheSetMeanAndDeviationAndPinkNoiseIsCorrelated)
{
    DriftNoise noise;
    noise.seed (99);
    constexpr int n = 200000;
    std::vector<double> white (n), pink (n);

    for (int i = 0; i < n; ++i)
        noise.next (white[static_cast<size_t> (i)], pink[static_cast<size_t> (i)]);

    double sum = 0.0, squares = 0.0;
    for (const double w : white)
    {
        ASSERT_TRUE (std::isfinite (w));
        sum += w;
        squares += w * w;
    }

    const double mean = sum / n;
    EXPECT_NEAR (mean, 0.0, 0.002);
    EXPECT_NEAR (std::sqrt (squares / n - mean * mean), 0.1, 0.002);

    // White samples are independent; pink noise carries its low end from
    // sample to sample.
    EXPECT_NEAR (lagOneCorrelation (white), 0.0, 0.02);
    EXPECT_GT (lagOneCorrelation (pink), 0.5);
}

TEST (DriftNoise, GaussianValuesComeInCachedPairs)
{
    DriftNoise noise;
    noise.seed (5);

    EXPECT_FALSE (noise.hasCachedValue);
    noise.nextGaussian();
    EXPECT_TRUE (noise.hasCachedValue);
    const double cached = noise.cachedValue;
    const auto stateAfterPair = noise.state;

    EXPECT_EQ (noise.nextGaussian(), cached);
    EXPECT_FALSE (noise.hasCachedValue);
    EXPECT_EQ (noise.state, stateAfterPair); // the second value took no draws
}

// A run generated at once must be the same values, bit for bit, as one call
// of next() per sample, and leave the same state (draws, cached value, pink
// filter) for what follows: the modules read these rings, and renders over
// runs must equal renders sample by sample. Runs of odd and even length, and
// runs that start on a cached value, are all covered by the sequence below.
TEST (DriftNoise, AGeneratedRunEqualsTheSameSamplesOneByOne)
{
    const int runLengths[] = { 1, 2, 3, 1, 1, 64, 7, 256, 255, 1, 2, 33, 500 };

    for (const std::uint32_t seed : { 1u, 12345u, 2147483646u })
    {
        DriftNoise bySample, byRun;
        bySample.seed (seed);
        byRun.seed (seed);
        bySample.mean = byRun.mean = 0.25;
        bySample.deviation = byRun.deviation = 0.5;

        for (const int length : runLengths)
        {
            const auto n = static_cast<size_t> (length);
            std::vector<double> white (n), pink (n);
            byRun.generate (white.data(), pink.data(), length);

            for (size_t i = 0; i < n; ++i)
            {
                double w = 0.0, p = 0.0;
                bySample.next (w, p);
                ASSERT_EQ (white[i], w) << "seed " << seed << ", run of " << length << ", sample " << i;
                ASSERT_EQ (pink[i], p) << "seed " << seed << ", run of " << length << ", sample " << i;
            }

            ASSERT_EQ (byRun.state, bySample.state) << "run of " << length;
            ASSERT_EQ (byRun.hasCachedValue, bySample.hasCachedValue) << "run of " << length;
            if (byRun.hasCachedValue)
            {
                ASSERT_EQ (byRun.cachedValue, bySample.cachedValue);
            }
            ASSERT_EQ (byRun.b6, bySample.b6);
        }

        // A run of no samples changes nothing.
        const auto before = byRun.state;
        byRun.generate (nullptr, nullptr, 0);
        EXPECT_EQ (byRun.state, before);
    }
}
