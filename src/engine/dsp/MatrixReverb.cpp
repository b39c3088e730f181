// Map. process runs a block in runs per channel; each run is read, damped
// and written by one of three paths, all with the same kernels (lineDelayOf,
// readPointOf, interpolate, dampStep):
//   stepNetwork          one sample, all eight lines in an F32x8
//   readLines + damp     a run whose reads are checked against its writes
//   readAndDamp          a run whose lines are bounded clear of its writes,
//                        one or two networks side by side
// then writeLines. process is built for AVX2 and for any x86-64 (Simd.h).
// Guarded by MatrixReverb.BlocksOfAnyLengthMatchSampleBySample,
// MatrixReverb.RunsOfEveryPathMatchSampleBySample and the processor's
// SimdVariants test.

#include "engine/dsp/MatrixReverb.h"

#include "engine/dsp/Simd.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <new>

// The block loop is built for AVX2 and for any x86-64 (see Simd.h). The
// AVX2 variant runs the eight lines in one register; both variants give the
// same results to the bit.

namespace
{
namespace simd = kestrow::simd;
using simd::F32x8;
using simd::F64x8;
using simd::I32x8;

constexpr int lineMargin = 8;
constexpr double twoPiDouble = 6.283185307179586;

// Anything faster than this is not an audio rate; it would also overflow the
// buffer sizes.
constexpr float maxSampleRate = 10.0e6f;

bool usableRate (float rate)
{
    return rate > 0.0f && rate <= maxSampleRate;
}

// nothrow: a failed allocation leaves the line or pre-delay without a buffer,
// which then stays silent instead of taking the host down.
std::unique_ptr<float[]> zeroedBuffer (int size)
{
    return std::unique_ptr<float[]> (new (std::nothrow) float[static_cast<std::size_t> (size)]());
}

// The feedback mix through the 8 x 8 Sylvester-Hadamard matrix (row k,
// column j is -1 when k and j share an odd number of set bits), as a fast
// Walsh-Hadamard transform: 24 additions instead of 64 multiply-adds, the same
// sums up to the order in which float roundings fall. T is a float, or a
// vector of one line's values at several samples.
template <typename T>
ULKA_ALWAYS_INLINE void hadamardTransform (T* x) noexcept
{
    // Written out: the compiler keeps all eight values in registers.
    const T a0 = x[0] + x[1], a1 = x[0] - x[1], a2 = x[2] + x[3], a3 = x[2] - x[3];
    const T a4 = x[4] + x[5], a5 = x[4] - x[5], a6 = x[6] + x[7], a7 = x[6] - x[7];

    const T b0 = a0 + a2, b2 = a0 - a2, b1 = a1 + a3, b3 = a1 - a3;
    const T b4 = a4 + a6, b6 = a4 - a6, b5 = a5 + a7, b7 = a5 - a7;

    x[0] = b0 + b4;
    x[4] = b0 - b4;
    x[1] = b1 + b5;
    x[5] = b1 - b5;
    x[2] = b2 + b6;
    x[6] = b2 - b6;
    x[3] = b3 + b7;
    x[7] = b3 - b7;
}

// Base line lengths in seconds: primes, so the echoes do not line up.
constexpr float baseLineSeconds[MatrixReverb8x8::numLines] = {
    0.007f, 0.011f, 0.013f, 0.017f, 0.019f, 0.023f, 0.029f, 0.031f
};

// The size control stretches the lines up to this factor.
constexpr float maxLengthFactor = 10.0f;

void updateCoefficient (MatrixReverb8x8::OnePole& filter, float cutoff)
{
    if (cutoff != filter.cutoff)
    {
        filter.cutoff = cutoff;
        filter.coefficient = 1.0f - std::exp (-(cutoff * filter.radiansPerSample));
    }
}
}

//==============================================================================
void MatrixReverb8x8::setSampleRate (float rate)
{
    // Each line holds the longest delay it is ever asked for: ten times its
    // base length at the largest size, plus the modulator's and the channel
    // offset's swing (1.5 ms together), plus a margin. Longer requests, which
    // the parameter ranges never make, are limited to that. A vector's
    // margin at either end lets the block loop load a vector from a line's
    // ends before it knows whether it takes the values.
    int total = lineMargin;
    for (std::size_t k = 0; k < numLines; ++k)
    {
        const float seconds = baseLineSeconds[k] * maxLengthFactor + 0.005f;
        const int longest = static_cast<int> (seconds * rate);
        lineStart[k] = total;
        lineSize[k] = longest + 2;
        longestDelay[k] = static_cast<float> (longest);
        writeIndex[k] = 0;
        total += lineSize[k];
    }

    sampleRate = rate;
    buffer = zeroedBuffer (total + lineMargin);

    // The coefficients belong to the old rate: forget their cutoffs so that
    // the next sample remakes them, or the damping would sit at cutoffs
    // scaled by the change of rate until the damping setting moved.
    const auto radians = static_cast<float> (twoPiDouble / static_cast<double> (rate));
    for (auto* filter : { &highCut, &lowCut })
    {
        filter->radiansPerSample = radians;
        filter->cutoff = -1.0f;
    }
    dampingSetting = std::numeric_limits<float>::quiet_NaN();

    sizeScale = 1.0f;

    feedback.fill (0.0f);
    lineOutputs.fill (0.0f);
    highCut.state = 0.0f;
    lowCut.state = 0.0f;
}

void MatrixReverb8x8::setDamping (float damping) noexcept
{
    // Most blocks bring the setting of the one before. A NaN setting, or
    // none yet, never compares equal and goes the long way.
    if (damping == dampingSetting)
        return;
    dampingSetting = damping;

    float c = damping;
    if (! (c > -1.0f))
        c = -1.0f;    // NaN as well
    else if (c > 1.0f)
        c = 1.0f;

    const float lowCutoff = std::max (0.0f, c);
    const float highCutoff = std::min (1.0f, c + 1.0f);
    updateCoefficient (lowCut, 1980.0f * lowCutoff * lowCutoff + 20.0f);
    updateCoefficient (highCut, 19980.0f * highCutoff * highCutoff + 20.0f);
}

