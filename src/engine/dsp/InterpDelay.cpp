// Map. render (one sample) and renderRun / renderPair (blocks) share the
// step's kernels (filterWrite and the four-point read); a block's reads run
// four at a time in readInterpolated and its writes in prepareWrites, both
// built for AVX2 and for any x86-64 (Simd.h). Guarded by
// InterpDelay.RunsMatchSampleBySampleRendering,
// InterpDelay.PairBlocksMatchRenderingSampleBySample and the processor's
// SimdVariants test.

#include "engine/dsp/InterpDelay.h"

#include "engine/dsp/Simd.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The vectorised reads are ULKA_AVX2_VARIANTS (see Simd.h): both variants
// give the same results.

double InterpDelay::reachSamples() const noexcept
{
    double distance = static_cast<double> (writeIndex) - readPosition;
    while (distance < 0.0)
        distance += ringLength;
    return distance + 0.5 * delaySamples + 4.0;
}

namespace
{
namespace simd = kestrow::simd;

constexpr double twoPi = 6.283185307179586;

// Read-point swing in samples per unit of peak speed deviation and per unit of
// modIncrement: a sine swing of a samples at phase step w (radians per sample)
// moves the read point at up to a * w samples per sample.
constexpr double swingPerSpeed = InterpDelay::modTableSize / twoPi;

// Time constant of the swing's approach to a changed depth or rate.
constexpr double swingSmoothingSeconds = 0.05;

// The four-point cubic through y0..y3 at t (0..1) past y1, and the linear
// read of the modulation's sine table: the kernels of every read, for one
// sample (double) and for four (F64x4).
template <typename V>
ULKA_ALWAYS_INLINE V cubic (const V& y0, const V& y1, const V& y2, const V& y3, const V& t) noexcept
{
    const V a0 = y3 - y2 - y0 + y1;
    const V a1 = y0 - y1 - a0;
    const V a2 = y2 - y0;
    return ((a0 * t + a1) * t + a2) * t + y1;
}

template <typename V>
ULKA_ALWAYS_INLINE V linear (const V& a, const V& b, const V& fraction) noexcept
{
    return a + (b - a) * fraction;
}

// The ring read at a point 0 <= point < ring length with the four-point
// cubic. A whole-sample delay (a line without modulation outside its glides,
// such as the pan stage's) reads the sample itself: the cubic's terms all
// vanish at t = 0.
inline double readCubic (const double* r, int mask, double point) noexcept
{
    const int i = static_cast<int> (point);
    const double t = point - i;
    const double y1 = r[i & mask];

    if (t == 0.0)
        return y1;

    const double y0 = r[(i - 1) & mask];
    const double y2 = r[(i + 1) & mask];
    const double y3 = r[(i + 2) & mask];
    return cubic (y0, y1, y2, y3, t);
}

double smoothingFor (double rate)
{
    return 1.0 - std::exp (-1.0 / (swingSmoothingSeconds * rate));
}

double wrapPhase (double phase)
{
    if (! std::isfinite (phase))
        return 0.0;

    phase = std::fmod (phase, static_cast<double> (InterpDelay::modTableSize));
    return phase < 0.0 ? phase + InterpDelay::modTableSize : phase;
}
}

