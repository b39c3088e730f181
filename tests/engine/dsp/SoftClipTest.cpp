#include "engine/dsp/SoftClip.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

// The shaper's exp runs four lanes at a time instead of calling the library:
// within 1 ulp of std::exp over every argument it gets below 40 (its last
// bit reaches the output only through the down filter's rounding to float),
// and beyond 40 it holds, where the shaper gives exactly 1 anyway.
TEST (SoftClip, ShaperExpWithinOneUlpOfStdExp)
{
    const auto ulps = [] (double a, double b) {
        std::int64_t x, y;
        std::memcpy (&x, &a, sizeof (x));
        std::memcpy (&y, &b, sizeof (y));
        return std::abs (x - y);
    };

    std::vector<double> arguments { 0.0, std::numeric_limits<double>::denorm_min(), 1.0e-300, 1.0e-17, 1.0e-9,
                                    std::log (2.0), 0.5 * std::log (2.0), 40.0 };
    for (int i = 0; i < 400000; ++i)
        arguments.push_back (i * 1.0e-4 + 1.0e-6 * (i % 97));

    for (const double a : arguments)
        ASSERT_LE (ulps (SoftClip::shaperExp (a), std::exp (a)), 1) << a;

    for (const double a : { 40.5, 1.0e3, 2.4e30, std::numeric_limits<double>::infinity() })
        EXPECT_EQ (SoftClip::shaperExp (a), SoftClip::shaperExp (40.0)) << a;
    EXPECT_EQ (SoftClip::shape (20.0), 1.0);
}

// The stereo run equals render on each channel to the bit, whatever the
// lengths of its calls: a run's first and last few samples take separate
// paths, and calls shorter than that gap split it differently. A negative
// length renders that many samples through render instead, so the two paths
// must hand each other the filter states.
TEST (SoftClip, StereoRunEqualsPerSampleRender)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    const auto steps = [] (size_t length) {
        std::vector<double> x (length);
        for (size_t n = 0; n < length; ++n)
            x[n] = (n / 37) % 2 == 0 ? 100.0 : -3.0;
        return x;
    };
    auto bad = sine (10.0, 440.0, 48000.0, 700);
    for (const size_t n : { 0, 5, 6, 100, 333, 699 })
        bad[n] = std::vector<double> { nan, inf, -inf, 1.0e300, -1.0e300, 4.9e-324 }[n % 6];

    struct Signal { const char* name; std::vector<double> left, right; };
    const Signal signals[] {
        { "silence", std::vector<double> (600, 0.0), std::vector<double> (600, 0.0) },
        { "silent left, sine right", std::vector<double> (600, 0.0), sine (0.8, 1000.0, 48000.0, 600) },
        { "loud sine", sine (10.0, 1000.0, 48000.0, 1500), sine (3.0, 2500.0, 48000.0, 1500) },
        { "steps", steps (900), std::vector<double> (900, -100.0) },
        { "bad samples", bad, sine (0.5, 300.0, 48000.0, 700) },
        { "one sample", { 0.7 }, { -2.0 } },
    };

    const std::vector<int> callLengths[] { { 1 }, { 2 }, { 3, 8, 9, 0, 16, 7, 2 }, { 4, 1, 5, 2, 6 }, { 64 }, { 256 },
                                           { 5000 }, { 37, -3, 2, -1, 64 } };

    for (const auto& signal : signals)
    {
        for (const auto& lengths : callLengths)
        {
            auto left = makeClipper(), right = makeClipper();
            const auto expectedLeft = run (left, signal.left);
            const auto expectedRight = run (right, signal.right);

            auto stereoLeft = makeClipper(), stereoRight = makeClipper();
            auto l = signal.left, r = signal.right;
            ulka::test::AllocationCounter counter;
            for (size_t start = 0, call = 0; start < l.size(); ++call)
            {
                const int wanted = lengths[call % lengths.size()];
                const int length = std::min (std::abs (wanted), static_cast<int> (l.size() - start));
                if (wanted < 0)
                {
                    for (size_t n = start; n < start + static_cast<size_t> (length); ++n)
                    {
                        stereoLeft.render (&l[n]);
                        stereoRight.render (&r[n]);
                    }
                }
                else
                {
                    SoftClip::renderStereo (stereoLeft, stereoRight, &l[start], &r[start], length);
                }
                start += static_cast<size_t> (length);
            }
            EXPECT_EQ (counter.count(), 0u);

            for (size_t n = 0; n < l.size(); ++n)
            {
                ASSERT_EQ (std::memcmp (&l[n], &expectedLeft[n], sizeof (double)), 0)
                    << signal.name << ", calls of " << lengths.front() << ", left " << n << ": " << l[n] << " " << expectedLeft[n];
                ASSERT_EQ (std::memcmp (&r[n], &expectedRight[n], sizeof (double)), 0)
                    << signal.name << ", calls of " << lengths.front() << ", right " << n << ": " << r[n] << " " << expectedRight[n];
            }

            // The filter states were handed back as render leaves them.
            double a = 0.3, b = 0.3;
            left.render (&a);
            stereoLeft.render (&b);
            EXPECT_EQ (a, b) << signal.name;
            a = b = -0.6;
            right.render (&a);
            stereoRight.render (&b);
            EXPECT_EQ (a, b) << signal.name;
        }
    }
}
