#include "engine/dsp/InterpDelay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The vectorised reads are built twice on x86-64 Linux with GCC, for AVX2
// and for any x86-64, and the loader picks the variant the processor can
// run. AVX2 brings no fused multiply-add: both give the same results.
#if defined(__GNUC__) && ! defined(__clang__) && defined(__x86_64__) && defined(__linux__) && ! defined(__SANITIZE_ADDRESS__)
 #define ULKA_DELAY_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
 #define ULKA_DELAY_CLONES
#endif
#define ULKA_DELAY_INLINE inline __attribute__ ((always_inline))

namespace
{
constexpr double twoPi = 6.283185307179586;

// Read-point swing in samples per unit of peak speed deviation and per unit of
// modIncrement: a sine swing of a samples at phase step w (radians per sample)
// moves the read point at up to a * w samples per sample.
constexpr double swingPerSpeed = InterpDelay::modTableSize / twoPi;

// Time constant of the swing's approach to a changed depth or rate.
constexpr double swingSmoothingSeconds = 0.05;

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
    const double a0 = y3 - y2 - y0 + y1;
    const double a1 = y0 - y1 - a0;
    const double a2 = y2 - y0;
    return ((a0 * t + a1) * t + a2) * t + y1;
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
ULKA_DELAY_INLINE void prefetchStretch (const double* ring, int mask, int index, int count) noexcept
{
    constexpr int slotsPerLine = 64 / static_cast<int> (sizeof (double));
    for (int k = 0; k < count; k += slotsPerLine)
        __builtin_prefetch (ring + ((index + k) & mask), 1, 3);
    __builtin_prefetch (ring + ((index + count - 1) & mask), 1, 3);
}

// Calls body (j, slot, stretch) for the stretches of count positions from
// position on that end where the slots wrap: plain loops within each.
template <typename Body>
ULKA_DELAY_INLINE void forEachStretch (int position, int count, int mask, Body&& body) noexcept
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
ULKA_DELAY_INLINE double filterWrite (double x, double& filter, double complement, double coefficient, bool passOn,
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
    // A full cycle, so the read point swings both ways around the set delay
    // and the delay stays where it was set on average.
    for (int i = 0; i < modTableSize; ++i)
        modTable[static_cast<std::size_t> (i)] = std::sin (twoPi * i / modTableSize);

    modTable[modTableSize] = modTable[0];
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

void InterpDelay::readRun (double* outputs, int numSamples, double target) noexcept
{
    // First the sequential part, sample by sample: the read position, the
    // modulation's phase and swing, and the sine. The state is kept in
    // locals: the compiler cannot tell that the arrays do not alias it.
    constexpr int longestRun = 256;
    alignas (32) double positions[longestRun + readLanes], swings[longestRun + readLanes], sines[longestRun + readLanes];

    const double length = ringLength;
    const double increment = modIncrement, smoothing = modSwingSmoothing;
    const bool modulated = modulationOn;
    double position = readPosition, phase = modPhase, swing = modSwing;

    // A swing that has settled on its target stays where it is.
    const bool swingSettled = swing + (target - swing) * smoothing == swing;

    for (int done = 0; done < numSamples; done += longestRun)
    {
        const int run = std::min (longestRun, numSamples - done);

        for (int j = 0; j < run; ++j)
        {
            if (position >= length)
                position -= length;

            positions[j] = position;

            if (modulated)
            {
                if (! (phase >= 0.0 && phase < modTableSize))
                    phase = wrapPhase (phase);

                if (! swingSettled)
                    swing += (target - swing) * smoothing;

                const int p = static_cast<int> (phase);
                const double a = modTable[static_cast<std::size_t> (p)];
                sines[j] = a + (modTable[static_cast<std::size_t> (p + 1)] - a) * (phase - p);
                swings[j] = swing;

                phase += increment;
            }

            position += speed;
        }

        // The padding reads whatever the last sample reads.
        for (int j = run; j < run + readLanes; ++j)
        {
            positions[j] = positions[run - 1];
            sines[j] = modulated ? sines[run - 1] : 0.0;
            swings[j] = modulated ? swings[run - 1] : 0.0;
        }

        readInterpolated (outputs + done, positions, swings, sines, run, modulated);
    }

    readPosition = position;
    modPhase = phase;
    modSwing = swing;
    if (numSamples > 0)
        lastOutput = outputs[numSamples - 1];
}

namespace
{
// Four samples at a time: GCC and Clang vector types, which the compiler
// maps to what the target has.
using Doubles = double __attribute__ ((vector_size (32)));
using Longs = long long __attribute__ ((vector_size (32)));

ULKA_DELAY_INLINE void loadDoubles (Doubles& v, const double* p) noexcept
{
    std::memcpy (&v, p, sizeof (v));
}
}

// The interpolated reads of a run, four samples at a time; each lane runs the
// operations step gives one sample, so the results are the same to the bit.
ULKA_DELAY_CLONES
void InterpDelay::readInterpolated (double* outputs, const double* positions, const double* swings,
                                    const double* sines, int numSamples, bool modulated) const noexcept
{
    const double* const r = ring.data();
    const int mask = slotMask;
    const Doubles zero {};
    const Doubles length = zero + static_cast<double> (ringLength);
    const Longs step { 0, 1, 2, 3 };

    for (int j = 0; j < numSamples; j += readLanes)
    {
        Doubles readPoint;
        loadDoubles (readPoint, positions + j);

        if (modulated)
        {
            Doubles swing, sine;
            loadDoubles (swing, swings + j);
            loadDoubles (sine, sines + j);
            readPoint -= swing * sine;
            readPoint = readPoint < zero ? readPoint + length : (readPoint >= length ? readPoint - length : readPoint);
        }

        const Longs i = __builtin_convertvector (__builtin_convertvector (readPoint, int __attribute__ ((vector_size (16)))), Longs);
        const Doubles t = readPoint - __builtin_convertvector (i, Doubles);

        Doubles y0, y1, y2, y3;
        const Longs consecutive = (i - step) == i[0];
        long long lanes[readLanes];
        std::memcpy (lanes, &consecutive, sizeof (lanes));
        const long long first = i[0] & mask;

        if ((lanes[0] & lanes[1] & lanes[2] & lanes[3]) == -1 && first >= 1 && first + readLanes + 1 <= mask)
        {
            // Consecutive samples, no wrap of the slots: plain loads.
            loadDoubles (y0, r + first - 1);
            loadDoubles (y1, r + first);
            loadDoubles (y2, r + first + 1);
            loadDoubles (y3, r + first + 2);
        }
        else
        {
            alignas (32) double v0[readLanes], v1[readLanes], v2[readLanes], v3[readLanes];
            for (int q = 0; q < readLanes; ++q)
            {
                const auto k = static_cast<int> (i[q]);
                v0[q] = r[(k - 1) & mask];
                v1[q] = r[k & mask];
                v2[q] = r[(k + 1) & mask];
                v3[q] = r[(k + 2) & mask];
            }
            loadDoubles (y0, v0);
            loadDoubles (y1, v1);
            loadDoubles (y2, v2);
            loadDoubles (y3, v3);
        }

        // A whole-sample delay reads the sample itself.
        const Doubles a0 = y3 - y2 - y0 + y1;
        const Doubles a1 = y0 - y1 - a0;
        const Doubles a2 = y2 - y0;
        Doubles out = ((a0 * t + a1) * t + a2) * t + y1;
        out = t == zero ? y1 : out;

        const int count = std::min (readLanes, numSamples - j);
        std::memcpy (outputs + j, &out, sizeof (double) * static_cast<std::size_t> (count));
    }
}

namespace
{
// One line's write path, its state in locals for a run: the compiler cannot
// tell that the sample arrays do not alias the line.
struct WritePath
{
    double* ring;
    int mask, length, slotMask;
    double feedback, crossGain, wetGain;
    double complement, coefficient;
    double passGain, passFeedback;
    bool passOn;
    double filter, passState, passPrevious;
    int writeIndex;

    inline __attribute__ ((always_inline)) void step (double& sample, double output, double cross) noexcept
    {
        if (writeIndex > mask)
            writeIndex -= length;

        const double x = filterWrite (sample - output * feedback - cross * crossGain, filter, complement, coefficient,
                                      passOn, passState, passPrevious, passFeedback, passGain);

        ring[writeIndex & slotMask] = x;
        ++writeIndex;

        sample += output * wetGain;
    }
};
}

void InterpDelay::writePair (InterpDelay& first, InterpDelay& second, double* firstSamples, double* secondSamples,
                             const double* firstOutputs, const double* secondOutputs, int numSamples) noexcept
{
    const auto pathOf = [] (InterpDelay& line)
    {
        return WritePath { line.ring.data(), line.ringLengthMask, line.ringLength, line.slotMask,
                           line.feedback, line.crossGain, line.wetGain,
                           line.dampingComplement, line.dampingCoefficient,
                           line.highPassGain, line.highPassFeedback, line.highPassOn,
                           line.filterState, line.highPassState, line.highPassPreviousInput, line.writeIndex };
    };
    const auto keep = [] (const WritePath& path, InterpDelay& line)
    {
        line.filterState = path.filter;
        line.highPassState = path.passState;
        line.highPassPreviousInput = path.passPrevious;
        line.writeIndex = path.writeIndex;
    };

    // The two lines' filters, side by side: their recursions overlap.
    auto a = pathOf (first), b = pathOf (second);
    for (int j = 0; j < numSamples; ++j)
    {
        a.step (firstSamples[j], firstOutputs[j], secondOutputs[j - 1]);
        b.step (secondSamples[j], secondOutputs[j], firstOutputs[j]);
    }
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
        const double a = modTable[static_cast<std::size_t> (p)];
        const double sine = a + (modTable[static_cast<std::size_t> (p + 1)] - a) * (modPhase - p);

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
