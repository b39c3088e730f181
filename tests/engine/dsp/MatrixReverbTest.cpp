#include "engine/dsp/MatrixReverb.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct Settings
{
    float preDelay = 0.0f;
    float size = 0.0f;
    float decay = 0.0f;
    float modFrequency = 1.0f;
    float modDepth = 0.0f;
    float damping = 0.0f;
};

struct Stereo
{
    std::vector<float> left, right;
};

// Runs the reverb one call per sample as the processor does, with the outputs
// cleared before each call.
Stereo render (MatrixReverb& reverb, const Settings& s, int length, const std::vector<float>& input)
{
    Stereo out;
    out.left.reserve (static_cast<std::size_t> (length));
    out.right.reserve (static_cast<std::size_t> (length));
    for (int n = 0; n < length; ++n)
    {
        const float x = n < static_cast<int> (input.size()) ? input[static_cast<std::size_t> (n)] : 0.0f;
        float l = 0.0f, r = 0.0f;
        reverb.processBlock (&x, &x, s.preDelay, s.size, s.decay, s.modFrequency, s.modDepth, s.damping, 1,
                             &l, &r, 1);
        out.left.push_back (l);
        out.right.push_back (r);
    }
    return out;
}

const std::vector<float> impulse { 1.0f };

int firstPeak (const std::vector<float>& v)
{
    return static_cast<int> (std::max_element (v.begin(), v.end(),
                                               [] (float a, float b) { return std::abs (a) < std::abs (b); })
                             - v.begin());
}

int firstNonZero (const std::vector<float>& v)
{
    return static_cast<int> (std::find_if (v.begin(), v.end(), [] (float x) { return x != 0.0f; }) - v.begin());
}

double rms (const std::vector<float>& v, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t n = from; n < to; ++n)
        sum += static_cast<double> (v[n]) * static_cast<double> (v[n]);
    return std::sqrt (sum / static_cast<double> (to - from));
}

std::vector<float> sine (double hz, double rate, int length)
{
    std::vector<float> v (static_cast<std::size_t> (length));
    for (int n = 0; n < length; ++n)
        v[static_cast<std::size_t> (n)] = static_cast<float> (std::sin (6.283185307179586 * hz * n / rate));
    return v;
}
}

// With no feedback only line 0 is heard: its base time of 7 ms times the size
// factor, 0.5 ms shorter on the left and longer on the right, plus the one
// sample every line adds, plus the pre-delay.
TEST (MatrixReverb, FirstPeaksArriveWhereTheLineTimesPutThem)
{
    struct Row { float rate, preDelay, size; int left, right; };
    const Row rows[] = {
        { 48000.0f, 0.0f, 0.0f, 313, 361 },          // 6.5 ms and 7.5 ms
        { 48000.0f, 0.0f, 1.0f, 3337, 3385 },        // 69.5 ms and 70.5 ms
        { 48000.0f, 0.25f, 0.0f, 12313, 12361 },
        { 48000.0f, 1.0f, 0.0f, 48313, 48361 },      // the longest pre-delay
        { 48000.0f, 3.0f, 0.0f, 48313, 48361 },      // limited to one second
        { 48000.0f, -1.0f, 0.0f, 313, 361 },
        { 44100.0f, 0.0f, 0.0f, 288, 332 },          // 286.65 and 330.75 samples, interpolated
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("rate " + std::to_string (row.rate) + ", pre-delay " + std::to_string (row.preDelay)
                      + ", size " + std::to_string (row.size));
        MatrixReverb reverb (0.0f);
        if (row.rate != 48000.0f)
            reverb.setSampleRate (row.rate);

        Settings s;
        s.preDelay = row.preDelay;
        s.size = row.size;
        const auto out = render (reverb, s, row.right + 200, impulse);

        EXPECT_EQ (firstPeak (out.left), row.left);
        EXPECT_EQ (firstPeak (out.right), row.right);
        EXPECT_GE (firstNonZero (out.left), row.left - 1);
        EXPECT_GE (firstNonZero (out.right), row.right - 1);
        // 0.35 times line 0's first sample after the damping stage, where
        // the line time falls on a whole sample.
        if (row.rate == 48000.0f)
        {
            EXPECT_NEAR (out.left[static_cast<std::size_t> (row.left)], 0.35f * 0.924f, 0.03f);
        }
    }
}

