#include "engine/dsp/MatrixReverb.h"
#include "engine/reference/ReferenceReverb.h"
#include "support/SimdVariants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// Every path of the reverb (one call per sample, blocks in place that run
// the lines a run at a time, and the left channel alone) against the plain
// reference. The engine mixes the feedback by a fast Walsh-Hadamard transform,
// which sums the same terms in another order, so float roundings fall
// differently and travel round the loop; they stay more than 90 dB below the
// signal, while a wrong sign, line time, damping step or sample of delay
// differs by the size of the signal itself. Each path runs with the plain
// and with the AVX2 kernels, which must agree to the bit.
namespace
{
using ulka::test::onBothVariants;

using Settings = ulka::reference::Reverb::Settings;

struct Case
{
    const char* what;
    float rate;
    Settings s;
};

const Case cases[] {
    { "everyday", 48000.0f, { 0.1f, 0.2f, 0.5f, 1.0f, 0.3f, 0.0f } },
    { "shortest lines, deepest and fastest swing", 48000.0f, { 0.0f, 0.0f, 0.9f, 5.0f, 1.0f, 0.3f } },
    { "longest lines, dark", 96000.0f, { 0.05f, 1.0f, 1.0f, 0.05f, 1.0f, -0.8f } },
    { "no feedback, thin", 44100.0f, { 0.02f, 0.5f, 0.0f, 2.0f, 0.5f, 1.0f } },
    { "damping past its range, no modulation", 48000.0f, { 0.0f, 0.7f, 0.8f, 1.0f, 0.0f, -3.0f } },
    { "low rate, every line short", 8000.0f, { 0.0f, 0.0f, 0.9f, 5.0f, 1.0f, 0.0f } },
};

struct Stereo
{
    std::vector<float> left, right;
};

// A noise burst on both channels (the right one reordered), then the tail.
Stereo burst (int length)
{
    Stereo in { std::vector<float> (static_cast<std::size_t> (length), 0.0f), {} };
    in.right = in.left;
    unsigned seed = 4242u;
    for (std::size_t n = 0; n < 1500; ++n)
    {
        seed = seed * 1664525u + 1013904223u;
        in.left[n] = static_cast<float> (seed >> 8) / 8388608.0f - 1.0f;
        in.right[n] = 0.6f * in.left[(n * 13) % 1500];
    }
    return in;
}

Stereo referenceOf (const Case& c, const Stereo& in, bool stereo)
{
    ulka::reference::Reverb reverb (c.rate);
    Stereo out { std::vector<float> (in.left.size(), 0.0f), std::vector<float> (in.left.size(), 0.0f) };
    for (std::size_t n = 0; n < in.left.size(); ++n)
        reverb.render (in.left[n], stereo ? &in.right[n] : nullptr, c.s, out.left[n], stereo ? &out.right[n] : nullptr);
    return out;
}

// The worst difference over the loudest sample of the reference, in dB.
double worstDifferenceDb (const std::vector<float>& actual, const std::vector<float>& expected, std::size_t& at)
{
    double worst = 0.0, peak = 0.0;
    at = 0;
    for (std::size_t n = 0; n < expected.size(); ++n)
    {
        peak = std::max (peak, static_cast<double> (std::abs (expected[n])));
        const double d = std::abs (static_cast<double> (actual[n]) - static_cast<double> (expected[n]));
        if (! (d <= worst))
        {
            worst = d;
            at = n;
        }
    }
    return 20.0 * std::log10 (std::max (worst, 1e-30) / peak);
}

// withTail: the feedback keeps the reverb sounding to the end, which the
// comparison must reach, or it says little about the loop.
void expectClose (const Stereo& actual, const Stereo& expected, bool stereo, bool withTail, const std::string& path)
{
    const std::size_t from = withTail ? expected.left.size() - 1000 : 0;
    double heard = 0.0;
    for (std::size_t n = from; n < expected.left.size(); ++n)
        heard = std::max (heard, static_cast<double> (std::abs (expected.left[n])));
    ASSERT_GT (heard, 1e-4) << path;

    std::size_t at = 0;
    EXPECT_LT (worstDifferenceDb (actual.left, expected.left, at), -85.0) << path << ", left, worst at sample " << at;
    if (stereo)
    {
        EXPECT_LT (worstDifferenceDb (actual.right, expected.right, at), -85.0) << path << ", right, worst at sample " << at;
    }
}
} // namespace

TEST (MatrixReverbReference, EveryPathFollowsThePlainReverb)
{
    const int blockLengths[] = { 256, 1, 37, 512, 13, 64, 255 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const int length = static_cast<int> (c.rate) / 3;
        const Stereo in = burst (length);
        const auto& s = c.s;

        for (const bool stereo : { true, false })
        {
            const Stereo expected = referenceOf (c, in, stereo);

            // One call per sample, outputs cleared, as the processor once ran it.
            const auto samples = onBothVariants (stereo ? "samples" : "samples, left alone", [&] {
                MatrixReverb single;
                single.setSampleRate (c.rate);
                Stereo out { std::vector<float> (in.left.size(), 0.0f), std::vector<float> (in.left.size(), 0.0f) };
                for (std::size_t n = 0; n < in.left.size(); ++n)
                    single.processBlock (&in.left[n], stereo ? &in.right[n] : nullptr, s.preDelay, s.size, s.decay,
                                         s.modFrequency, s.modDepth, s.damping, 1, &out.left[n],
                                         stereo ? &out.right[n] : nullptr, 1);
                return std::vector { out.left, out.right };
            });
            expectClose ({ samples[0], samples[1] }, expected, stereo, s.decay > 0.0f, stereo ? "samples" : "samples, left alone");

            // Blocks of varied length, in place.
            const auto runs = onBothVariants (stereo ? "blocks" : "blocks, left alone", [&] {
                MatrixReverb blocks;
                blocks.setSampleRate (c.rate);
                Stereo out = in;
                for (int done = 0, b = 0; done < length; ++b)
                {
                    const int n = std::min (blockLengths[b % static_cast<int> (std::size (blockLengths))], length - done);
                    const auto at = static_cast<std::size_t> (done);
                    blocks.process (&out.left[at], stereo ? &out.right[at] : nullptr, &out.left[at],
                                    stereo ? &out.right[at] : nullptr, n, s.preDelay, s.size, s.decay, s.modFrequency,
                                    s.modDepth, s.damping);
                    done += n;
                }
                return std::vector { out.left, out.right };
            });
            expectClose ({ runs[0], runs[1] }, expected, stereo, s.decay > 0.0f, stereo ? "blocks" : "blocks, left alone");
        }
    }
}