namespace
{
// The modulator's phase, one sample on, kept in 0..1.
ULKA_ALWAYS_INLINE void advancePhase (float& phase, float step) noexcept
{
    phase += step;

    // A phase still in range passes the tests below untouched; taking it
    // on a branch keeps them off the serial chain of additions.
    if (__builtin_expect (phase >= 0.0f && phase < 1.0f, 1))
        return;

    if (phase >= 1.0f)
        phase -= 1.0f;
    else if (phase < 0.0f)
        phase += 1.0f;
    if (! (phase >= 0.0f && phase < 1.0f))
        phase = 0.0f;
}

// Eight lanes, one per line (two SSE registers, or one AVX register).
// A line's array as a vector of its eight values.
template <typename Vector, typename Array>
ULKA_ALWAYS_INLINE void load (Vector& v, const Array& a) noexcept
{
    v = simd::load<Vector> (a);
}

template <typename Array, typename Vector>
ULKA_ALWAYS_INLINE void store (Array& a, const Vector& v) noexcept
{
    simd::store (a, v);
}

// The kernels of the reads and the damping, which the per-sample step
// (stepNetwork), the checked run (readLines, damp) and the bounded run
// (readAndDamp) share.

// A line's delay in samples for its length in seconds, held in 0..longest
// (a NaN gives 0). For one line (float) or eight (F32x8).
template <typename V>
ULKA_ALWAYS_INLINE V lineDelayOf (const V& seconds, float sampleRate, const V& longest) noexcept
{
    const V zero {};
    V d = seconds * sampleRate;
    d = d > zero ? d : zero;
    return d > longest ? longest : d;
}

// The read point d samples behind the write index w, wrapped into a ring of
// sizeF samples: its whole sample i and its fraction.
ULKA_ALWAYS_INLINE void readPointOf (const F32x8& w, const F32x8& d, const F32x8& sizeF, I32x8& i, F32x8& fraction) noexcept
{
    F32x8 r = w - d;
    r = r < F32x8 {} ? r + sizeF : r;
    i = simd::convert<I32x8> (r);
    fraction = r - simd::convert<F32x8> (i);
}

// The linear read between the samples before and at the read point.
ULKA_ALWAYS_INLINE F32x8 interpolate (const F32x8& early, const F32x8& late, const F32x8& fraction) noexcept
{
    return early + (late - early) * fraction;
}

// The damping stage on line 0's output v: a one-pole low cut, then a
// one-pole high cut on what passes it. Returns the damped value.
ULKA_ALWAYS_INLINE float dampStep (float v, float& low, float& high, float lowCoefficient, float highCoefficient) noexcept
{
    low += (v - low) * lowCoefficient;
    high += ((v - low) - high) * highCoefficient;
    return high;
}

// The interpolated read's two values for each lane, from b at the lanes'
// indexes: through memory, as element by element out of a register costs
// more.
ULKA_ALWAYS_INLINE void gather (const float* b, const I32x8& before, const I32x8& at, F32x8& early, F32x8& late) noexcept
{
    constexpr int n = MatrixReverb8x8::numLines;
    alignas (32) int beforeIndex[n], atIndex[n];
    alignas (32) float earlyValues[n], lateValues[n];
    std::memcpy (beforeIndex, &before, sizeof (beforeIndex));
    std::memcpy (atIndex, &at, sizeof (atIndex));
    for (int k = 0; k < n; ++k)
    {
        earlyValues[k] = b[beforeIndex[k]];
        lateValues[k] = b[atIndex[k]];
    }

    std::memcpy (&early, earlyValues, sizeof (early));
    std::memcpy (&late, lateValues, sizeof (late));
}

// The body of MatrixReverb8x8::step, inlined into each instruction-set
// variant of the block loop. The eight lines run across the lanes; each
// lane's operations are those of a single line read on its own.
ULKA_ALWAYS_INLINE float stepNetwork (MatrixReverb8x8& net, float input, float g, float lengthFactor, float offset) noexcept
{
    constexpr int n = MatrixReverb8x8::numLines;
    auto mixed = net.feedback;
    hadamardTransform (mixed.data());

    float* const b = net.buffer.get();
    I32x8 start, size, w;
    load (start, net.lineStart);
    load (size, net.lineSize);
    load (w, net.writeIndex);

    // The writes first: a line read at no delay reads this very sample.
    F32x8 x;
    load (x, mixed);
    x = x * g + input;
    {
        // Through memory: element by element out of a register costs more.
        alignas (32) int where[n];
        alignas (32) float what[n];
        const I32x8 target = start + w;
        std::memcpy (where, &target, sizeof (where));
        std::memcpy (what, &x, sizeof (what));
        for (int k = 0; k < n; ++k)
            b[where[k]] = what[k];
    }

    // Even lines lengthen with the modulator, odd lines shorten.
    const F32x8 base { baseLineSeconds[0], baseLineSeconds[1], baseLineSeconds[2], baseLineSeconds[3],
                        baseLineSeconds[4], baseLineSeconds[5], baseLineSeconds[6], baseLineSeconds[7] };
    const F32x8 swing { offset, -offset, offset, -offset, offset, -offset, offset, -offset };
    F32x8 longest;
    load (longest, net.longestDelay);

    const F32x8 d = lineDelayOf (base * lengthFactor + swing, net.sampleRate, longest);
    I32x8 i;
    F32x8 fraction;
    readPointOf (simd::convert<F32x8> (w), d, simd::convert<F32x8> (size), i, fraction);
    const I32x8 before = start + (i == 0 ? size - 1 : i - 1);
    const I32x8 at = start + (i >= size ? i - size : i);
    store (net.writeIndex, w + 1 >= size ? I32x8 {} : w + 1);

    F32x8 early, late;
    gather (b, before, at, early, late);

    F32x8 out = interpolate (early, late, fraction);

    // Line 0, the network's output, passes the damping stage.
    out[0] = dampStep (out[0], net.lowCut.state, net.highCut.state, net.lowCut.coefficient, net.highCut.coefficient);

    store (net.feedback, out);
    return out[0];
}

// Runs of samples, line by line. Within a run no line reads what the run
// itself writes when every line is longer than the run: then all of a run's
// reads can come first, line after line with the samples across the lanes,
// then the damping stage, then the feedback mix and the writes. Each value
// goes through the operations stepNetwork gives it, in its order: the results
// are the same to the bit.
constexpr int longestRun = 256;
constexpr int lanes = 8;
static_assert (lineMargin >= lanes, "the block loop loads a vector past either end of a line");

// Shorter runs, and those of lines too short for them, go sample by sample.
constexpr int shortestRun = 16;

struct RunScratch
{
    // Line k's output at sample j of the run is at outputs[k][j + 1];
    // outputs[k][0] is its output before the run, the first sample's feedback.
    alignas (32) float outputs[MatrixReverb8x8::numLines][longestRun + 2 * lanes];
};

// The run's network input and its line length offset, per sample, padded to
// whole vectors with values that keep the padded lanes' reads in range.
struct ChannelRun
{
    alignas (32) float input[longestRun + lanes];
    alignas (32) float offset[longestRun + lanes];
    float lowestOffset, highestOffset;
};

ULKA_ALWAYS_INLINE long long foldLanes (const I32x8& mask, bool all) noexcept
{
    long long q[4];
    std::memcpy (q, &mask, sizeof (q));
    return all ? (q[0] & q[1] & q[2] & q[3]) : (q[0] | q[1] | q[2] | q[3]);
}

// The line delay in samples for a swing, as stepNetwork computes it.
ULKA_ALWAYS_INLINE float lineDelay (float base, float swing, float sampleRate, float longest) noexcept
{
    return lineDelayOf (base + swing, sampleRate, longest);
}

// The reads of length samples of the network, from its sample first of the
// channel's run, into s.outputs. Returns false when a read would reach a
// sample the run writes; the network itself is not changed.
ULKA_ALWAYS_INLINE bool readLines (const MatrixReverb8x8& net, const ChannelRun& channel, int first, int length,
                                   float lengthFactor, RunScratch& s) noexcept
{
    constexpr int n = MatrixReverb8x8::numLines;
    const float* const b = net.buffer.get();
    const I32x8 iota { 0, 1, 2, 3, 4, 5, 6, 7 };
    const F32x8 zero {};
    const I32x8 none {};
    const I32x8 lastSample = none + (length - 1);

    for (int k = 0; k < n; ++k)
    {
        const auto line = static_cast<std::size_t> (k);
        const bool odd = (k & 1) != 0;
        const float* const swing = channel.offset + first;
        const float* const ring = b + net.lineStart[line];
        const int w0 = net.writeIndex[line];
        const I32x8 size = none + net.lineSize[line];
        const F32x8 sizeF = simd::convert<F32x8> (size);
        const F32x8 longest = zero + net.longestDelay[line];
        const float base = baseLineSeconds[k] * lengthFactor;
        float* const outputs = s.outputs[k];

        // The delay only grows with the swing, so these bound it over the
        // run. Each read lies within a sample of the delay behind the write
        // of its sample (the float rounding of the read point is far
        // smaller); a delay two samples longer than the run, and one short
        // of the longest (which reaches the next write), keeps every read
        // clear of the run's writes. Otherwise each read is checked.
        const float lowest = lineDelay (base, odd ? -channel.highestOffset : channel.lowestOffset,
                                        net.sampleRate, net.longestDelay[line]);
        const float highest = lineDelay (base, odd ? -channel.lowestOffset : channel.highestOffset,
                                         net.sampleRate, net.longestDelay[line]);
        const bool checkReads = ! (lowest >= static_cast<float> (length + 2) && highest <= net.longestDelay[line] - 1.0f);
        I32x8 reachesOwnWrites {};

        outputs[0] = net.feedback[line];

        for (int j = 0; j < length; j += lanes)
        {
            const I32x8 sample = iota + j;
            I32x8 w = sample + w0;
            w = w >= size ? w - size : w;

            // Odd lines shorten: base - x is base + (-x) to the bit.
            const F32x8 x = simd::load<F32x8> (swing + j);
            const F32x8 d = lineDelayOf (odd ? base - x : base + x, net.sampleRate, longest);

            I32x8 i;
            F32x8 fraction;
            readPointOf (simd::convert<F32x8> (w), d, sizeF, i, fraction);
            const I32x8 before = i == 0 ? size - 1 : i - 1;
            const I32x8 at = i >= size ? i - size : i;

            if (checkReads)
            {
                // How many samples after the run's first write each read
                // lies: up to this sample's own, the sequence has written it
                // already.
                I32x8 ageBefore = before - w0, ageAt = at - w0;
                ageBefore = ageBefore < 0 ? ageBefore + size : ageBefore;
                ageAt = ageAt < 0 ? ageAt + size : ageAt;
                reachesOwnWrites |= ((ageBefore <= sample) | (ageAt <= sample)) & (sample <= lastSample);
            }

            F32x8 early, late;
            const int firstAt = at[0];
            if (foldLanes ((at - iota == firstAt) & (before - iota == firstAt - 1), true) == -1)
            {
                // Consecutive samples, no wrap: two plain loads.
                early = simd::load<F32x8> (ring + firstAt - 1);
                late = simd::load<F32x8> (ring + firstAt);
            }
            else
            {
                gather (ring, before, at, early, late);
            }

            simd::store (outputs + 1 + j, interpolate (early, late, fraction));
        }

        if (foldLanes (reachesOwnWrites, false) != 0)
            return false;
    }
    return true;
}

// Line 0, the network's output, passes the damping stage: one network, or
// two side by side, whose filters then run at the same time.
ULKA_ALWAYS_INLINE void damp (MatrixReverb8x8& net, RunScratch& s, float* out, int length) noexcept
{
    float* const o = s.outputs[0] + 1;
    float low = net.lowCut.state, high = net.highCut.state;
    const float lowCoefficient = net.lowCut.coefficient, highCoefficient = net.highCut.coefficient;
    for (int j = 0; j < length; ++j)
    {
        o[j] = dampStep (o[j], low, high, lowCoefficient, highCoefficient);
        out[j] = 0.35f * o[j];
    }
    net.lowCut.state = low;
    net.highCut.state = high;
}


// The bounds of the offsets of a run, for boundLines and readLines.
struct OffsetBounds
{
    F32x8 lowest = F32x8 {} + std::numeric_limits<float>::infinity();
    F32x8 highest = F32x8 {} - std::numeric_limits<float>::infinity();
    I32x8 unordered {};