namespace
{
// Asks for the cache lines of count ring slots from index on, wrapping at
// the ring's end. A line's next run reads and writes the stretch right after
// this run's: fetched now, it arrives while the rest of the block renders
// instead of stalling that run (the slots were last touched a ring ago).
ULKA_ALWAYS_INLINE void prefetchStretch (const double* ring, int mask, int index, int count) noexcept
{
    constexpr int slotsPerLine = 64 / static_cast<int> (sizeof (double));
    for (int k = 0; k < count; k += slotsPerLine)
        simd::prefetch<simd::Access::write> (ring + ((index + k) & mask));
    simd::prefetch<simd::Access::write> (ring + ((index + count - 1) & mask));
}

// Calls body (j, slot, stretch) for the stretches of count positions from
// position on that end where the slots wrap: plain loops within each.
template <typename Body>
ULKA_ALWAYS_INLINE void forEachStretch (int position, int count, int mask, Body&& body) noexcept
{
    for (int j = 0; j < count;)
    {
        const int slot = (position + j) & mask;
        const int stretch = std::min (count - j, mask + 1 - slot);
        body (j, slot, stretch);
        j += stretch;
    }
}

// The write path's filters: the damping low-pass, then the optional
// high-pass. One body for step and for the runs, so both round alike.
ULKA_ALWAYS_INLINE double filterWrite (double x, double& filter, double complement, double coefficient, bool passOn,
                                      double& passState, double& passPrevious, double passFeedback,
                                      double passGain) noexcept
{
    filter = x * complement + filter * coefficient;
    x = filter;

    if (passOn)
    {
        const double y = passState * passFeedback + (x - passPrevious) * passGain;
        passPrevious = x;
        passState = y;
        x = y;
    }
    return x;
}
}

InterpDelay::InterpDelay (int ringSamples, double longestAsked)
    : ring (static_cast<std::size_t> (ringSamples), 0.0),
      ringLength (ringSamples),
      ringLengthMask (ringSamples - 1),
      longestDelay (ringSamples - 1),
      slotMask (ringSamples - 1),
      longestAskedSeconds (longestAsked),
      modSwingSmoothing (smoothingFor (48000.0))
{
    // Built here, off the audio thread.
    modTable();
}

const InterpDelay::SineTable& InterpDelay::modTable() noexcept
{
    // A full cycle, so the read point swings both ways around the set delay
    // and the delay stays where it was set on average.
    static const SineTable table = []
    {
        // Read through a volatile so that the compiler cannot fold the sines
        // at build time: its own rounding differs from the library's in a
        // few entries, and the lines have always swung by the library's.
        volatile double cycle = twoPi;
        const double turn = cycle;

        SineTable t {};
        for (int i = 0; i < modTableSize; ++i)
            t[static_cast<std::size_t> (i)] = std::sin (turn * i / modTableSize);

        t[modTableSize] = t[0];
        return t;
    }();
    return table;
}

void InterpDelay::setSampleRate (double rate)
{
    if (! (rate > 0.0) || ! std::isfinite (rate))
        return;

    sampleRate = rate;
    minDelay = 0.01 * rate;
    fitSlots();

    const double wanted = minDelay < delaySamples ? delaySamples : minDelay;
    retarget (static_cast<int> (std::min (wanted, static_cast<double> (longestDelay))));

    modRate = static_cast<double> (static_cast<float> (modRate));
    modIncrement = modTableSize / rate * (modBaseRate + modRate);
    modSwingSmoothing = smoothingFor (rate);
}

void InterpDelay::fitSlots() noexcept
{
    if (! (longestAskedSeconds > 0.0))
        return;

    // Room for the longest delay and the interpolator's reach past it.
    const double reach = std::max (longestAskedSeconds * sampleRate, minDelay) + 4.0;
    int slots = 16;
    while (slots < ringLength && slots < reach)
        slots *= 2;

    if (slots - 1 == slotMask)
        return;

    // The samples held would land in other slots.
    std::fill (ring.begin(), ring.end(), 0.0);
    slotMask = slots - 1;
}

void InterpDelay::setDelayTime (int samples) noexcept
{
    int target = static_cast<int> (std::min (minDelay, static_cast<double> (longestDelay)));

    if (minDelay < samples)
        target = std::min (samples, longestDelay);

    retarget (target);
}

void InterpDelay::retarget (int target) noexcept
{
    double position = static_cast<double> (writeIndex - target);
    while (position < 0.0)
        position += ringLength;

    bool jump = jumpOnChange;

    if (! jump)
    {
        double w = writeIndex;
        if (w < readPosition)
            w += ringLength;

        const double surplus = w - readPosition - target;
        const double length = static_cast<double> (glideLength);

        // Beyond a whole glide length the speed would leave half to double.
        if (surplus >= length || surplus <= -length)
        {
            jump = true;
        }
        else
        {
            speed = std::exp2 (surplus / length);
            glideRemaining = surplus;

            // Too small a surplus to move the speed: land at once.
            if (speed == 1.0)
                jump = true;
        }
    }

    if (jump)
    {
        readPosition = position;
        speed = 1.0;
        glideRemaining = 0.0;
    }

    delaySamples = target;
    glideCounter = 0.0f;
}

