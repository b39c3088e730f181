#pragma once

// One delay line as plain per-sample code, written from its described
// algorithm: a ring read with the four-point cubic, then the write path
// (feedback, cross-feed, the damping low-pass and the optional high-pass).
// Only what a line does without a glide and without modulation: a delay
// change jumps, and the read advances one sample at a time.

#include <cmath>
#include <vector>

namespace ulka::reference
{
struct Delay
{
    explicit Delay (int ringLength) : ring (static_cast<std::size_t> (ringLength), 0.0) {}

    // Jumps to a delay of d whole samples.
    void setDelay (int d)
    {
        const int length = static_cast<int> (ring.size());
        double p = writeIndex - d;
        while (p < 0.0)
            p += length;
        readPosition = p;
    }

    // One sample: the line's output before the wet gain, the input written.
    double render (double in)
    {
        const int length = static_cast<int> (ring.size());
        if (readPosition >= length)
            readPosition -= length;
        if (writeIndex > length - 1)
            writeIndex -= length;

        const auto at = [&] (int k) { return ring[static_cast<std::size_t> (((k % length) + length) % length)]; };
        const int i = static_cast<int> (std::floor (readPosition));
        const double t = readPosition - i;
        const double y0 = at (i - 1), y1 = at (i), y2 = at (i + 1), y3 = at (i + 2);
        const double a0 = y3 - y2 - y0 + y1;
        const double a1 = y0 - y1 - a0;
        const double a2 = y2 - y0;
        lastOutput = a0 * t * t * t + a1 * t * t + a2 * t + y1;

        readPosition += 1.0;

        double x = in - lastOutput * feedback - *crossSource * crossGain;
        filterState = x * dampingComplement + filterState * dampingCoefficient;
        x = filterState;
        if (highPassOn)
        {
            const double y = highPassState * highPassFeedback + (x - highPassPreviousInput) * highPassGain;
            highPassPreviousInput = x;
            highPassState = y;
            x = y;
        }

        ring[static_cast<std::size_t> (writeIndex)] = x;
        ++writeIndex;
        return lastOutput;
    }

    std::vector<double> ring;
    double readPosition = 0.0;
    int writeIndex = 10;
    double lastOutput = 0.0;
    const double* crossSource = &lastOutput;
    double feedback = 0.0, crossGain = 0.0;
    double filterState = 0.0, dampingComplement = 1.0, dampingCoefficient = 0.0;
    bool highPassOn = false;
    double highPassState = 0.0, highPassPreviousInput = 0.0, highPassGain = 1.0, highPassFeedback = 1.0;
};
} // namespace ulka::reference