    ULKA_ALWAYS_INLINE void take (const F32x8& x) noexcept
    {
        lowest = x < lowest ? x : lowest;
        highest = x > highest ? x : highest;
        unordered |= x != x;
    }

    // A NaN among them leaves no bounds: then every read is checked.
    ULKA_ALWAYS_INLINE void storeTo (ChannelRun& channel) const noexcept
    {
        float low = lowest[0], high = highest[0];
        for (int q = 1; q < lanes; ++q)
        {
            low = std::min (low, lowest[q]);
            high = std::max (high, highest[q]);
        }
        const bool nan = foldLanes (unordered, false) != 0;
        channel.lowestOffset = nan ? std::numeric_limits<float>::quiet_NaN() : low;
        channel.highestOffset = nan ? std::numeric_limits<float>::quiet_NaN() : high;
    }
};

// The channels' line length offsets from the modulator's phases, eight
// samples at a time, with the operations a single sample takes (the sine
// table read with linear interpolation; the channels half a millisecond
// apart), and their bounds. The whole vectors from 0 cover the run.
ULKA_ALWAYS_INLINE void modulate (const MatrixReverb& reverb, const float* phases, int length, float depth,
                                  ChannelRun& left, ChannelRun& right) noexcept
{
    const float* const table = reverb.modSineTable.data();
    OffsetBounds leftBounds, rightBounds;

    for (int j = 0; j < length; j += lanes)
    {
        F32x8 p;
        p = simd::load<F32x8> (phases + j);
        const auto phase = simd::convert<F32x8> (simd::convert<F64x8> (p) * twoPiDouble);
        const F32x8 q = phase * reverb.modTableScale;

        // The phase stays in 0..1, so i stays below 2047; the limit only
        // guards against a phase that a non-finite frequency pushed out of
        // range.
        I32x8 i = simd::convert<I32x8> (q);
        i = i < 0 ? I32x8 {} : i;
        i = i > MatrixReverb::modTableSize - 2 ? I32x8 {} + (MatrixReverb::modTableSize - 2) : i;
        const F32x8 f = q - simd::convert<F32x8> (i);

        alignas (32) int index[lanes];
        alignas (32) float at[lanes], next[lanes];
        std::memcpy (index, &i, sizeof (index));
        for (int k = 0; k < lanes; ++k)
        {
            at[k] = table[index[k]];
            next[k] = table[index[k] + 1];
        }
        F32x8 a, b;
        a = simd::load<F32x8> (at);
        b = simd::load<F32x8> (next);

        const F32x8 modulation = depth * (a + (b - a) * f);
        const F32x8 l = -0.0005f + modulation;
        const F32x8 r = 0.0005f + modulation;
        simd::store (left.offset + j, l);
        simd::store (right.offset + j, r);
        leftBounds.take (l);
        rightBounds.take (r);
    }

    leftBounds.storeTo (left);
    rightBounds.storeTo (right);
}

// A network whose lines, over a whole run, read no sample the run writes
// and never reach the delay's limits, as the fused loop takes it.
struct BoundedNetwork
{
    MatrixReverb8x8* net;
    const ChannelRun* channel;
    RunScratch* scratch;
    float* out;
    const float* ring[MatrixReverb8x8::numLines];
    alignas (32) int lastFirst[MatrixReverb8x8::numLines];    // the last index a line's plain loads may start at
    alignas (32) int firstWrite[MatrixReverb8x8::numLines];   // the write index of the run's first sample
    I32x8 firstWrites[MatrixReverb8x8::numLines]; // the write indexes of the run's first eight samples
    I32x8 size[MatrixReverb8x8::numLines];
    F32x8 sizeF[MatrixReverb8x8::numLines];
    F32x8 base[MatrixReverb8x8::numLines];
};

// The line delays in samples for the lanes' swings, as lineDelay computes
// each.
ULKA_ALWAYS_INLINE void lineDelays (const F32x8& base, const F32x8& swing, float sampleRate, const F32x8& longest,
                                     F32x8& d) noexcept
{
    d = lineDelayOf (base + swing, sampleRate, longest);
}

// Whether every line of the network is bounded over the run, as readLines
// would find it without checking its reads; if so, fills b.
ULKA_ALWAYS_INLINE bool boundLines (MatrixReverb8x8& net, const ChannelRun& channel, int length, float lengthFactor,
                                    RunScratch& s, float* out, BoundedNetwork& b) noexcept
{
    // The eight lines across the lanes, each with the operations it would
    // take on its own: even lines lengthen with the swing, odd ones shorten.
    const F32x8 baseSeconds { baseLineSeconds[0], baseLineSeconds[1], baseLineSeconds[2], baseLineSeconds[3],
                               baseLineSeconds[4], baseLineSeconds[5], baseLineSeconds[6], baseLineSeconds[7] };
    const float lo = channel.lowestOffset, hi = channel.highestOffset;
    const F32x8 lowSwing { lo, -hi, lo, -hi, lo, -hi, lo, -hi };
    const F32x8 highSwing { hi, -lo, hi, -lo, hi, -lo, hi, -lo };
    const F32x8 base = baseSeconds * lengthFactor;
    F32x8 longest;
    load (longest, net.longestDelay);
    F32x8 lowest, highest;
    lineDelays (base, lowSwing, net.sampleRate, longest, lowest);
    lineDelays (base, highSwing, net.sampleRate, longest, highest);
    const I32x8 bounded = (lowest >= static_cast<float> (length + 2)) & (highest <= longest - 1.0f);
    if (foldLanes (bounded, true) != -1)
        return false;

    // Each line's values spread across the lanes, as the fused loop takes
    // them.
    I32x8 size;
    load (size, net.lineSize);
    const F32x8 sizeF = simd::convert<F32x8> (size);
    const I32x8 lastFirst = size - lanes;
    std::memcpy (b.lastFirst, &lastFirst, sizeof (b.lastFirst));
    std::memcpy (b.firstWrite, net.writeIndex.data(), sizeof (b.firstWrite));
    const I32x8 iota { 0, 1, 2, 3, 4, 5, 6, 7 };
    for (int k = 0; k < MatrixReverb8x8::numLines; ++k)
    {
        const auto line = static_cast<std::size_t> (k);
        b.ring[k] = net.buffer.get() + net.lineStart[line];
        b.size[k] = I32x8 {} + size[k];
        b.firstWrites[k] = iota + net.writeIndex[line];
        b.sizeF[k] = F32x8 {} + sizeF[k];
        b.base[k] = F32x8 {} + base[k];
    }

    b.net = &net;
    b.channel = &channel;
    b.scratch = &s;
    b.out = out;
    return true;
}

// Line k's read point at the eight samples from j: the whole-sample index
// and the fraction, as stepNetwork computes them. A bounded line's delay
// lies within its limits, so they need no clamping.
ULKA_ALWAYS_INLINE void boundedReadPoint (const BoundedNetwork& b, int k, const I32x8& j, const F32x8& offset, I32x8& i,
                                          F32x8& fraction) noexcept
{
    const I32x8& size = b.size[k];
    I32x8 w = b.firstWrites[k] + j;
    w = w >= size ? w - size : w;

    const F32x8 d = ((k & 1) != 0 ? b.base[k] - offset : b.base[k] + offset) * b.net->sampleRate;
    readPointOf (simd::convert<F32x8> (w), d, b.sizeF[k], i, fraction);
}

constexpr int cacheLineFloats = 16;
constexpr int prefetchDistance = 4 * cacheLineFloats;

// A hint to fetch the cache line floats after p. The address may lie past the
// line's ring, even past the buffer: a prefetch never faults, and the
// arithmetic is on the integer so no pointer leaves its array.
ULKA_ALWAYS_INLINE void prefetch (const float* p, int floats, bool forWriting) noexcept
{
    const auto address = reinterpret_cast<std::uintptr_t> (p) + static_cast<std::uintptr_t> (static_cast<std::intptr_t> (floats) * 4);
    if (forWriting)
        simd::prefetch<simd::Access::write> (reinterpret_cast<const void*> (address));
    else
        simd::prefetch (reinterpret_cast<const void*> (address));
}

// The reads and the damping stage of N bounded networks over a run, eight
// samples at a time with every line of every network in each step: the
// damping stage's serial chain then overlaps the next step's reads, and
// one test covers the step's reads of consecutive samples. The results
// are those of readLines and damp.
template <int N>
ULKA_ALWAYS_INLINE void readAndDamp (BoundedNetwork* nets, int length) noexcept
{
    constexpr int n = MatrixReverb8x8::numLines;
    const I32x8 iota { 0, 1, 2, 3, 4, 5, 6, 7 };

    float low[N], high[N], lowCoefficient[N], highCoefficient[N];
    for (int x = 0; x < N; ++x)
    {
        const auto& net = *nets[x].net;
        for (int k = 0; k < n; ++k)
            nets[x].scratch->outputs[k][0] = net.feedback[static_cast<std::size_t> (k)];
        low[x] = net.lowCut.state;
        high[x] = net.highCut.state;
        lowCoefficient[x] = net.lowCut.coefficient;
        highCoefficient[x] = net.highCut.coefficient;
    }

    // The lines' rings are far larger than the cache sees between two short
    // blocks, and each line is a separate stream, too many for the hardware
    // to follow: ask for the lines of the first reads up front, and in each
    // step for those a few steps on and for the run's writes.

    for (int x = 0; x < N; ++x)
    {
        F32x8 offset;
        offset = simd::load<F32x8> (nets[x].channel->offset);
        for (int k = 0; k < n; ++k)
        {
            I32x8 i;
            F32x8 fraction;
            boundedReadPoint (nets[x], k, I32x8 {}, offset, i, fraction);
            const float* const at = nets[x].ring[k] + i[0];
            for (int ahead = -lanes; ahead < prefetchDistance; ahead += cacheLineFloats)
                prefetch (at, ahead, false);
            prefetch (nets[x].ring[k] + nets[x].firstWrite[k], 0, true);
            prefetch (nets[x].ring[k] + nets[x].firstWrite[k], cacheLineFloats, true);
        }
    }

    for (int j = 0; j < length; j += lanes)
    {
        // Each line's eight reads as two plain loads, taken as long as
        // they are consecutive samples clear of the ring's ends; the one
        // test after the step sends it to the gathering reads otherwise.
        I32x8 consecutive = I32x8 {} - 1;
        bool inRing = true;
        const I32x8 jv = I32x8 {} + j;
        const float* reads[N][n];
        for (int x = 0; x < N; ++x)
        {
            F32x8 offset;
            offset = simd::load<F32x8> (nets[x].channel->offset + j);
            for (int k = 0; k < n; ++k)
            {
                I32x8 i;
                F32x8 fraction;
                boundedReadPoint (nets[x], k, jv, offset, i, fraction);

                // The buffer's margins keep the loads in it when they are
                // not taken.
                const int first = i[0];
                consecutive &= (i - iota) == simd::broadcastFirst (i);
                inRing = inRing & (static_cast<unsigned> (first - 1) < static_cast<unsigned> (nets[x].lastFirst[k]));
                const float* const at = nets[x].ring[k] + first;
                reads[x][k] = at;
                F32x8 early, late;
                early = simd::load<F32x8> (at - 1);
                late = simd::load<F32x8> (at);
                simd::store (nets[x].scratch->outputs[k] + 1 + j, interpolate (early, late, fraction));
            }
        }

        // One cache line on in each stream every other step.
        if ((j & cacheLineFloats) == 0)
        {
            for (int x = 0; x < N; ++x)
            {
                for (int k = 0; k < n; ++k)
                {
                    prefetch (reads[x][k], prefetchDistance, false);
                    prefetch (nets[x].ring[k] + nets[x].firstWrite[k], j + cacheLineFloats, true);
                }
            }
        }

        if (! inRing || foldLanes (consecutive, true) != -1)
        {
            for (int x = 0; x < N; ++x)
            {
                F32x8 offset;
                offset = simd::load<F32x8> (nets[x].channel->offset + j);
                for (int k = 0; k < n; ++k)
                {
                    I32x8 i;
                    F32x8 fraction;
                    boundedReadPoint (nets[x], k, jv, offset, i, fraction);

                    // Lines whose plain loads held have their values.
                    const int first = i[0];
                    if (static_cast<unsigned> (first - 1) < static_cast<unsigned> (nets[x].lastFirst[k])
                        && foldLanes ((i - iota) == simd::broadcastFirst (i), true) == -1)
                        continue;

                    const I32x8& size = nets[x].size[k];
                    const I32x8 before = i == 0 ? size - 1 : i - 1;
                    const I32x8 at = i >= size ? i - size : i;
                    F32x8 early, late;
                    gather (nets[x].ring[k], before, at, early, late);
                    simd::store (nets[x].scratch->outputs[k] + 1 + j, interpolate (early, late, fraction));
                }
            }
        }

        // Line 0, the network's output, passes the damping stage.
        const int count = std::min (lanes, length - j);
        for (int q = 0; q < count; ++q)
        {
            for (int x = 0; x < N; ++x)
            {
                float* const o = nets[x].scratch->outputs[0] + 1 + j;
                o[q] = dampStep (o[q], low[x], high[x], lowCoefficient[x], highCoefficient[x]);
                nets[x].out[j + q] = 0.35f * o[q];
            }
        }
    }

    for (int x = 0; x < N; ++x)
    {
        nets[x].net->lowCut.state = low[x];
        nets[x].net->highCut.state = high[x];
    }
}

// The writes of the run whose reads and damping s holds: sample j's line
// inputs come from the outputs of sample j - 1.
ULKA_ALWAYS_INLINE void writeLines (MatrixReverb8x8& net, const ChannelRun& channel, int first, int length, float g,
                                    const RunScratch& s) noexcept
{
    constexpr int n = MatrixReverb8x8::numLines;
    float* const b = net.buffer.get();
    const float* const input = channel.input + first;

    // Each line's run of writes is one stretch up to its ring's end, then
    // one from its start.
    float* ring[n];
    float* from[n];
    int beforeWrap[n];
    for (int k = 0; k < n; ++k)
    {
        const auto line = static_cast<std::size_t> (k);
        ring[k] = b + net.lineStart[line];
        from[k] = ring[k] + net.writeIndex[line];
        beforeWrap[k] = net.lineSize[line] - net.writeIndex[line];
    }

    const int whole = length - length % lanes;
    for (int j = 0; j < length; j += lanes)
    {
        F32x8 x[n];
        for (int k = 0; k < n; ++k)
            x[k] = simd::load<F32x8> (s.outputs[k] + j);

        hadamardTransform (x);

        F32x8 in;
        in = simd::load<F32x8> (input + j);

        for (int k = 0; k < n; ++k)
        {
            const F32x8 value = x[k] * g + in;
            if (j < whole && j + lanes <= beforeWrap[k])
            {
                simd::store (from[k] + j, value);
            }
            else if (j < whole && j >= beforeWrap[k])
            {
                simd::store (ring[k] + (j - beforeWrap[k]), value);
            }
            else
            {
                alignas (32) float values[lanes];
                simd::store (values, value);
                const int count = std::min (lanes, length - j);
                for (int q = 0; q < count; ++q)
                {
                    const int at = j + q;
                    if (at < beforeWrap[k])
                        from[k][at] = values[q];
                    else
                        ring[k][at - beforeWrap[k]] = values[q];
                }
            }
        }
    }

    I32x8 size, w;
    load (size, net.lineSize);
    load (w, net.writeIndex);
    w += length;
    store (net.writeIndex, w >= size ? w - size : w);
    for (int k = 0; k < n; ++k)
        net.feedback[static_cast<std::size_t> (k)] = s.outputs[k][length];
}

// A run of one network, as stepNetwork would run it sample by sample: whole
// when its lines allow, else in shorter runs, else sample by sample.
ULKA_ALWAYS_INLINE void runOrStep (MatrixReverb8x8& net, const ChannelRun& channel, int first, int length, float g,
                                   float lengthFactor, float* out, RunScratch& s) noexcept
{
    const auto tryRun = [&] (int from, int count)
    {
        if (count < shortestRun || ! readLines (net, channel, first + from, count, lengthFactor, s))
            return false;

        damp (net, s, out + from, count);
        writeLines (net, channel, first + from, count, g, s);
        return true;
    };

    const auto stepSamples = [&] (int from, int count)
    {
        for (int q = from; q < from + count; ++q)
            out[q] = 0.35f * stepNetwork (net, channel.input[first + q], g, lengthFactor, channel.offset[first + q]);
    };

    if (tryRun (0, length))
        return;

    constexpr int piece = 4 * shortestRun;
    if (length <= piece)
    {
        stepSamples (0, length);
        return;
    }

    for (int j = 0; j < length; j += piece)
    {
        const int count = std::min (piece, length - j);
        if (! tryRun (j, count))
            stepSamples (j, count);
    }
}
}