double InterpDelay::swingTarget() const noexcept
{
    const double peakSpeed = (modRate * (1.0 / 70.0) + modOffset) * modDepth;
    const double limit = delaySamples * 0.5;
    const double wanted = modIncrement > 0.0 ? peakSpeed * swingPerSpeed / modIncrement : 0.0;
    return std::clamp (wanted, -limit, limit);
}

void InterpDelay::render (double* in, double* out) noexcept
{
    *out += step (*in, swingTarget());
}

void InterpDelay::renderRun (const double* input, double* wet, int numSamples) noexcept
{
    const bool plain = ! modulationOn && ! highPassOn && feedback == 0.0 && crossGain == 0.0;

    if (! plain || speed != 1.0)
    {
        // Glides land within the run, after which the rest takes the plain loop.
        int j = 0;
        for (; j < numSamples && ! (plain && speed == 1.0); ++j)
            wet[j] = step (input[j], swingTarget());

        if (j == numSamples)
            return;

        input += j;
        wet += j;
        numSamples -= j;
    }

    if (renderWholeSampleRun (input, wet, numSamples))
        return;

    // step() without the paths a plain line never takes, and with the read
    // advance fixed at one sample: the same operations in the same order.
    const double* const r = ring.data();
    double* const w = ring.data();
    double position = readPosition;
    int write = writeIndex;
    double state = filterState;
    double output = lastOutput;

    for (int j = 0; j < numSamples; ++j)
    {
        if (position >= ringLength)
            position -= ringLength;
        if (write > ringLengthMask)
            write -= ringLength;

        output = readCubic (r, slotMask, position);

        position += 1.0;

        // No feedback and no cross-feed: what goes in is the input alone.
        const double x = input[j];
        state = x * dampingComplement + state * dampingCoefficient;
        w[static_cast<std::size_t> (write & slotMask)] = state;
        ++write;

        wet[j] = output * wetGain;
    }

    readPosition = position;
    writeIndex = write;
    filterState = state;
    lastOutput = output;
}

bool InterpDelay::renderWholeSampleRun (const double* input, double* wet, int numSamples) noexcept
{
    double position = readPosition;
    if (position >= ringLength)
        position -= ringLength;

    int write = writeIndex;
    if (write > ringLengthMask)
        write -= ringLength;

    const int start = static_cast<int> (position);

    // A read between samples needs the interpolator. So does a run whose
    // reads would reach a slot it writes itself (a delay shorter than the
    // run): reading first and writing after would then change the result.
    if (position - start != 0.0 || start < 0 || start >= ringLength)
        return false;

    const int distance = (write - start) & ringLengthMask;
    if (distance >= 1 && distance < numSamples)
        return false;

    // Reads: the delayed samples as they stand, in stretches that end where
    // the slots wrap.
    const double* const r = ring.data();
    const double gain = wetGain;
    forEachStretch (start, numSamples, slotMask, [&] (int j, int slot, int stretch)
    {
        for (int k = 0; k < stretch; ++k)
            wet[j + k] = r[slot + k] * gain;
    });

    if (numSamples > 0)
        lastOutput = r[(start + numSamples - 1) & slotMask];

    // Writes: the input through the one-pole low-pass.
    double* const w = ring.data();
    double state = filterState;

    if (dampingCoefficient == 0.0 && numSamples > 0)
    {
        // An open low-pass (the near side of the pan stage) keeps nothing of
        // its state: each write is the scaled input, in stretches on
        // vectors, instead of a chain a multiply-add deep per sample. The
        // state's zero term can only turn a -0 into a +0.
        const double complement = dampingComplement;
        forEachStretch (write, numSamples, slotMask, [&] (int j, int slot, int stretch)
        {
            for (int k = 0; k < stretch; ++k)
                w[slot + k] = input[j + k] * complement;
        });

        state = input[numSamples - 1] * dampingComplement + (numSamples > 1 ? input[numSamples - 2] * dampingComplement : state) * dampingCoefficient;
    }
    else
    {
        for (int j = 0; j < numSamples; ++j)
        {
            state = input[j] * dampingComplement + state * dampingCoefficient;
            w[static_cast<std::size_t> ((write + j) & slotMask)] = state;
        }
    }

    filterState = state;

    // The read point and the write index end where sample-by-sample steps
    // leave them: each wraps at the start of the first sample past the ring.
    readPosition = position + numSamples;
    if (numSamples > 0 && start + numSamples - 1 >= ringLength)
        readPosition -= ringLength;

    writeIndex = write + numSamples;
    if (numSamples > 0 && write + numSamples - 1 > ringLengthMask)
        writeIndex -= ringLength;

    if (numSamples > 0)
    {
        prefetchStretch (ring.data(), slotMask, writeIndex, numSamples);
        prefetchStretch (ring.data(), slotMask, start + numSamples, numSamples);
    }

    return true;
}

