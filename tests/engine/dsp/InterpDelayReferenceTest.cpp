#include "engine/dsp/InterpDelay.h"
#include "engine/reference/ReferenceDelay.h"
#include "support/SimdVariants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// Every path of the delay line (render, renderRun and the cross-feeding
// renderPair) against the plain reference line, for lines that jump to
// their delays and do not modulate. The reference sums the cubic term by
// term where the line uses Horner's rule; at the whole-sample read points
// here both give the sample itself. Each path runs with the plain and with
// the AVX2 kernels, which must agree to the bit.
namespace
{
using ulka::test::onBothVariants;

struct Setting
{
    const char* name;
    int ringLength;
    int firstDelay, secondDelay;
    double feedback, crossGain, complement, coefficient, wetGain;
    bool highPass;
};

const Setting settings[] {
    { "plain, shortest delay", InterpDelay::ringSize, 480, 500, 0.0, 0.0, 1.0, 0.0, 1.0, false },
    { "damped feedback", InterpDelay::ringSize, 530, 997, 0.6, 0.0, 0.7, 0.3, 0.45, false },
    { "cross-fed and high-passed", InterpDelay::ringSize, 1200, 777, 0.5, 0.4, 0.8, 0.2, 0.45, true },
    { "longest delay", InterpDelay::ringSize, InterpDelay::maxDelay, 100000, 0.3, 0.3, 0.9, 0.1, 1.0, true },
    { "short ring, wrapping often", 4096, 4000, 1500, 0.4, 0.2, 0.7, 0.3, 0.8, true },
};

std::vector<double> noise (std::size_t length, std::uint32_t seed)
{
    std::vector<double> x (length);
    for (auto& v : x)
    {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<double> (seed >> 8) / 16777216.0 - 0.5;
    }
    return x;
}

// The write path's settings, alike on the line and on the reference.
template <typename Line>
void setWritePath (Line& line, const Setting& s)
{
    line.feedback = s.feedback;
    line.crossGain = s.crossGain;
    line.dampingComplement = s.complement;
    line.dampingCoefficient = s.coefficient;
    line.highPassOn = s.highPass;
    line.highPassGain = 0.97;
    line.highPassFeedback = 0.94;
}

void setUp (InterpDelay& line, const Setting& s, int delay)
{
    line.setSampleRate (48000.0);
    line.modulationOn = false;
    line.wetGain = s.wetGain;
    setWritePath (line, s);
    line.setDelayTime (delay);
}

void setUp (ulka::reference::Delay& line, const Setting& s, int delay)
{
    setWritePath (line, s);
    line.setDelay (delay);
}

// Two lines feeding each other, at the setting's two delays.
template <typename Line>
void setUpPair (Line& first, Line& second, const Setting& s)
{
    setUp (first, s, s.firstDelay);
    setUp (second, s, s.secondDelay);
    first.crossSource = &second.lastOutput;
    second.crossSource = &first.lastOutput;
}

void expectNear (const std::vector<double>& actual, const std::vector<double>& expected, const std::string& what)
{
    ASSERT_EQ (actual.size(), expected.size());
    for (std::size_t n = 0; n < actual.size(); ++n)
        ASSERT_NEAR (actual[n], expected[n], 1.0e-12) << what << ", sample " << n;
}
} // namespace

TEST (InterpDelayReference, EveryPathFollowsThePlainAlgorithm)
{
    constexpr std::size_t length = 300000;  // past the longest delay
    const int runLengths[] { 1, 256, 37, 200, 3, 4096, 129 };

    for (const Setting& s : settings)
    {
        const auto left = noise (length, 1u), right = noise (length, 2u);

        // The reference pair, each sample the first line, then the second.
        ulka::reference::Delay r1 (s.ringLength), r2 (s.ringLength);
        setUpPair (r1, r2, s);
        std::vector<double> expectedLeft (length), expectedRight (length), expectedAlone (length);
        for (std::size_t n = 0; n < length; ++n)
        {
            expectedLeft[n] = left[n] + r1.render (left[n]) * s.wetGain;
            expectedRight[n] = right[n] + r2.render (right[n]) * s.wetGain;
        }

        // One line on its own, without a partner to cross-feed.
        ulka::reference::Delay alone (s.ringLength);
        setUp (alone, s, s.firstDelay);
        alone.crossGain = 0.0;
        for (std::size_t n = 0; n < length; ++n)
            expectedAlone[n] = alone.render (left[n]) * s.wetGain;

        // render, sample by sample.
        {
            const auto out = onBothVariants (std::string (s.name) + ", render", [&] {
                InterpDelay a (s.ringLength), b (s.ringLength);
                setUpPair (a, b, s);
                std::vector<double> l = left, r = right;
                for (std::size_t n = 0; n < length; ++n)
                {
                    a.render (&l[n], &l[n]);
                    b.render (&r[n], &r[n]);
                }
                return std::vector { l, r };
            });
            expectNear (out[0], expectedLeft, std::string (s.name) + ", render, first line");
            expectNear (out[1], expectedRight, std::string (s.name) + ", render, second line");
        }

        // renderPair, in blocks of varied length.
        {
            const auto out = onBothVariants (std::string (s.name) + ", renderPair", [&] {
                InterpDelay a (s.ringLength), b (s.ringLength);
                setUpPair (a, b, s);
                std::vector<double> l = left, r = right;
                std::size_t n = 0;
                for (int k = 0; n < length; ++k)
                {
                    const auto piece = std::min (length - n, static_cast<std::size_t> (runLengths[k % 7]));
                    InterpDelay::renderPair (a, b, &l[n], &r[n], static_cast<int> (piece));
                    n += piece;
                }
                return std::vector { l, r };
            });
            expectNear (out[0], expectedLeft, std::string (s.name) + ", renderPair, first line");
            expectNear (out[1], expectedRight, std::string (s.name) + ", renderPair, second line");
        }

        // renderRun, one line alone, in runs of varied length.
        {
            const auto out = onBothVariants (std::string (s.name) + ", renderRun", [&] {
                InterpDelay a (s.ringLength);
                setUp (a, s, s.firstDelay);
                a.crossGain = 0.0;
                std::vector<double> wet (length);
                std::size_t n = 0;
                for (int k = 0; n < length; ++k)
                {
                    const auto piece = std::min (length - n, static_cast<std::size_t> (runLengths[k % 7]));
                    a.renderRun (&left[n], &wet[n], static_cast<int> (piece));
                    n += piece;
                }
                return std::vector<std::vector<double>> { wet };
            });
            expectNear (out[0], expectedAlone, std::string (s.name) + ", renderRun");
        }
    }
}