float MatrixReverb8x8::step (float input, float gain, float lengthFactor, float offset) noexcept
{
    if (buffer == nullptr)
        return 0.0f;

    const float out = stepNetwork (*this, input, gain, lengthFactor, offset);
    lineOutputs = feedback;
    return out;
}

void MatrixReverb8x8::rest (int numSamples) noexcept
{
    if (buffer == nullptr)
        return;

    float* const b = buffer.get();
    for (std::size_t k = 0; k < numLines; ++k)
    {
        float* const line = b + lineStart[k];
        const int size = lineSize[k];
        int w = writeIndex[k];
        const float held = line[w == 0 ? size - 1 : w - 1];    // the line's last input

        // At most a few wraps: lines are longer than a block, or nearly.
        for (int left = numSamples; left > 0;)
        {
            const int run = std::min (left, size - w);
            std::fill (line + w, line + w + run, held);
            left -= run;
            w += run;
            if (w >= size)
                w = 0;
        }
        writeIndex[k] = w;
    }
}

//==============================================================================
void PreDelay::rest (int numSamples) noexcept
{
    if (buffer == nullptr)
        return;

    float* const b = buffer.get();
    const float held = b[writeIndex == 0 ? bufferSize - 1 : writeIndex - 1];
    for (int left = numSamples; left > 0;)
    {
        const int run = std::min (left, bufferSize - writeIndex);
        std::fill (b + writeIndex, b + writeIndex + run, held);
        left -= run;
        writeIndex += run;
        if (writeIndex >= bufferSize)
            writeIndex = 0;
    }
}