void InterpDelay::renderPair (InterpDelay& first, InterpDelay& second, double* firstSamples, double* secondSamples,
                              int numSamples) noexcept
{
    // Settings do not change within the block: the swing targets hold.
    const double firstTarget = first.swingTarget();
    const double secondTarget = second.swingTarget();

    // A pair that cross-feeds each other, with lines longer than a run, can
    // take a run's reads first and its writes after: no read sees a write of
    // its own run. The first line takes its partner's output of the sample
    // before, the second its partner's of the same sample, as step does when
    // called in that order.
    constexpr int longestRun = 256;
    const bool crossed = &first != &second && first.crossSource == &second.lastOutput
                       && second.crossSource == &first.lastOutput;

    for (int done = 0; done < numSamples;)
    {
        const int length = std::min (longestRun, numSamples - done);
        double* const a = firstSamples + done;
        double* const b = secondSamples + done;

        if (crossed && first.readsClearOfWrites (length, firstTarget) && second.readsClearOfWrites (length, secondTarget))
        {
            // Each line's outputs from index 1; index 0 holds the one before.
            double firstOutputs[longestRun + 1], secondOutputs[longestRun + 1];
            firstOutputs[0] = first.lastOutput;
            secondOutputs[0] = second.lastOutput;

            first.readRun (firstOutputs + 1, length, firstTarget);
            second.readRun (secondOutputs + 1, length, secondTarget);
            writePair (first, second, a, b, firstOutputs + 1, secondOutputs + 1, length);
        }
        else
        {
            for (int j = 0; j < length; ++j)
            {
                a[j] += first.step (a[j], firstTarget);
                b[j] += second.step (b[j], secondTarget);
            }
        }

        done += length;
    }
}

bool InterpDelay::readsClearOfWrites (int numSamples, double target) const noexcept
{
    // The read point lies the distance behind the write point, give or take
    // the modulation's swing (which only moves towards its target), and the
    // interpolator reaches two samples either way: all of that must lie
    // behind the run's first write, and within the slots.
    double distance = static_cast<double> (writeIndex) - readPosition;
    while (distance < 0.0)
        distance += ringLength;
    while (distance >= ringLength)
        distance -= ringLength;

    const double swing = modulationOn ? std::max (std::abs (modSwing), std::abs (target)) : 0.0;
    return speed == 1.0 && distance - swing - 4.0 >= numSamples && distance + swing + 4.0 <= slotMask + 1;
}

