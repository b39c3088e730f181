#include "engine/voice/FilterStep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace filter = kestrow::filter;

namespace
{
constexpr double pi = 3.141592653589793;

// The filter's coefficients as the voice works them out: the tangent of the
// cutoff at 48 kHz, and a damping of 1 / q.
struct Coefficients
{
    double g, e, d;
};

Coefficients coefficientsFor (double hz, double q)
{
    const double g = std::tan (pi * hz / 48000.0);
    const double e = 1.0 / q + g;
    return { g, e, 1.0 / (1.0 + g * e) };
}

// A folded value applied to the states and inputs, and the size of its
// largest terms, which bounds the rounding of the sum.
struct Applied
{
    double value, scale;
};

Applied apply (double onS1, double onS2, double onP, double onX, double s1, double s2, double p, double x)
{
    return { onS1 * s1 + onS2 * s2 + onP * p + onX * x,
             std::abs (onS1 * s1) + std::abs (onS2 * s2) + std::abs (onP * p) + std::abs (onX * x) };
}

void expectSame (const Applied& folded, double stepped, const char* what)
{
    EXPECT_NEAR (folded.value, stepped, 1e-13 * std::max (folded.scale, 1e-300)) << what;
}
} // namespace

// The folded step is the step worked out as weights on the two states and
// the two inputs: applied to them, it gives the step's new states and its
// mixed output, from a low to a near-Nyquist cutoff, at low and high
// resonance, for the band-pass alone and for high- and low-pass mixes.
TEST (FilterStep, FoldedStepGivesWhatTheStepGives)
{
    const struct
    {
        double hz, q;
    } settings[] { { 20.0, 0.5 }, { 1000.0, 0.7 }, { 5000.0, 20.0 }, { 21000.0, 3.0 }, { 23500.0, 50.0 } };
    const struct
    {
        double band, high, low;
    } mixes[] { { 1.0, 0.0, 0.0 }, { 0.0, 1.0, 0.0 }, { 0.0, 0.25, 0.75 }, { 0.0, 0.0, 1.0 } };

    std::mt19937 generator (5);
    std::uniform_real_distribution<double> value (-2.0, 2.0);

    for (const auto& s : settings)
        for (const auto& mix : mixes)
            for (int trial = 0; trial < 50; ++trial)
            {
                SCOPED_TRACE (::testing::Message() << s.hz << " Hz, q " << s.q << ", mix " << mix.band << "/" << mix.high
                                                   << "/" << mix.low << ", trial " << trial);
                const auto k = coefficientsFor (s.hz, s.q);
                const double s1 = value (generator), s2 = value (generator), p = value (generator), x = value (generator);

                const auto step = filter::tick (s1, s2, p, x, k.g, k.e, k.d);
                const auto f = filter::foldStep (mix.band, mix.high, mix.low, k.g, k.e, k.d);

                expectSame (apply (f.s1S1, f.s1S2, f.s1P, f.s1X, s1, s2, p, x), step.s1, "first state");
                expectSame (apply (f.s2S1, f.s2S2, f.s2P, f.s2X, s1, s2, p, x), step.s2, "second state");
                expectSame (apply (f.outS1, f.outS2, f.outP, f.outX, s1, s2, p, x),
                            mix.band * step.bandPass + mix.high * step.highPass + mix.low * step.lowPass, "mixed output");
            }
}