void PreDelay::run (const float* input, float* output, int numSamples) noexcept
{
    if (buffer == nullptr)
    {
        std::copy (input, input + numSamples, output);
        return;
    }

    float* const b = buffer.get();
    const int d = delaySamples;

    // From the ring at from, or into it at to, with its wrap.
    const auto readRing = [b, this] (int from, float* to, int count)
    {
        const int first = std::min (count, bufferSize - from);
        std::copy (b + from, b + from + first, to);
        std::copy (b, b + (count - first), to + first);
    };
    const auto writeRing = [b, this] (const float* from, int to, int count)
    {
        const int first = std::min (count, bufferSize - to);
        std::copy (from, from + first, b + to);
        std::copy (from + first, from + count, b);
    };

    int readIndex = writeIndex - d;
    if (readIndex < 0)
        readIndex += bufferSize;

    if (d >= numSamples)
    {
        // Every read is older than the run: reads first.
        readRing (readIndex, output, numSamples);
        writeRing (input, writeIndex, numSamples);
    }
    else if (bufferSize - d >= numSamples)
    {
        // No read is overwritten later in the run: writes first.
        writeRing (input, writeIndex, numSamples);
        readRing (readIndex, output, numSamples);
    }
    else
    {
        for (int j = 0; j < numSamples; ++j)
            output[j] = step (input[j]);
        return;
    }

    writeIndex += numSamples;
    if (writeIndex >= bufferSize)
        writeIndex -= bufferSize;
}