namespace
{
// Four samples at a time.
constexpr int readLanes = 4;
using simd::F64x4;
using simd::I32x4;

ULKA_ALWAYS_INLINE bool allTrue (I32x4 mask) noexcept
{
    unsigned long long halves[2];
    std::memcpy (halves, &mask, sizeof (halves));
    return (halves[0] & halves[1]) == ~0ull;
}

// What readRun's vectorised pass needs of a line for one run. Where the read
// position advances by exact whole samples, positions is null and each
// sample's position is start + j, wrapped once; otherwise positions holds
// them. Modulated runs hold each sample's phase, and its swing unless the
// swing has settled on swing.
struct ReadPass
{
    const double* ring;
    int mask;
    double length;
    const double* table;
    double start;
    const double* positions;
    const double* phases;
    const double* swings;
    double swing;
    bool modulated;
};

// The interpolated reads of a run, four samples at a time; each lane runs the
// operations step gives one sample, so the results are the same to the bit.
// The arrays hold readLanes - 1 values of padding past numSamples.
// Returns the slot the last sample's read centres on.
ULKA_ALWAYS_INLINE int readInterpolatedBody (const ReadPass& pass, double* outputs, int numSamples) noexcept
{
    int lastSlot = 0;
    const double* const r = pass.ring;
    const int mask = pass.mask;
    const F64x4 zero {};
    const F64x4 length = zero + pass.length;
    const I32x4 step { 0, 1, 2, 3 };

    for (int j = 0; j < numSamples; j += readLanes)
    {
        F64x4 readPoint;
        if (pass.positions != nullptr)
        {
            readPoint = simd::load<F64x4> (pass.positions + j);
        }
        else
        {
            readPoint = pass.start + simd::convert<F64x4> (step + j);
            readPoint = readPoint >= length ? readPoint - length : readPoint;
        }

        if (pass.modulated)
        {
            // The sine between two table entries; four lanes mostly share them.
            F64x4 phase;
            phase = simd::load<F64x4> (pass.phases + j);
            const I32x4 p = simd::convert<I32x4> (phase);
            const F64x4 fraction = phase - simd::convert<F64x4> (p);
            F64x4 a, b;
            if (allTrue (p == p[0]))
            {
                a = zero + pass.table[p[0]];
                b = zero + pass.table[p[0] + 1];
            }
            else
            {
                a = F64x4 { pass.table[p[0]], pass.table[p[1]], pass.table[p[2]], pass.table[p[3]] };
                b = F64x4 { pass.table[p[0] + 1], pass.table[p[1] + 1], pass.table[p[2] + 1], pass.table[p[3] + 1] };
            }
            const F64x4 sine = linear (a, b, fraction);
            F64x4 swing = zero + pass.swing;
            if (pass.swings != nullptr)
                swing = simd::load<F64x4> (pass.swings + j);

            readPoint -= swing * sine;
            readPoint = readPoint < zero ? readPoint + length : (readPoint >= length ? readPoint - length : readPoint);
        }

        const I32x4 i = simd::convert<I32x4> (readPoint);
        const F64x4 t = readPoint - simd::convert<F64x4> (i);
        const int first = i[0] & mask;

        F64x4 y0, y1, y2, y3;
        if (allTrue (i - step == i[0]) && first >= 1 && first + readLanes + 1 <= mask)
        {
            // Consecutive samples, no wrap of the slots: plain loads.
            y0 = simd::load<F64x4> (r + first - 1);
            y1 = simd::load<F64x4> (r + first);
            y2 = simd::load<F64x4> (r + first + 1);
            y3 = simd::load<F64x4> (r + first + 2);
        }
        else
        {
            y0 = F64x4 { r[(i[0] - 1) & mask], r[(i[1] - 1) & mask], r[(i[2] - 1) & mask], r[(i[3] - 1) & mask] };
            y1 = F64x4 { r[i[0] & mask], r[i[1] & mask], r[i[2] & mask], r[i[3] & mask] };
            y2 = F64x4 { r[(i[0] + 1) & mask], r[(i[1] + 1) & mask], r[(i[2] + 1) & mask], r[(i[3] + 1) & mask] };
            y3 = F64x4 { r[(i[0] + 2) & mask], r[(i[1] + 2) & mask], r[(i[2] + 2) & mask], r[(i[3] + 2) & mask] };
        }

        // A whole-sample delay reads the sample itself.
        F64x4 out = cubic (y0, y1, y2, y3, t);
        out = t == zero ? y1 : out;

        if (j + readLanes <= numSamples)
        {
            std::memcpy (outputs + j, &out, sizeof (out));
            lastSlot = i[3];
        }
        else
        {
            for (int q = 0; q < numSamples - j; ++q)
                outputs[j + q] = out[q];
            lastSlot = i[numSamples - j - 1];
        }
    }
    return lastSlot;
}

ULKA_AVX2_VARIANTS (int, readInterpolated, (const ReadPass& pass, double* outputs, int numSamples), (pass, outputs, numSamples))
}