// The first recirculation of line 0 into itself reaches the output 313 samples
// after the first peak; its level over the first peak's, corrected for the
// damping stage passed twice, is the feedback gain.
TEST (MatrixReverb, FeedbackGainFollowsTheDecayCurve)
{
    struct Row { float decay; double gain; };
    const Row rows[] = {
        { 0.0f, 0.0 },
        { 0.25f, 0.35 * (1.0 - 0.421875) },
        { 0.5f, 0.30625 },
        { 1.0f, 0.35 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("decay " + std::to_string (row.decay));
        MatrixReverb reverb (0.0f);
        Settings s;
        s.decay = row.decay;
        const auto out = render (reverb, s, 700, impulse);

        const double first = out.left[313];
        const double second = out.left[627];
        EXPECT_NEAR (0.35 * second / (first * first), row.gain, 0.002);
    }
}

TEST (MatrixReverb, LongestDecayAndLargestSizeStillDieAway)
{
    MatrixReverb reverb (0.0f);
    Settings s;
    s.size = 1.0f;
    s.decay = 1.0f;
    s.modDepth = 1.0f;
    s.modFrequency = 5.0f;

    constexpr int second = 48000;
    constexpr int seconds = 60;
    const auto out = render (reverb, s, seconds * second, impulse);

    std::vector<double> levels;
    for (int w = 1; w + 5 <= seconds; w += 5)
    {
        const auto from = static_cast<std::size_t> (w * second);
        levels.push_back (std::max (rms (out.left, from, from + 5 * second), rms (out.right, from, from + 5 * second)));
    }

    ASSERT_GT (levels.front(), 0.0);
    for (std::size_t i = 1; i < levels.size(); ++i)
        EXPECT_LT (levels[i], levels[i - 1]) << "window " << i;
    EXPECT_LT (levels.back(), levels.front() * 0.1);
}

TEST (MatrixReverb, WithoutARightOutputOnlyTheLeftChannelRuns)
{
    Settings s;
    s.decay = 0.5f;
    s.modDepth = 0.3f;

    MatrixReverb stereo (0.0f), leftOnly (0.0f), noRightInput (0.0f);
    const float one = 1.0f, zero = 0.0f;
    float untouched = 123.0f;

    for (int n = 0; n < 2000; ++n)
    {
        const float& x = n == 0 ? one : zero;
        float l1 = 0.0f, r1 = 0.0f, l2 = 0.0f, l3 = 0.0f;
        stereo.processBlock (&x, &x, s.preDelay, s.size, s.decay, s.modFrequency, s.modDepth, s.damping, 1, &l1, &r1, 1);
        leftOnly.processBlock (&x, &x, s.preDelay, s.size, s.decay, s.modFrequency, s.modDepth, s.damping, 1, &l2, nullptr, 1);
        noRightInput.processBlock (&x, nullptr, s.preDelay, s.size, s.decay, s.modFrequency, s.modDepth, s.damping, 1, &l3, &untouched, 1);
        ASSERT_EQ (l1, l2) << "at sample " << n;
        ASSERT_EQ (l1, l3) << "at sample " << n;
    }
    EXPECT_EQ (untouched, 123.0f);

    // The right side of the left-only reverb never took the impulse: run in
    // stereo now, its right output stays silent while the left still rings.
    const auto after = render (leftOnly, s, 2000, {});
    EXPECT_TRUE (std::all_of (after.right.begin(), after.right.end(), [] (float x) { return x == 0.0f; }));
    EXPECT_GT (rms (after.left, 0, after.left.size()), 0.0);
}

TEST (MatrixReverb, DampingTakesLowsAtOneEndAndHighsAtTheOther)
{
    constexpr float rate = 48000.0f;
    constexpr int length = 24000;

    const auto level = [] (float damping, const std::vector<float>& input)
    {
        MatrixReverb reverb (0.0f);
        Settings s;
        s.damping = damping;
        const auto out = render (reverb, s, length, input);
        return rms (out.left, length / 2, length);
    };

    const auto low = sine (60.0, rate, length);
    const auto high = sine (8000.0, rate, length);

    // Damping 0 passes both; 1 cuts below 2 kHz; -1 leaves a 20 Hz band.
    EXPECT_GT (level (0.0f, low), 0.2);
    EXPECT_GT (level (0.0f, high), 0.15);
    EXPECT_LT (level (1.0f, low), level (0.0f, low) * 0.1);
    EXPECT_GT (level (1.0f, high), level (0.0f, high) * 0.75);
    EXPECT_LT (level (-1.0f, high), level (0.0f, high) * 0.01);

    // Beyond its range the damping acts as its end.
    EXPECT_EQ (level (4.0f, low), level (1.0f, low));
    EXPECT_EQ (level (-4.0f, high), level (-1.0f, high));
}

TEST (MatrixReverb, NewSampleRateClearsTheTail)
{
    MatrixReverb reverb (0.0f);
    Settings s;
    s.decay = 0.9f;
    s.size = 0.5f;
    const auto ringing = render (reverb, s, 20000, impulse);
    ASSERT_GT (rms (ringing.left, 15000, 20000), 1e-4);

    reverb.setSampleRate (48000.0f);
    const auto after = render (reverb, s, 20000, {});
    EXPECT_TRUE (std::all_of (after.left.begin(), after.left.end(), [] (float x) { return x == 0.0f; }));
    EXPECT_TRUE (std::all_of (after.right.begin(), after.right.end(), [] (float x) { return x == 0.0f; }));

    // Rates that are no audio rate are ignored rather than sizing buffers from them.
    reverb.setSampleRate (0.0f);
    reverb.setSampleRate (-44100.0f);
    reverb.setSampleRate (std::nanf (""));
    EXPECT_EQ (reverb.leftPreDelay.maxDelaySamples, 48000);
    EXPECT_GT (render (reverb, Settings {}, 400, impulse).left[313], 0.3f);
}

// Settings held across a change of rate are remade for the new rate: the
// damping's cutoffs and the pre-delay's length in samples.
TEST (MatrixReverb, DampingAndPreDelayFollowANewSampleRate)
{
    Settings s;
    s.damping = 1.0f;
    s.decay = 0.5f;
    s.preDelay = 0.01f;
    const auto input = sine (300.0, 96000.0, 4000);

    // One reverb has run at 48000 Hz with the same damping before the change.
    MatrixReverb used (0.0f), fresh (0.0f);
    render (used, s, 1000, impulse);
    used.setSampleRate (96000.0f);
    fresh.setSampleRate (96000.0f);

    const auto a = render (used, s, 20000, input);
    const auto b = render (fresh, s, 20000, input);
    for (std::size_t n = 0; n < a.left.size(); ++n)
    {
        ASSERT_EQ (a.left[n], b.left[n]) << "at sample " << n;
        ASSERT_EQ (a.right[n], b.right[n]) << "at sample " << n;
    }
}

TEST (MatrixReverb, ProcessingDoesNotAllocate)
{
    auto reverb = std::make_unique<MatrixReverb> (0.0f);
    Settings s;
    s.decay = 0.7f;
    s.size = 0.4f;
    s.modDepth = 0.5f;
    s.preDelay = 0.1f;

    ulka::test::AllocationCounter counter;
    float sum = 0.0f;
    for (int n = 0; n < 48000; ++n)
    {
        const float x = n < 10 ? 1.0f : 0.0f;
        float l = 0.0f, r = 0.0f;
        // A moving damping remakes the filter coefficients on the way.
        const float damping = static_cast<float> (n % 4800) / 2400.0f - 1.0f;
        reverb->processBlock (&x, &x, s.preDelay, s.size, s.decay, s.modFrequency, s.modDepth, damping, 1, &l, &r, 1);
        sum += l + r;
    }
    EXPECT_EQ (counter.count(), 0u);
    EXPECT_TRUE (std::isfinite (sum));
}

namespace
{
// The run-rendered output must hold the sample-by-sample output to the bit,
// over a signal whose tail still sounds.
void expectSameSamples (const std::vector<float>& outL, const std::vector<float>& outR,
                        const std::vector<float>& expectedL, const std::vector<float>& expectedR)
{
    ASSERT_GT (rms (expectedL, expectedL.size() - 2000, expectedL.size()), 1e-4);
    for (std::size_t n = 0; n < expectedL.size(); ++n)
    {
        ASSERT_EQ (outL[n], expectedL[n]) << "left at sample " << n;
        ASSERT_EQ (outR[n], expectedR[n]) << "right at sample " << n;
    }
}
} // namespace

// Blocks of many samples run the pre-delays and the lines a run at a time,
// reads first, when the lines are longer than the run; shorter lines fall
// back to shorter runs or to single samples. Whatever path a block takes, the output must equal
// that of one call per sample, to the bit.
TEST (MatrixReverb, BlocksOfAnyLengthMatchSampleBySample)
{
    struct Row { float rate; Settings s; };
    const Row rows[] = {
        { 48000.0f, { 0.1f, 0.2f, 0.5f, 1.0f, 0.3f, 0.0f } },     // everyday settings: whole runs
        { 48000.0f, { 0.0f, 0.0f, 0.9f, 5.0f, 1.0f, 0.3f } },     // shortest lines, deepest swing
        { 44100.0f, { 0.0f, 0.0f, 0.9f, 5.0f, 1.0f, -0.5f } },    // line 0 shorter than a run
        { 8000.0f, { 0.0f, 0.0f, 0.9f, 5.0f, 1.0f, 0.0f } },      // every line short: sample by sample
        { 96000.0f, { 0.3f, 1.0f, 1.0f, 0.05f, 1.0f, -1.0f } },   // longest lines, reads at the far end
        { 48000.0f, { 0.0f, 1.0f, 0.7f, 1.0f, 0.0f, 0.7f } },     // no modulation
        { 48000.0f, { 0.002f, 0.3f, 0.6f, 1.0f, 0.5f, 0.2f } },   // a pre-delay shorter than a run
    };
    const int blockLengths[] = { 256, 1, 37, 256, 200, 600, 13, 64, 255, 17 };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("rate " + std::to_string (row.rate) + ", size " + std::to_string (row.s.size)
                      + ", depth " + std::to_string (row.s.modDepth));
        const int length = static_cast<int> (row.rate) / 2;

        // A noise burst, then the tail.
        std::vector<float> inL (static_cast<std::size_t> (length), 0.0f), inR = inL;
        unsigned seed = 12345u;
        for (std::size_t n = 0; n < 2000; ++n)
        {
            seed = seed * 1664525u + 1013904223u;
            inL[n] = static_cast<float> (seed >> 8) / 8388608.0f - 1.0f;
            inR[n] = 0.5f * inL[(n * 7) % 2000];
        }

        MatrixReverb single (0.0f), blocks (0.0f);
        single.setSampleRate (row.rate);
        blocks.setSampleRate (row.rate);
        const auto& s = row.s;

        std::vector<float> expectedL (inL.size()), expectedR (inL.size());
        for (std::size_t n = 0; n < inL.size(); ++n)
            single.processBlock (&inL[n], &inR[n], s.preDelay, s.size, s.decay, s.modFrequency, s.modDepth, s.damping, 1,
                                 &expectedL[n], &expectedR[n], 1);

        // In place, as the processor runs it.
        auto outL = inL, outR = inR;
        for (int done = 0, b = 0; done < length; ++b)
        {
            const int n = std::min (blockLengths[b % std::size (blockLengths)], length - done);
            blocks.process (&outL[static_cast<std::size_t> (done)], &outR[static_cast<std::size_t> (done)],
                            &outL[static_cast<std::size_t> (done)], &outR[static_cast<std::size_t> (done)], n,
                            s.preDelay, s.size, s.decay, s.modFrequency, s.modDepth, s.damping);
            done += n;
        }

        expectSameSamples (outL, outR, expectedL, expectedR);
    }
}