void PreDelay::setSampleRate (float rate)
{
    sampleRate = rate;
    maxDelaySamples = static_cast<int> (rate);
    bufferSize = maxDelaySamples + 1;
    buffer = zeroedBuffer (bufferSize);
    writeIndex = 0;
    delaySetting = std::numeric_limits<float>::quiet_NaN();
}

void PreDelay::setDelay (float seconds) noexcept
{
    if (seconds == delaySetting)
        return;
    delaySetting = seconds;

    float samples = seconds * sampleRate;
    if (! (samples > 0.0f))
        samples = 0.0f;    // NaN as well
    else if (samples > static_cast<float> (maxDelaySamples))
        samples = static_cast<float> (maxDelaySamples);
    delaySamples = static_cast<int> (samples);
}

//==============================================================================
MatrixReverb::MatrixReverb (float)
{
    const float twoPi = 6.2831855f;
    for (int i = 0; i < modTableSize; ++i)
        modSineTable[static_cast<std::size_t> (i)] = std::sin (twoPi * static_cast<float> (i) * (1.0f / 2048.0f));

    modTableScale = static_cast<float> (2047.0 / twoPiDouble);
    modPhase = 0.0f;

    setSampleRate (48000.0f);
}

void MatrixReverb::setSampleRate (float sampleRate)
{
    if (! usableRate (sampleRate))
        return;

    leftCore.setSampleRate (sampleRate);
    rightCore.setSampleRate (sampleRate);
    leftPreDelay.setSampleRate (sampleRate);
    rightPreDelay.setSampleRate (sampleRate);
    modPhasePerHz = 1.0f / sampleRate;
}

