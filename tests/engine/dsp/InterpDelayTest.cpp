/*
 * Checks a single delay line driven one sample at a time through the helpers below, or in runs and
 * pairs, against its own sample-by-sample rendering: delay limits, sample-rate changes, jumps
 * versus glides, the write path (feedback, damping, high-pass, wet gain), cross-feeding,
 * modulation, allocation-free rendering and fitted slot counts. Tests set the line's public fields
 * directly and read its state back. Setting jumpOnChange to false before a later setDelayTime is
 * what turns a change into a glide. Cross-feeding pairs point each line's crossSource at the
 * other's lastOutput, so the order in which the two render decides which output each one sees.
 */
#include "engine/dsp/InterpDelay.h"
#include "engine/framework/EngineRandom.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
// A line that passes what it is given: the write low-pass open, nothing fed back.
void prepare (InterpDelay& line, double rate = 48000.0)
{
    line.setSampleRate (rate);
    // With complement 1 and coefficient 0 the sample written is the input itself; a line left with
    // the constructed zeros writes nothing and stays silent (see
    // ZeroDampingMultipliersGiveSilence).
    line.dampingComplement = 1.0;
    line.dampingCoefficient = 0.0;
}

// Starts the output at zero: the in-place render in the reference test yields dry plus wet, so
// render adds its wet signal to what the output already holds, and a nonzero start would leak into
// the result.
double step (InterpDelay& line, double x)
{
    double out = 0.0;
    line.render (&x, &out);
    return out;
}

// Unit impulse at sample 0, then zeros; an echo at index d of the result means a delay of d
// samples.
std::vector<double> impulseResponse (InterpDelay& line, int length)
{
    std::vector<double> out (static_cast<std::size_t> (length));
    for (int n = 0; n < length; ++n)
        out[static_cast<std::size_t> (n)] = step (line, n == 0 ? 1.0 : 0.0);
    return out;
}

// Feeds a ramp: the line writes the sample number, so what it reads back tells
// how far behind the write it read (to within the interpolator's small error
// at fractional positions, exactly at whole ones).
struct RampProbe
{
    // The line under test and the next ramp value, which is also the count of samples fed so far.
    InterpDelay& line;
    double n = 0.0;

    // For a delay of 1000, feeding 1500 reads back 500, so d is 1000. Until the ring holds ramp
    // values the output is 0 and d equals n, which is why tests run the probe past the delay
    // before measuring.
    double delay()
    {
        const double out = step (line, n);
        const double d = n - out;
        n += 1.0;
        return d;
    }

    void run (int samples)
    {
        for (int i = 0; i < samples; ++i)
            delay();
    }
};
}

