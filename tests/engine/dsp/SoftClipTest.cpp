#include "engine/dsp/SoftClip.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
SoftClip makeClipper()
{
    SoftClip clip;
    clip.coefficients = SoftClip::outputCoefficients;
    return clip;
}

std::vector<double> run (SoftClip& clip, const std::vector<double>& input)
{
    std::vector<double> out;
    out.reserve (input.size());
    for (double s : input)
    {
        clip.render (&s);
        out.push_back (s);
    }
    return out;
}

std::vector<double> impulse (size_t length)
{
    std::vector<double> x (length, 0.0);
    x[0] = 1.0;
    return x;
}

std::vector<double> sine (double amplitude, double frequency, double sampleRate, size_t length)
{
    const double pi = std::acos (-1.0);
    std::vector<double> x (length);
    for (size_t n = 0; n < length; ++n)
        x[n] = amplitude * std::sin (2.0 * pi * frequency * static_cast<double> (n) / sampleRate);
    return x;
}

double peakFrom (const std::vector<double>& x, size_t start)
{
    double peak = 0.0;
    for (size_t n = start; n < x.size(); ++n)
        peak = std::max (peak, std::abs (x[n]));
    return peak;
}

void expectImpulseResponse (const std::vector<double>& out)
{
    const double expected[] = { 0.0034856, 0.0866, 0.3832, 0.2416, -0.2502, 0.1476 };
    const double tolerance[] = { 5e-7, 5e-5, 5e-5, 5e-5, 5e-5, 5e-5 };

    for (size_t n = 0; n < std::size (expected); ++n)
        EXPECT_NEAR (out[n], expected[n], tolerance[n]) << "output " << n;

    for (size_t n = 58; n < out.size(); ++n)
        EXPECT_LT (std::abs (out[n]), 1e-6) << "output " << n;
}
}

TEST (SoftClip, ImpulseResponse)
{
    auto clip = makeClipper();
    expectImpulseResponse (run (clip, impulse (400)));
}

TEST (SoftClip, SilenceGivesExactZeroAndRenderDoesNotAllocate)
{
    auto clip = makeClipper();
    ulka::test::AllocationCounter counter;

    for (int n = 0; n < 4800; ++n)
    {
        double s = 0.0;
        clip.render (&s);
        ASSERT_EQ (s, 0.0) << n;
    }

    EXPECT_EQ (counter.count(), 0u);
}

TEST (SoftClip, SteadyAndPeriodicLevels)
{
    // Upsampling without gain makeup: a slow input s settles near tanh(0.6 s).
    for (const double level : { 0.1, 1.0, -1.0 })
    {
        auto clip = makeClipper();
        const auto out = run (clip, std::vector<double> (2000, level));
        EXPECT_NEAR (out.back(), std::tanh (0.6 * level), 1e-5) << "DC " << level;
    }

    // Peaks of a 1 kHz sine at 48 kHz, its onset included: the loud one rides
    // over 1 as it starts.
    struct Case { double amplitude; double expectedPeak; };
    for (const auto& c : { Case { 1.0, 0.537 }, Case { 10.0, 1.016 } })
    {
        auto clip = makeClipper();
        const auto out = run (clip, sine (c.amplitude, 1000.0, 48000.0, 4800));
        EXPECT_NEAR (peakFrom (out, 0), c.expectedPeak, 0.001) << "amplitude " << c.amplitude;
    }
}

TEST (SoftClip, LargeStepOvershootsThenSettlesAtOne)
{
    auto clip = makeClipper();
    std::vector<double> step (400, 100.0);
    step.insert (step.begin(), 10, 0.0);
    const auto out = run (clip, step);

    EXPECT_NEAR (*std::max_element (out.begin(), out.end()), 1.15, 0.01);
    EXPECT_NEAR (out.back(), 1.0, 1e-6);
}

TEST (SoftClip, BadInputSampleIsDroppedAndTheOutputRecovers)
{
    const double bad[] = { std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           1.0e300, -1.0e300 };

    const auto signal = sine (0.8, 440.0, 48000.0, 6000);

    for (const double b : bad)
    {
        auto input = signal;
        input[100] = b;

        auto clip = makeClipper();
        const auto out = run (clip, input);
        ASSERT_TRUE (std::all_of (out.begin(), out.end(), [] (double s) { return std::isfinite (s); })) << b;

        // Afterwards the clipper follows the same signal as one that never saw the bad sample.
        auto reference = makeClipper();
        const auto clean = run (reference, signal);
        EXPECT_NEAR (out.back(), clean.back(), 1e-6) << b;
    }
}

TEST (SoftClip, ResetClearsTheHistoryAndKeepsTheCoefficients)
{
    auto clip = makeClipper();
    run (clip, sine (5.0, 300.0, 48000.0, 1000));

    clip.reset();
    expectImpulseResponse (run (clip, impulse (400)));

    clip.reset();
    double s = 0.0;
    clip.render (&s);
    EXPECT_EQ (s, 0.0);
}

// The shaper computes tanh through one exp: within 4e-16 of std::tanh over
// every level the filters can hand it, exactly 0 at 0, odd, and exactly 1
// far out instead of overflowing.
TEST (SoftClip, ShaperFollowsTanh)
{
    double worst = 0.0;
    for (int i = -200000; i <= 200000; ++i)
    {
        const double x = i * 1.0e-4;
        worst = std::max (worst, std::abs (SoftClip::shape (x) - std::tanh (x)));
        ASSERT_EQ (SoftClip::shape (-x), -SoftClip::shape (x)) << x;
    }

    EXPECT_LT (worst, 4e-16);
    EXPECT_EQ (SoftClip::shape (0.0), 0.0);
    EXPECT_EQ (SoftClip::shape (1.0e30), 1.0);
    EXPECT_EQ (SoftClip::shape (-1.0e30), -1.0);
}