// Whole runs take a faster loop when every line of a network reaches past the
// run: both networks together, one of them alone (the other shorter, or no
// right channel), or neither for runs of fewer than sixteen samples. Fast
// swings and reads at a line's ends make single steps of that loop fall back
// to gathered reads. Each case must equal one call per sample, to the bit.
TEST (MatrixReverb, RunsOfEveryPathMatchSampleBySample)
{
    struct Row { const char* what; float rate; Settings s; bool stereo; std::vector<int> blocks; };
    const Row rows[] = {
        { "both networks bounded", 48000.0f, { 0.1f, 0.2f, 0.5f, 1.0f, 0.3f, 0.0f }, true, { 256, 64, 16, 15, 200, 37 } },
        { "left line 0 shorter than a run", 44100.0f, { 0.0f, 0.0f, 0.9f, 5.0f, 1.0f, 0.0f }, true, { 256, 255, 40 } },
        { "no right channel", 48000.0f, { 0.0f, 0.3f, 0.8f, 2.0f, 0.6f, 0.4f }, false, { 256, 19, 128 } },
        { "fast swing, largest size", 96000.0f, { 0.0f, 1.0f, 0.95f, 5.0f, 1.0f, -0.3f }, true, { 256, 72 } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const int length = static_cast<int> (row.rate) / 2;

        std::vector<float> inL (static_cast<std::size_t> (length), 0.0f), inR = inL;
        unsigned seed = 777u;
        for (std::size_t n = 0; n < 3000; ++n)
        {
            seed = seed * 1664525u + 1013904223u;
            inL[n] = static_cast<float> (seed >> 8) / 8388608.0f - 1.0f;
            inR[n] = -0.75f * inL[(n * 11) % 3000];
        }

        MatrixReverb single (0.0f), runs (0.0f);
        single.setSampleRate (row.rate);
        runs.setSampleRate (row.rate);
        const auto& s = row.s;

        std::vector<float> expectedL (inL.size()), expectedR (inL.size());
        for (std::size_t n = 0; n < inL.size(); ++n)
            single.processBlock (&inL[n], row.stereo ? &inR[n] : nullptr, s.preDelay, s.size, s.decay, s.modFrequency,
                                 s.modDepth, s.damping, 1, &expectedL[n], row.stereo ? &expectedR[n] : nullptr, 1);

        std::vector<float> outL (inL.size()), outR (inL.size());
        for (int done = 0, b = 0; done < length; ++b)
        {
            const int n = std::min (row.blocks[static_cast<std::size_t> (b) % row.blocks.size()], length - done);
            const auto at = static_cast<std::size_t> (done);
            runs.process (&inL[at], row.stereo ? &inR[at] : nullptr, &outL[at], row.stereo ? &outR[at] : nullptr, n,
                          s.preDelay, s.size, s.decay, s.modFrequency, s.modDepth, s.damping);
            done += n;
        }

        expectSameSamples (outL, outR, expectedL, expectedR);
    }
}
