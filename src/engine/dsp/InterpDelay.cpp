#include "engine/dsp/InterpDelay.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;

// Read-point swing in samples per unit of peak speed deviation and per unit of
// modIncrement: a sine swing of a samples at phase step w (radians per sample)
// moves the read point at up to a * w samples per sample.
constexpr double swingPerSpeed = InterpDelay::modTableSize / twoPi;

// Time constant of the swing's approach to a changed depth or rate.
constexpr double swingSmoothingSeconds = 0.05;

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

InterpDelay::InterpDelay (int ringSamples)
    : ring (static_cast<std::size_t> (ringSamples), 0.0),
      ringLength (ringSamples),
      ringLengthMask (ringSamples - 1),
      longestDelay (ringSamples - 1),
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

    const double wanted = minDelay < delaySamples ? delaySamples : minDelay;
    retarget (static_cast<int> (std::min (wanted, static_cast<double> (longestDelay))));

    modRate = static_cast<double> (static_cast<float> (modRate));
    modIncrement = modTableSize / rate * (modBaseRate + modRate);
    modSwingSmoothing = smoothingFor (rate);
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

        const int i = static_cast<int> (position);
        const double t = position - i;
        const double y1 = r[i & ringLengthMask];

        if (t == 0.0)
        {
            output = y1;
        }
        else
        {
            const double y0 = r[(i - 1) & ringLengthMask];
            const double y2 = r[(i + 1) & ringLengthMask];
            const double y3 = r[(i + 2) & ringLengthMask];
            const double a0 = y3 - y2 - y0 + y1;
            const double a1 = y0 - y1 - a0;
            const double a2 = y2 - y0;
            output = ((a0 * t + a1) * t + a2) * t + y1;
        }

        position += 1.0;

        // No feedback and no cross-feed: what goes in is the input alone.
        const double x = input[j];
        state = x * dampingComplement + state * dampingCoefficient;
        w[static_cast<std::size_t> (write & ringLengthMask)] = state;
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

    // Reads: the delayed samples as they stand, in at most two stretches of
    // the ring.
    const double* const r = ring.data();
    const int first = std::min (numSamples, ringLength - start);
    for (int j = 0; j < first; ++j)
        wet[j] = r[start + j] * wetGain;
    for (int j = first; j < numSamples; ++j)
        wet[j] = r[start + j - ringLength] * wetGain;

    if (numSamples > 0)
        lastOutput = r[(start + numSamples - 1) & ringLengthMask];

    // Writes: the input through the one-pole low-pass.
    double* const w = ring.data();
    double state = filterState;
    for (int j = 0; j < numSamples; ++j)
    {
        state = input[j] * dampingComplement + state * dampingCoefficient;
        w[static_cast<std::size_t> ((write + j) & ringLengthMask)] = state;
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

    return true;
}

void InterpDelay::renderPair (InterpDelay& first, InterpDelay& second, double* firstSamples, double* secondSamples,
                              int numSamples) noexcept
{
    // Settings do not change within the block: the swing targets hold.
    const double firstTarget = first.swingTarget();
    const double secondTarget = second.swingTarget();

    for (int j = 0; j < numSamples; ++j)
    {
        firstSamples[j] += first.step (firstSamples[j], firstTarget);
        secondSamples[j] += second.step (secondSamples[j], secondTarget);
    }
}

void InterpDelay::rest (int numSamples) noexcept
{
    const double held = ring[static_cast<std::size_t> ((writeIndex - 1) & ringLengthMask)];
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
        ring[static_cast<std::size_t> (writeIndex & ringLengthMask)] = held;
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

    const double* r = ring.data();
    const int i = static_cast<int> (readPoint);
    const double t = readPoint - i;
    const double y1 = r[i & ringLengthMask];

    // A whole-sample delay (a line without modulation outside its glides,
    // such as the pan stage's) reads the sample itself: the cubic's terms all
    // vanish at t = 0.
    if (t == 0.0)
    {
        lastOutput = y1;
    }
    else
    {
        const double y0 = r[(i - 1) & ringLengthMask];
        const double y2 = r[(i + 1) & ringLengthMask];
        const double y3 = r[(i + 2) & ringLengthMask];
        const double a0 = y3 - y2 - y0 + y1;
        const double a1 = y0 - y1 - a0;
        const double a2 = y2 - y0;
        lastOutput = ((a0 * t + a1) * t + a2) * t + y1;
    }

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

    double x = input - lastOutput * feedback - *crossSource * crossGain;

    filterState = x * dampingComplement + filterState * dampingCoefficient;
    x = filterState;

    if (highPassOn)
    {
        const double y = highPassState * highPassFeedback + (x - highPassPreviousInput) * highPassGain;
        highPassPreviousInput = x;
        highPassState = y;
        x = y;
    }

    ring[static_cast<std::size_t> (writeIndex & ringLengthMask)] = x;
    ++writeIndex;

    return lastOutput * wetGain;
}