ULKA_ALWAYS_INLINE void MatrixReverb::processBody (const float* inL, const float* inR, float* outL, float* outR, int numSamples,
                                                float preDelay, float size, float decay, float modFrequency, float modDepth,
                                                float damping) noexcept
{
    const bool stereo = inR != nullptr && outR != nullptr;
    const bool leftRuns = leftCore.hasBuffer();
    const bool rightRuns = stereo && rightCore.hasBuffer();

    leftPreDelay.setDelay (preDelay);
    rightPreDelay.setDelay (preDelay);
    leftCore.setDamping (damping);
    rightCore.setDamping (damping);

    const float decayRest = 1.0f - decay;
    const float gain = (1.0f - decayRest * decayRest * decayRest) * 0.35f;
    const float leftFactor = 1.0f + 9.0f * size * leftCore.sizeScale;
    const float rightFactor = 1.0f + 9.0f * size * rightCore.sizeScale;
    const float phaseStep = modFrequency * modPhasePerHz;
    const float depth = modDepth * 0.001f;

    ChannelRun leftRun, rightRun;
    RunScratch leftScratch, rightScratch;

    for (int done = 0; done < numSamples; done += longestRun)
    {
        const int length = std::min (longestRun, numSamples - done);

        leftPreDelay.run (inL + done, leftRun.input, length);
        if (stereo)
            rightPreDelay.run (inR + done, rightRun.input, length);
        else
            std::fill (rightRun.input, rightRun.input + length, 0.0f);

        // The modulator's phase is a serial recurrence: it alone runs
        // sample by sample. The padding repeats the last phase, so the
        // padded offsets repeat the last sample's and their reads stay in
        // range.
        alignas (32) float phases[longestRun + lanes];
        for (int j = 0; j < length; ++j)
        {
            phases[j] = modPhase;
            advancePhase (modPhase, phaseStep);
        }
        for (int j = length; j < length + lanes; ++j)
        {
            phases[j] = phases[length - 1];
            leftRun.input[j] = 0.0f;
            rightRun.input[j] = 0.0f;
        }

        modulate (*this, phases, length, depth, leftRun, rightRun);

        // Networks whose lines all reach past the run take the fused
        // loop, both at once when both can.
        BoundedNetwork bounded[2];
        const bool leftBounded = leftRuns && length >= shortestRun
                              && boundLines (leftCore, leftRun, length, leftFactor, leftScratch, outL + done, bounded[0]);
        const bool rightBounded = rightRuns && length >= shortestRun
                               && boundLines (rightCore, rightRun, length, rightFactor, rightScratch, outR + done, bounded[1]);

        if (leftBounded && rightBounded)
        {
            readAndDamp<2> (bounded, length);
            writeLines (leftCore, leftRun, 0, length, gain, leftScratch);
            writeLines (rightCore, rightRun, 0, length, gain, rightScratch);
            continue;
        }

        if (leftBounded)
        {
            readAndDamp<1> (&bounded[0], length);
            writeLines (leftCore, leftRun, 0, length, gain, leftScratch);
        }
        else if (leftRuns)
        {
            runOrStep (leftCore, leftRun, 0, length, gain, leftFactor, outL + done, leftScratch);
        }
        else
        {
            std::fill (outL + done, outL + done + length, 0.0f);
        }

        if (rightBounded)
        {
            readAndDamp<1> (&bounded[1], length);
            writeLines (rightCore, rightRun, 0, length, gain, rightScratch);
        }
        else if (rightRuns)
        {
            runOrStep (rightCore, rightRun, 0, length, gain, rightFactor, outR + done, rightScratch);
        }
        else if (stereo)
        {
            std::fill (outR + done, outR + done + length, 0.0f);
        }
    }

    if (numSamples > 0)
    {
        leftCore.lineOutputs = leftCore.feedback;
        if (stereo)
            rightCore.lineOutputs = rightCore.feedback;
    }
}