void InterpDelay::readRun (double* outputs, int numSamples, double target) noexcept
{
    // Only the recurrences run sample by sample: the modulation's phase and,
    // while it moves, its swing, and the read position where its steps
    // round. The sines and the reads from them run on vectors after. The
    // state is kept in locals: the compiler cannot tell that the arrays do
    // not alias it.
    constexpr int longestRun = 256;
    alignas (32) double positions[longestRun + readLanes], swings[longestRun + readLanes], phases[longestRun + readLanes];

    const double length = ringLength;
    const double increment = modIncrement, smoothing = modSwingSmoothing;
    const bool modulated = modulationOn;
    double position = readPosition, phase = modPhase, swing = modSwing;

    // A swing that has settled on its target stays where it is.
    const bool swingSettled = swing + (target - swing) * smoothing == swing;

    ReadPass pass { ring.data(), slotMask, length, modTable().data(), 0.0, nullptr, phases,
                    swingSettled ? nullptr : swings, swing, modulated };

    int lastSlot = 0;
    for (int done = 0; done < numSamples; done += longestRun)
    {
        const int run = std::min (longestRun, numSamples - done);

        // Steps of one sample from a position whose fraction survives next
        // to twice the ring's length are exact: start + j, wrapped once at
        // the ring's end, is then what the steps give.
        if (position >= length)
            position -= length;
        const double fraction = position - std::floor (position);
        const bool exact = speed == 1.0 && position >= 0.0 && (fraction + 2.0 * length) - 2.0 * length == fraction;

        if (exact)
        {
            pass.start = position;
            pass.positions = nullptr;
            const double last = position + (run - 1);
            position = (last >= length ? last - length : last) + speed;
        }
        else
        {
            pass.positions = positions;
            for (int j = 0; j < run; ++j)
            {
                if (position >= length)
                    position -= length;
                positions[j] = position;
                position += speed;
            }
        }

        if (modulated)
        {
            if (swingSettled)
            {
                for (int j = 0; j < run; ++j)
                {
                    if (! (phase >= 0.0 && phase < modTableSize))
                        phase = wrapPhase (phase);
                    phases[j] = phase;
                    phase += increment;
                }
            }
            else
            {
                for (int j = 0; j < run; ++j)
                {
                    if (! (phase >= 0.0 && phase < modTableSize))
                        phase = wrapPhase (phase);
                    swing += (target - swing) * smoothing;
                    phases[j] = phase;
                    swings[j] = swing;
                    phase += increment;
                }
            }
        }

        // The padding reads whatever the last sample reads.
        for (int j = run; j < run + readLanes; ++j)
        {
            if (! exact)
                positions[j] = positions[run - 1];
            if (modulated)
                phases[j] = phases[run - 1];
            if (modulated && ! swingSettled)
                swings[j] = swings[run - 1];
        }

        lastSlot = readInterpolated (pass, outputs + done, run);
    }

    readPosition = position;
    modPhase = phase;
    modSwing = swing;
    if (numSamples > 0)
        lastOutput = outputs[numSamples - 1];

    // The next run reads on from here: fetched now, its samples arrive while
    // the rest of the block renders.
    if (numSamples > 0)
        prefetchStretch (ring.data(), slotMask, lastSlot + 3, numSamples);
}

