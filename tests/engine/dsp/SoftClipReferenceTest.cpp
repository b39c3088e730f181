#include "engine/dsp/SoftClip.h"
#include "engine/reference/ReferenceClipper.h"
#include "support/SimdVariants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

// Every path of the clipper (one sample at a time, and stereo runs of any
// length, which lay the four filters out on vectors) against the plain
// reference. The engine's shaper is within 4e-16 of std::tanh, so a float
// rounding in the next filter may land one step apart; the outputs agree to
// far better than anything audible, and any fault in the filters' order,
// histories or the run's bookkeeping shows as a difference many orders
// larger. Each path runs with the plain and with the AVX2 kernels, which
// must agree to the bit.
namespace
{
using ulka::test::onBothVariants;

constexpr double tolerance = 1.0e-6;
constexpr double twoPi = 6.283185307179586;

struct Signal
{
    const char* name;
    double (*sample) (int n, std::uint32_t& noise);
};

double noiseValue (std::uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return static_cast<double> (state >> 8) / 8388608.0 - 1.0;
}

const Signal signals[] {
    { "impulse", [] (int n, std::uint32_t&) { return n == 0 ? 1.0 : 0.0; } },
    { "sine of 1 at 1 kHz", [] (int n, std::uint32_t&) { return std::sin (twoPi * 1000.0 * n / 48000.0); } },
    { "sine of 10 at 7 kHz", [] (int n, std::uint32_t&) { return 10.0 * std::sin (twoPi * 7000.0 * n / 48000.0); } },
    { "step to 100", [] (int n, std::uint32_t&) { return n < 5 ? 0.0 : 100.0; } },
    { "noise of 3", [] (int, std::uint32_t& s) { return 3.0 * noiseValue (s); } },
};

std::vector<double> make (const Signal& s, int length, std::uint32_t seed)
{
    std::vector<double> x (static_cast<std::size_t> (length));
    for (int n = 0; n < length; ++n)
        x[static_cast<std::size_t> (n)] = s.sample (n, seed);
    return x;
}

std::vector<double> referenceOf (const std::vector<double>& x)
{
    ulka::reference::Clipper clip (SoftClip::outputCoefficients);
    std::vector<double> y;
    for (const double s : x)
        y.push_back (clip.render (s));
    return y;
}

SoftClip makeClipper()
{
    SoftClip clip;
    clip.coefficients = SoftClip::outputCoefficients;
    return clip;
}

void expectNear (const std::vector<double>& actual, const std::vector<double>& expected, const std::string& what)
{
    ASSERT_EQ (actual.size(), expected.size());
    double worst = 0.0;
    std::size_t at = 0;
    for (std::size_t n = 0; n < actual.size(); ++n)
        if (const double d = std::abs (actual[n] - expected[n]); ! (d <= worst))
        {
            worst = d;
            at = n;
        }
    EXPECT_LE (worst, tolerance) << what << ": worst at sample " << at;
}
} // namespace

TEST (SoftClipReference, EveryPathFollowsThePlainAlgorithm)
{
    constexpr int length = 1200;
    // Runs of every length around the stereo path's internal lag, and the
    // host's usual block sizes.
    const int runLengths[] { 1, 2, 3, 4, 5, 7, 64, 257, length };

    for (const Signal& left : signals)
        for (const Signal& right : signals)
        {
            const auto l = make (left, length, 1u);
            const auto r = make (right, length, 2u);
            const auto expectedLeft = referenceOf (l);
            const auto expectedRight = referenceOf (r);
            const std::string pair = std::string (left.name) + " | " + right.name;

            // One sample at a time.
            {
                SoftClip clip = makeClipper();
                std::vector<double> y = l;
                for (double& s : y)
                    clip.render (&s);
                expectNear (y, expectedLeft, pair + ", single samples");
            }

            // Stereo runs, cut into pieces of one length or of mixed lengths.
            for (const int run : runLengths)
                for (const bool mixed : { false, true })
                {
                    const std::string what = pair + (mixed ? ", mixed runs" : ", runs of " + std::to_string (run));
                    const auto out = onBothVariants (what, [&] {
                        SoftClip clipLeft = makeClipper(), clipRight = makeClipper();
                        std::vector<double> a = l, b = r;
                        int k = 0;
                        for (int start = 0; start < length; ++k)
                        {
                            const int piece = std::min (length - start, mixed ? runLengths[k % 9] : run);
                            SoftClip::renderStereo (clipLeft, clipRight, a.data() + start, b.data() + start, piece);
                            start += piece;
                        }
                        return std::vector { a, b };
                    });
                    expectNear (out[0], expectedLeft, what + ", left");
                    expectNear (out[1], expectedRight, what + ", right");
                }
        }
}