ULKA_AVX2_ONLY void MatrixReverb::processAvx2 (const float* inL, const float* inR, float* outL, float* outR, int numSamples,
                            float preDelay, float size, float decay, float modFrequency, float modDepth,
                            float damping) noexcept
{
    processBody (inL, inR, outL, outR, numSamples, preDelay, size, decay, modFrequency, modDepth, damping);
}

void MatrixReverb::processPlain (const float* inL, const float* inR, float* outL, float* outR, int numSamples,
                            float preDelay, float size, float decay, float modFrequency, float modDepth,
                            float damping) noexcept
{
    processBody (inL, inR, outL, outR, numSamples, preDelay, size, decay, modFrequency, modDepth, damping);
}

void MatrixReverb::process (const float* inL, const float* inR, float* outL, float* outR, int numSamples,
                            float preDelay, float size, float decay, float modFrequency, float modDepth,
                            float damping) noexcept
{
    (this->*simd::chosen (&MatrixReverb::processAvx2, &MatrixReverb::processPlain)) (
        inL, inR, outL, outR, numSamples, preDelay, size, decay, modFrequency, modDepth, damping);
}

double MatrixReverb::preDelayReachSamples (double sampleRate, float preDelay) noexcept
{
    return std::clamp (static_cast<double> (preDelay), 0.0, 1.0) * sampleRate;
}

double MatrixReverb::networkReachSamples (double sampleRate, float size) noexcept
{
    // The longest base line, stretched by size as process does, plus 2 ms
    // for the modulator's and the channel offset's swing.
    static_assert (baseLineSeconds[MatrixReverb8x8::numLines - 1] == 0.031f);
    const double longestLine = (0.031 * (1.0 + 9.0 * std::clamp (static_cast<double> (size), 0.0, 1.0)) + 0.002) * sampleRate;
    return 3.0 * longestLine;
}

void MatrixReverb::rest (int numSamples, bool stereo, float modFrequency) noexcept
{
    leftPreDelay.rest (numSamples);
    leftCore.rest (numSamples);
    if (stereo)
    {
        rightPreDelay.rest (numSamples);
        rightCore.rest (numSamples);
    }

    // The modulator steps as process steps it, sample by sample.
    const float phaseStep = modFrequency * modPhasePerHz;
    for (int j = 0; j < numSamples; ++j)
        advancePhase (modPhase, phaseStep);
}