namespace
{
// One line's write path, its state in locals for a run: the compiler cannot
// tell that the sample arrays do not alias the line.
struct WritePath
{
    double* ring;
    int slotMask;
    double feedback, crossGain, wetGain;
    double complement, coefficient;
    double passGain, passFeedback;
    bool passOn;
    double filter, passState, passPrevious;
    int write;     // where the run's first write lands
};

// The part of a run's writes that does not depend on the filters' states:
// what goes into the low-pass, already scaled by its complement, and the
// samples replaced by themselves plus the wet output. The same operations
// per sample as step, on vectors.
ULKA_ALWAYS_INLINE void prepareWritesBody (const WritePath& line, double* samples, const double* outputs, const double* cross,
                    double* scaledInputs, int numSamples) noexcept
{
    for (int j = 0; j < numSamples; ++j)
    {
        const double x = samples[j] - outputs[j] * line.feedback - cross[j] * line.crossGain;
        scaledInputs[j] = x * line.complement;
        samples[j] += outputs[j] * line.wetGain;
    }
}

ULKA_AVX2_VARIANTS (void, prepareWrites,
                    (const WritePath& line, double* samples, const double* outputs, const double* cross,
                     double* scaledInputs, int numSamples),
                    (line, samples, outputs, cross, scaledInputs, numSamples))

// The filters of both lines, sample by sample, side by side so that their
// recursions overlap; each stretch ends where either line's slots wrap.
template <bool firstPasses, bool secondPasses>
void filterPair (WritePath& a, WritePath& b, const double* scaledA, const double* scaledB, int numSamples) noexcept
{
    double filterA = a.filter, stateA = a.passState, previousA = a.passPrevious;
    double filterB = b.filter, stateB = b.passState, previousB = b.passPrevious;

    for (int j = 0; j < numSamples;)
    {
        const int slotA = (a.write + j) & a.slotMask, slotB = (b.write + j) & b.slotMask;
        const int stretch = std::min ({ numSamples - j, a.slotMask + 1 - slotA, b.slotMask + 1 - slotB });
        double* const ringA = a.ring + slotA;
        double* const ringB = b.ring + slotB;
        const double* const inA = scaledA + j;
        const double* const inB = scaledB + j;

        for (int k = 0; k < stretch; ++k)
        {
            filterA = inA[k] + filterA * a.coefficient;
            filterB = inB[k] + filterB * b.coefficient;
            double xA = filterA, xB = filterB;

            if (firstPasses)
            {
                xA = stateA * a.passFeedback + (filterA - previousA) * a.passGain;
                previousA = filterA;
                stateA = xA;
            }
            if (secondPasses)
            {
                xB = stateB * b.passFeedback + (filterB - previousB) * b.passGain;
                previousB = filterB;
                stateB = xB;
            }

            ringA[k] = xA;
            ringB[k] = xB;
        }
        j += stretch;
    }

    a.filter = filterA;
    a.passState = stateA;
    a.passPrevious = previousA;
    b.filter = filterB;
    b.passState = stateB;
    b.passPrevious = previousB;
}
}