// The minimum is 10 ms of samples, truncated at 22.05 kHz, and the maximum 262143; zero and
// negative requests clamp up to the minimum.
TEST (InterpDelay, ImpulseComesOutExactlyAtTheLimitedDelay)
{
    struct Row { double rate; int request; int expected; };
    const Row rows[] = {
        { 48000.0, 1000, 1000 },
        { 48000.0, 481, 481 },
        { 48000.0, 480, 480 },     // the minimum, 10 ms
        { 48000.0, 0, 480 },
        { 48000.0, -25, 480 },
        { 48000.0, 262143, 262143 },
        { 48000.0, 300000, 262143 },
        { 44100.0, 0, 441 },
        { 22050.0, 0, 220 },       // the whole part of 220.5
        { 22050.0, 220, 220 },
        { 22050.0, 221, 221 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("rate " + std::to_string (row.rate) + ", request " + std::to_string (row.request));
        InterpDelay line;
        prepare (line, row.rate);
        line.setDelayTime (row.request);
        EXPECT_EQ (line.delaySamples, row.expected);

        // Ten samples past the expected echo also prove that nothing follows it.
        const auto out = impulseResponse (line, row.expected + 10);
        for (std::size_t n = 0; n < out.size(); ++n)
            ASSERT_EQ (out[n], static_cast<int> (n) == row.expected ? 1.0 : 0.0) << "at sample " << n;
    }
}

TEST (InterpDelay, SampleRateChangeRaisesTheMinimumButKeepsLongerDelays)
{
    InterpDelay line;
    prepare (line);
    line.setDelayTime (1000);

    // setSampleRate recomputes the minimum and raises delaySamples only if it falls below, so 1000
    // survives at 96 kHz but becomes 1920 at 192 kHz.
    line.setSampleRate (96000.0);     // minimum 960: 1000 stays
    EXPECT_EQ (line.delaySamples, 1000.0);
    line.setSampleRate (192000.0);    // minimum 1920
    EXPECT_EQ (line.delaySamples, 1920.0);

    const auto out = impulseResponse (line, 2000);
    // The peak's index shows that the raised delay acts on the audio and not only on the field.
    EXPECT_EQ (std::max_element (out.begin(), out.end()) - out.begin(), 1920);

    line.setSampleRate (0.0);         // nonsense rates leave the line as it was
    line.setSampleRate (std::nan (""));
    EXPECT_EQ (line.sampleRate, 192000.0);
    EXPECT_EQ (line.delaySamples, 1920.0);
}

// Even with jumpOnChange off, changes of 6000 samples or more (the rows' smallest) move the read
// point at once and leave speed at 1.
TEST (InterpDelay, ChangesOfAWholeGlideLengthOrMoreJump)
{
    struct Row { int from, to; };
    const Row rows[] = { { 10000, 4000 }, { 4000, 10000 }, { 20000, 1000 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::to_string (row.from) + " -> " + std::to_string (row.to));
        InterpDelay line;
        prepare (line);
        line.setDelayTime (row.from);
        line.jumpOnChange = false;

        RampProbe probe { line };
        // Running past the longer of the two delays fills both read points with ramp values before
        // the change.
        probe.run (std::max (row.from, row.to) + 100);
        line.setDelayTime (row.to);
        EXPECT_EQ (line.speed, 1.0);
        EXPECT_EQ (probe.delay(), row.to);
    }
}

// jumpOnChange is left as constructed here, and a 10-sample change still lands in full on the very
// next sample.
TEST (InterpDelay, JumpOnChangeJumpsEvenForSmallChanges)
{
    InterpDelay line;
    prepare (line);
    line.setDelayTime (5000);
    RampProbe probe { line };
    probe.run (5100);

    line.setDelayTime (5010);
    EXPECT_EQ (probe.delay(), 5010.0);
}

// speed is 2^(surplus/6000). The read point advances by speed while the write advances by 1, so
// the delay shrinks by speed−1 per sample. For 10000 to 9990, speed is about 1.001156, and the
// glide lasts 10/0.001156, about 8650 samples; 4000 to 9000 gives speed 0.561 and about 11400
// samples, inside the 13000 checked.
TEST (InterpDelay, GlidesRunAtTheirSpeedAndLandExactlyOnTheTarget)
{
    struct Row { int from, to; };
    const Row rows[] = {
        { 10000, 4001 },    // a surplus just under the glide length
        { 10000, 9990 },    // a small surplus
        { 4000, 9000 },     // lengthening
        { 10000, 10500 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::to_string (row.from) + " -> " + std::to_string (row.to));
        InterpDelay line;
        prepare (line);
        line.setDelayTime (row.from);
        line.jumpOnChange = false;

        RampProbe probe { line };
        probe.run (row.from + 100);

        const double surplus = row.from - row.to;
        line.setDelayTime (row.to);
        const double speed = std::exp2 (surplus / 6000.0);
        EXPECT_DOUBLE_EQ (line.speed, speed);

        // The read point moves by the speed per sample until the delay is the
        // target, then stays there, never passing it.
        const double expectedLength = std::abs (surplus / (speed - 1.0));
        // Shortening moves the measured delay down (direction −1), lengthening up.
        const double direction = surplus > 0.0 ? -1.0 : 1.0;
        double previous = probe.delay();
        int landedAt = -1;

        for (int n = 1; n < 13000; ++n)
        {
            const double d = probe.delay();
            // The 0.2 allowance covers the interpolator's error while the read point sits between
            // samples.
            ASSERT_GE ((d - previous) * direction, -0.2) << "turned back at sample " << n;
            ASSERT_GE ((row.to - d) * direction, -0.2) << "overshot at sample " << n;

            // Exact equality holds only once the read point rests on a whole sample, which marks
            // the landing.
            if (landedAt < 0 && d == row.to)
                landedAt = n;
            if (landedAt >= 0)
            {
                ASSERT_EQ (d, row.to) << "left the target at sample " << n;
            }

            previous = d;
        }

        ASSERT_GE (landedAt, 0) << "never landed on the target";
        EXPECT_NEAR (landedAt, expectedLength, 2.0);
        // Landing also resets speed to 1, so the line stays put afterwards.
        EXPECT_EQ (line.speed, 1.0);
    }
}

TEST (InterpDelay, WritePathShapesTheEchoes)
{
    struct Row
    {
        const char* name;
        std::function<void (InterpDelay&)> setUp;
        std::vector<std::pair<int, double>> expected;    // sample, value
    };

    // Feedback 0.5 subtracted gives 1, −0.5, 0.25, −0.125 at each multiple of 1000. Damping
    // 0.5/0.5 gives the one-pole response 0.5, 0.25, 0.125. The constructed high-pass settings
    // pass the impulse unchanged, and gain 0.5 with no feedback gives 0.5 then −0.5.
    const Row rows[] = {
        { "feedback is subtracted, so echoes alternate in sign",
          [] (InterpDelay& l) { l.feedback = 0.5; },
          { { 1000, 1.0 }, { 2000, -0.5 }, { 3000, 0.25 }, { 4000, -0.125 } } },
        { "damping low-passes what is written",
          [] (InterpDelay& l) { l.dampingComplement = 0.5; l.dampingCoefficient = 0.5; },
          { { 999, 0.0 }, { 1000, 0.5 }, { 1001, 0.25 }, { 1002, 0.125 } } },
        { "high-pass with b0 1 and a1 1 passes the signal",
          [] (InterpDelay& l) { l.highPassOn = true; },
          { { 1000, 1.0 }, { 1001, 0.0 }, { 1500, 0.0 } } },
        { "high-pass with b0 0.5 and a1 0 differentiates",
          [] (InterpDelay& l) { l.highPassOn = true; l.highPassGain = 0.5; l.highPassFeedback = 0.0; },
          { { 1000, 0.5 }, { 1001, -0.5 }, { 1002, 0.0 } } },
        { "wet gain scales the output",
          [] (InterpDelay& l) { l.wetGain = 0.45; },
          { { 1000, 0.45 }, { 1001, 0.0 } } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        InterpDelay line;
        prepare (line);
        line.setDelayTime (1000);
        row.setUp (line);

        const auto out = impulseResponse (line, 4100);
        // Samples 0 to 998 must be silent; sample 999 is checked by the damping row itself.
        for (int n = 0; n < 999; ++n)
            ASSERT_EQ (out[static_cast<std::size_t> (n)], 0.0) << "early output at sample " << n;
        for (const auto& [n, value] : row.expected)
            EXPECT_NEAR (out[static_cast<std::size_t> (n)], value, 1e-12) << "at sample " << n;
    }
}

TEST (InterpDelay, CrossFeedTakesThePartnersPreviousOutputInverted)
{
    InterpDelay left, right;
    prepare (left);
    prepare (right);
    left.setDelayTime (700);
    right.setDelayTime (500);
    left.crossSource = &right.lastOutput;
    right.crossSource = &left.lastOutput;
    left.crossGain = 0.5;
    right.crossGain = 0.5;

    std::vector<double> outLeft, outRight;
    for (int n = 0; n < 3000; ++n)
    {
        outLeft.push_back (step (left, 0.0));
        outRight.push_back (step (right, n == 0 ? 1.0 : 0.0));
    }

    // Right echoes the impulse at 500. The left line renders first, so it
    // takes right's output a sample late (501), inverted and halved, and echoes
    // it 700 later; right takes left's output of the same sample (1201) and
    // echoes it 500 later; and so on.
    const std::vector<std::pair<int, double>> expectedLeft { { 1201, -0.5 }, { 2402, -0.125 } };
    // Each hop halves and inverts: right's 1701 echo is (−0.5)·(−0.5) = 0.25, left takes it at
    // 1702 and echoes −0.125 at 2402, and right echoes 0.0625 at 2902.
    const std::vector<std::pair<int, double>> expectedRight { { 500, 1.0 }, { 1701, 0.25 }, { 2902, 0.0625 } };

    // Every sample that is not listed must be exactly zero, so stray or early echoes also fail.
    const auto check = [] (const std::vector<double>& out, const std::vector<std::pair<int, double>>& expected)
    {
        for (std::size_t n = 0; n < out.size(); ++n)
        {
            const auto hit = std::find_if (expected.begin(), expected.end(),
                                           [n] (const auto& e) { return e.first == static_cast<int> (n); });
            EXPECT_NEAR (out[n], hit != expected.end() ? hit->second : 0.0, 1e-12) << "at sample " << n;
        }
    };
    check (outLeft, expectedLeft);
    check (outRight, expectedRight);
}

TEST (InterpDelay, ZeroDampingMultipliersGiveSilence)
{
    // With both damping multipliers at zero the write path stores zeros, so any input, here
    // random, renders silence.
    InterpDelay line;    // multipliers as constructed: both 0
    line.setSampleRate (48000.0);
    line.setDelayTime (500);

    for (int n = 0; n < 5000; ++n)
        ASSERT_EQ (step (line, kestrow::EngineRandom::nextUnit() * 2.0 - 1.0), 0.0) << "at sample " << n;
}

TEST (InterpDelay, ModulationSwingsAroundTheSetDelayForAMinute)
{
    struct Row { double depth, rate; double minimumSwing; };
    const Row rows[] = {
        { 0.2, 0.1, 100.0 },     // the processor's defaults: a slow, wide swing
        { 0.25, 7.0, 40.0 },     // fastest and deepest setting
        { 0.05, 0.05, 20.0 },    // slowest
    };

    constexpr double rate = 48000.0;
    constexpr int delay = 9600;

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("depth " + std::to_string (row.depth) + ", rate " + std::to_string (row.rate));
        InterpDelay line;
        prepare (line, rate);
        line.setDelayTime (delay);
        line.jumpOnChange = false;
        line.modDepth = row.depth;
        line.modRate = row.rate;
        // Phase step per sample, in table entries, for a swing at 0.05 + rate Hz; at 0.1 Hz and 48
        // kHz that is modTableSize·0.15/48000.
        line.modIncrement = InterpDelay::modTableSize / rate * (0.05 + row.rate);

        RampProbe probe { line };
        probe.run (delay + 10);

        const int minute = static_cast<int> (60.0 * rate);
        // Extremes start at the set delay so the swing is measured around it.
        double sum = 0.0, lowest = delay, highest = delay;
        for (int n = 0; n < minute; ++n)
        {
            const double d = probe.delay();
            sum += d;
            lowest = std::min (lowest, d);
            highest = std::max (highest, d);
        }

        // Over a minute the swing averages out to within 3 samples of 9600, is wider than the
        // row's minimum, and stays under half the delay (4800).
        EXPECT_NEAR (sum / minute, delay, 3.0);
        EXPECT_GT (highest - lowest, row.minimumSwing);    // the modulation did run
        EXPECT_LT (highest - lowest, 0.5 * delay);
    }
}

TEST (InterpDelay, ModulationOffLeavesTheDelayFixed)
{
    InterpDelay line;
    prepare (line);
    line.setDelayTime (2000);
    // Modulation off must ignore depth and increment entirely: the phase never moves and the delay
    // stays exactly 2000.
    line.modulationOn = false;
    line.modDepth = 0.25;
    line.modIncrement = 1.0;

    RampProbe probe { line };
    probe.run (2010);
    for (int n = 0; n < 48000; ++n)
        ASSERT_EQ (probe.delay(), 2000.0);
    EXPECT_EQ (line.modPhase, 0.0);
}

TEST (InterpDelay, RenderAndRetimingDoNotAllocate)
{
    InterpDelay a, b;
    for (auto* line : { &a, &b })
    {
        prepare (*line);
        // Gliding, high-pass, feedback, cross-feed and modulation all on, so each path that might
        // allocate is exercised.
        line->jumpOnChange = false;
        line->highPassOn = true;
        line->feedback = 0.3;
        line->crossGain = 0.2;
        line->modDepth = 0.2;
        line->modIncrement = 1.0;
    }
    a.crossSource = &b.lastOutput;
    b.crossSource = &a.lastOutput;

    ulka::test::AllocationCounter counter;
    double sum = 0.0;
    for (int n = 0; n < 48000; ++n)
    {
        // Every 4800 samples a retimes upward (2000 to 6320) and b downward (3000 to 2784), so
        // glides start in the middle of rendering.
        if (n % 4800 == 0)
        {
            a.setDelayTime (2000 + n / 10);
            b.setDelayTime (3000 - n / 20);
        }
        double x = n < 100 ? 1.0 : 0.0, out = 0.0;
        a.render (&x, &out);
        b.render (&x, &out);
        sum += out;
    }
    EXPECT_EQ (counter.count(), 0u);
    // A finite sum shows the combined feedback and cross-feed did not blow up.
    EXPECT_TRUE (std::isfinite (sum));
}

// A run renders what the same samples rendered one at a time would, and leaves
// the line in the same state, for plain lines (whole-sample copies, the plain
// loop when the delay is shorter than a run, glides landing inside a run) and
// for lines that take the general path.
TEST (InterpDelay, RunsMatchSampleBySampleRendering)
{
    struct Case
    {
        const char* name;
        std::function<void (InterpDelay&)> setUp;
    };

    const std::vector<Case> cases {
        { "plain, whole-sample delay", [] (InterpDelay& l) { l.setDelayTime (700); } },
        { "plain, damped", [] (InterpDelay& l) { l.setDelayTime (530); l.dampingComplement = 0.75; l.dampingCoefficient = 0.25; } },
        { "plain, a delay shorter than a run", [] (InterpDelay& l) { l.setSampleRate (8000.0); l.setDelayTime (100); } },
        { "plain, gliding to a shorter delay",
          [] (InterpDelay& l) { l.setDelayTime (1000); l.jumpOnChange = false; l.setDelayTime (960); } },
        { "plain, gliding to a longer delay",
          [] (InterpDelay& l) { l.setDelayTime (600); l.jumpOnChange = false; l.setDelayTime (650); } },
        { "feedback", [] (InterpDelay& l) { l.setDelayTime (600); l.feedback = 0.5; } },
        { "modulated", [] (InterpDelay& l) { l.setDelayTime (800); l.modulationOn = true; l.modDepth = 1.0; } },
        { "high-passed", [] (InterpDelay& l) { l.setDelayTime (600); l.highPassOn = true; l.highPassGain = 0.9; l.highPassFeedback = 0.8; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Two identical lines with a 16384-sample ring: one renders per sample, the other in runs.
        InterpDelay sampled (16384), run (16384);

        for (auto* line : { &sampled, &run })
        {
            prepare (*line);
            // Modulation is switched off before setUp, so only the "modulated" case turns it on.
            line->modulationOn = false;
            c.setUp (*line);
        }

        // Reseeding makes the input the same for every case and every run of the test.
        kestrow::EngineRandom::reseed (7);
        std::vector<double> input (20000);
        for (auto& x : input)
            x = kestrow::EngineRandom::nextUnit() - 0.5;

        std::vector<double> expected (input.size()), actual (input.size());
        for (std::size_t n = 0; n < input.size(); ++n)
            expected[n] = step (sampled, input[n]);

        // Runs of varied length, including single samples and runs that
        // cross the ring's end.
        const int lengths[] = { 1, 256, 37, 200, 3, 256, 129 };
        std::size_t n = 0;
        for (int k = 0; n < input.size(); ++k)
        {
            const auto length = std::min (input.size() - n, static_cast<std::size_t> (lengths[k % 7]));
            run.renderRun (&input[n], &actual[n], static_cast<int> (length));
            n += length;
        }

        for (std::size_t i = 0; i < input.size(); ++i)
            ASSERT_EQ (expected[i], actual[i]) << "sample " << i;

        // Equal outputs alone could hide diverging internals; read and write positions, filter
        // state, last output and glide state must match too.
        EXPECT_EQ (sampled.readPosition, run.readPosition);
        EXPECT_EQ (sampled.writeIndex, run.writeIndex);
        EXPECT_EQ (sampled.filterState, run.filterState);
        EXPECT_EQ (sampled.lastOutput, run.lastOutput);
        EXPECT_EQ (sampled.isGliding(), run.isGliding());
    }
}

// A cross-feeding pair rendered a block at a time may take a run's reads
// before its writes when its lines are longer than the run; glides, short
// lines and swings that reach across the run take the sample-by-sample way.
// Every block must equal render on the two lines in turn, sample by sample,
// to the bit.
TEST (InterpDelay, PairBlocksMatchRenderingSampleBySample)
{
    struct Row
    {
        const char* name;
        int ringSamples;
        int firstDelay, secondDelay, retimeTo;
        double feedback, crossGain, depth, rate;
        bool highPass, modulation;
        // Added to readPosition after the initial delays are set, so reads start between samples.
        double offset = 0.0;    // moves the read points off whole samples at the start
    };
    const Row rows[] = {
        { "everyday, then a glide", InterpDelay::ringSize, 9600, 12000, 8000, 0.5, 0.0, 0.2, 0.1, true, true },
        { "crossover", InterpDelay::ringSize, 9600, 7000, 9700, 0.0, 0.6, 0.2, 0.1, true, true },
        { "shortest, fastest and deepest", InterpDelay::ringSize, 480, 500, 480, 0.7, 0.0, 0.25, 7.0, true, true },
        { "shortest, swinging by half its length", InterpDelay::ringSize, 480, 520, 480, 0.7, 0.0, 2.0, 1.0, true, true },
        { "longest, swinging past the ring", InterpDelay::ringSize, InterpDelay::maxDelay, 200000, 150000, 0.3, 0.3, 0.25, 0.05, true, true },
        { "no modulation, no high-pass", InterpDelay::ringSize, 3000, 2999, 3000, 0.6, 0.2, 0.0, 0.1, false, false },
        { "short ring", 4096, 1000, 3000, 4000, 0.5, 0.2, 0.2, 3.0, true, true },
        { "between samples, whole steps", InterpDelay::ringSize, 2000, 2500, 2000, 0.4, 0.0, 0.0, 0.1, false, false, 0.5 },
        // Read points near the ring's start with too fine a fraction to
        // survive the steps past powers of two: they round on their way up.
        { "between samples, rounding steps", 4096, 4000, 3990, 3950, 0.4, 0.2, 0.0, 0.1, true, false, 0.1 },
    };
    const int blockLengths[] = { 256, 1, 37, 256, 200, 600, 13, 64, 255 };
    constexpr int length = 60000;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);

        InterpDelay a1 (row.ringSamples), a2 (row.ringSamples), b1 (row.ringSamples), b2 (row.ringSamples);
        for (auto* line : { &a1, &a2, &b1, &b2 })
        {
            line->setSampleRate (48000.0);
            line->feedback = row.feedback;
            line->crossGain = row.crossGain;
            line->wetGain = 0.45;
            line->dampingComplement = 0.7;
            line->dampingCoefficient = 0.3;
            line->highPassOn = row.highPass;
            line->highPassGain = 0.97;
            line->highPassFeedback = 0.94;
            line->modulationOn = row.modulation;
            line->modDepth = row.depth;
            line->modRate = row.rate;
            // Phase step per sample for a swing at the line's base rate plus the row's rate.
            line->modIncrement = InterpDelay::modTableSize / 48000.0 * (line->modBaseRate + row.rate);
        }
        a1.crossSource = &a2.lastOutput;
        a2.crossSource = &a1.lastOutput;
        b1.crossSource = &b2.lastOutput;
        b2.crossSource = &b1.lastOutput;
        for (auto* line : { &a1, &b1 })
            line->setDelayTime (row.firstDelay);
        for (auto* line : { &a2, &b2 })
            line->setDelayTime (row.secondDelay);
        for (auto* line : { &a1, &a2, &b1, &b2 })
        {
            // Set after the initial setDelayTime, so the start jumps but the later retime of the
            // first lines glides.
            line->jumpOnChange = false;
            line->readPosition += row.offset;
        }

        std::vector<double> left (length, 0.0), right (length, 0.0);
        // Noise only in the first 4000 samples; the rest is zero, so later output comes from
        // echoes, feedback and cross-feed alone.
        for (int n = 0; n < 4000; ++n)
        {
            left[static_cast<std::size_t> (n)] = kestrow::EngineRandom::nextUnit() * 2.0 - 1.0;
            right[static_cast<std::size_t> (n)] = kestrow::EngineRandom::nextUnit() - 0.5;
        }

        auto expectedLeft = left, expectedRight = right;
        bool retimed = false;
        for (int done = 0, block = 0; done < length; ++block)
        {
            const int n = std::min (blockLengths[block % std::size (blockLengths)], length - done);

            // The new time arrives between blocks, as from the host.
            if (! retimed && done >= length / 3)
            {
                a1.setDelayTime (row.retimeTo);
                b1.setDelayTime (row.retimeTo);
                retimed = true;
            }

            // a1 renders before a2 on each sample, the order renderPair must reproduce, since each
            // line reads the other's lastOutput.
            for (int j = done; j < done + n; ++j)
            {
                const auto k = static_cast<std::size_t> (j);
                a1.render (&expectedLeft[k], &expectedLeft[k]);
                a2.render (&expectedRight[k], &expectedRight[k]);
            }
            InterpDelay::renderPair (b1, b2, &left[static_cast<std::size_t> (done)], &right[static_cast<std::size_t> (done)], n);
            done += n;
        }

        for (std::size_t n = 0; n < left.size(); ++n)
        {
            ASSERT_EQ (left[n], expectedLeft[n]) << "left at sample " << n;
            ASSERT_EQ (right[n], expectedRight[n]) << "right at sample " << n;
        }
        // Read position of the retimed line and modulation phase of its partner must end equal,
        // not only the audio.
        EXPECT_EQ (b1.readPosition, a1.readPosition);
        EXPECT_EQ (b2.modPhase, a2.modPhase);
    }
}

// A line told the longest delay its owner asks for stores its samples in
// fewer slots than its ring has. Whatever it is asked within that, at any
// rate, gliding or not, it must render what a line using every slot renders,
// to the bit; a change of rate fits the slots anew.
TEST (InterpDelay, FittedSlotsRenderAsTheWholeRing)
{
    struct Row
    {
        const char* name;
        double rate, longestSeconds;
        int firstDelay, glideTo;     // in samples; 0 for none
        double damping;
        int expectedSlots;
    };
    // expectedSlots is a power of two set by the rate and the longest delay asked for; at 1 s and
    // 48 kHz it is capped at the ring's 16384.
    const Row rows[] = {
        { "pan stage, 44.1 kHz, open", 44100.0, 0.001, 0, 0, 0.0, 512 },
        { "pan stage, 48 kHz, damped", 48000.0, 0.001, 30, 0, 0.25, 512 },
        { "pan stage, 192 kHz, damped", 192000.0, 0.001, 0, 0, 0.2, 2048 },
        { "the floor and the reach fill the slots", 50800.0, 0.001, 0, 0, 0.1, 512 },
        { "the floor just past them", 51000.0, 0.001, 0, 0, 0.1, 1024 },
        { "gliding out to the longest", 48000.0, 0.02, 500, 960, 0.25, 1024 },
        { "gliding in from the longest", 96000.0, 0.02, 1920, 1000, 0.0, 2048 },
        { "longer than the ring holds", 48000.0, 1.0, 0, 0, 0.0, 16384 },
    };
    const int runLengths[] = { 256, 1, 37, 256, 200, 13, 255 };
    constexpr int length = 30000;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        InterpDelay whole (16384), fitted (16384, row.longestSeconds);

        for (auto* line : { &whole, &fitted })
        {
            prepare (*line, row.rate);
            line->modulationOn = false;
            line->dampingComplement = 1.0 - row.damping;
            line->dampingCoefficient = row.damping;
            line->setDelayTime (row.firstDelay);
            line->jumpOnChange = false;
        }
        // slotMask is one less than the slot count, so adding 1 gives the count.
        EXPECT_EQ (fitted.slotMask + 1, row.expectedSlots);

        kestrow::EngineRandom::reseed (11);
        std::vector<double> input (length), expected (length), actual (length);
        for (auto& x : input)
            x = kestrow::EngineRandom::nextUnit() - 0.5;

        bool glided = false;
        for (int n = 0, k = 0; n < length; ++k)
        {
            // The glide starts once, between runs, after 4000 samples, on both lines alike.
            if (n >= 4000 && row.glideTo > 0 && ! glided)
            {
                for (auto* line : { &whole, &fitted })
                    line->setDelayTime (row.glideTo);
                EXPECT_TRUE (fitted.isGliding());
                glided = true;
            }

            const int run = std::min (length - n, runLengths[k % 7]);
            const auto at = static_cast<std::size_t> (n);
            whole.renderRun (&input[at], &expected[at], run);
            fitted.renderRun (&input[at], &actual[at], run);
            n += run;
        }

        for (std::size_t i = 0; i < input.size(); ++i)
            ASSERT_EQ (expected[i], actual[i]) << "sample " << i;
        EXPECT_EQ (whole.readPosition, fitted.readPosition);
        EXPECT_EQ (whole.delaySamples, fitted.delaySamples);
        // Every glide here lands within the 30000 samples rendered.
        EXPECT_FALSE (fitted.isGliding());
    }

    // A new rate refits the slots, silent, and the delay follows the rate.
    InterpDelay line (16384, 0.001);
    prepare (line, 48000.0);
    // One sample of signal is written before the rate changes.
    step (line, 1.0);
    line.setSampleRate (96000.0);
    EXPECT_EQ (line.slotMask + 1, 1024);
    // At 96 kHz the 10 ms minimum is 960 samples, so the delay follows the new rate.
    EXPECT_EQ (line.delaySamples, 960.0);
    const auto response = impulseResponse (line, 1100);
    // Only the new impulse appears; the sample written before the refit was cleared with the
    // slots.
    EXPECT_EQ (std::count (response.begin(), response.end(), 1.0), 1);
    EXPECT_EQ (response[960], 1.0);
}