void InterpDelay::writePair (InterpDelay& first, InterpDelay& second, double* firstSamples, double* secondSamples,
                             const double* firstOutputs, const double* secondOutputs, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    // Each step wraps the write index at the start of a sample past the
    // ring: the run starts from there and ends where the steps would.
    const auto pathOf = [] (InterpDelay& line)
    {
        int write = line.writeIndex;
        if (write > line.ringLengthMask)
            write -= line.ringLength;

        return WritePath { line.ring.data(), line.slotMask, line.feedback, line.crossGain, line.wetGain,
                           line.dampingComplement, line.dampingCoefficient,
                           line.highPassGain, line.highPassFeedback, line.highPassOn,
                           line.filterState, line.highPassState, line.highPassPreviousInput, write };
    };
    const auto keep = [numSamples] (const WritePath& path, InterpDelay& line)
    {
        line.filterState = path.filter;
        line.highPassState = path.passState;
        line.highPassPreviousInput = path.passPrevious;
        line.writeIndex = path.write + numSamples;
        if (path.write + numSamples - 1 > line.ringLengthMask)
            line.writeIndex -= line.ringLength;

        // The next run writes on from here, into slots last touched a ring
        // ago: fetched now, they are at hand when it comes.
        prefetchStretch (path.ring, path.slotMask, line.writeIndex, numSamples);
    };

    auto a = pathOf (first), b = pathOf (second);

    // The first line takes its partner's output of the sample before, the
    // second its partner's of the same sample.
    constexpr int longestRun = 256;
    alignas (32) double scaledA[longestRun], scaledB[longestRun];
    for (int done = 0; done < numSamples; done += longestRun)
    {
        const int run = std::min (longestRun, numSamples - done);
        prepareWrites (a, firstSamples + done, firstOutputs + done, secondOutputs + done - 1, scaledA, run);
        prepareWrites (b, secondSamples + done, secondOutputs + done, firstOutputs + done, scaledB, run);

        if (a.passOn && b.passOn)
            filterPair<true, true> (a, b, scaledA, scaledB, run);
        else if (a.passOn)
            filterPair<true, false> (a, b, scaledA, scaledB, run);
        else if (b.passOn)
            filterPair<false, true> (a, b, scaledA, scaledB, run);
        else
            filterPair<false, false> (a, b, scaledA, scaledB, run);

        a.write += run;
        b.write += run;
    }

    a.write -= numSamples;
    b.write -= numSamples;
    keep (a, first);
    keep (b, second);
}

void InterpDelay::rest (int numSamples) noexcept
{
    const double held = ring[static_cast<std::size_t> ((writeIndex - 1) & slotMask)];
    const double target = swingTarget();

    for (int j = 0; j < numSamples; ++j)
    {
        if (readPosition >= ringLength)
            readPosition -= ringLength;
        if (writeIndex > ringLengthMask)
            writeIndex -= ringLength;

        if (modulationOn)
        {
            if (! (modPhase >= 0.0 && modPhase < modTableSize))
                modPhase = wrapPhase (modPhase);

            modSwing += (target - modSwing) * modSwingSmoothing;
            modPhase += modIncrement;
        }

        readPosition += speed;
        ring[static_cast<std::size_t> (writeIndex & slotMask)] = held;
        ++writeIndex;
    }
}

inline double InterpDelay::step (double input, double swingTarget) noexcept
{
    if (readPosition >= ringLength)
        readPosition -= ringLength;
    if (writeIndex > ringLengthMask)
        writeIndex -= ringLength;

    double readPoint = readPosition;

    if (modulationOn)
    {
        if (! (modPhase >= 0.0 && modPhase < modTableSize))
            modPhase = wrapPhase (modPhase);

        modSwing += (swingTarget - modSwing) * modSwingSmoothing;

        const int p = static_cast<int> (modPhase);
        const SineTable& table = modTable();
        const double a = table[static_cast<std::size_t> (p)];
        const double sine = linear (a, table[static_cast<std::size_t> (p + 1)], modPhase - p);

        readPoint -= modSwing * sine;
        if (readPoint < 0.0)
            readPoint += ringLength;
        else if (readPoint >= ringLength)
            readPoint -= ringLength;

        modPhase += modIncrement;
    }

    lastOutput = readCubic (ring.data(), slotMask, readPoint);

    readPosition += speed;

    if (speed != 1.0)
    {
        glideRemaining -= speed - 1.0;
        glideCounter += 1.0f;

        const bool arrived = speed > 1.0 ? glideRemaining <= 0.0 : glideRemaining >= 0.0;
        if (arrived)
        {
            // Land exactly: after this sample's write the delay is the target.
            readPosition = (writeIndex + 1) - delaySamples;
            if (readPosition < 0.0)
                readPosition += ringLength;
            speed = 1.0;
            glideRemaining = 0.0;
        }
    }

    const double x = filterWrite (input - lastOutput * feedback - *crossSource * crossGain, filterState,
                                  dampingComplement, dampingCoefficient, highPassOn, highPassState,
                                  highPassPreviousInput, highPassFeedback, highPassGain);

    ring[static_cast<std::size_t> (writeIndex & slotMask)] = x;
    ++writeIndex;

    return lastOutput * wetGain;
}
