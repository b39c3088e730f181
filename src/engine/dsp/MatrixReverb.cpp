#include "engine/dsp/MatrixReverb.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <new>

namespace
{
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
// sums up to the order in which float roundings fall.
void hadamardTransform (std::array<float, MatrixReverb8x8::numLines>& x) noexcept
{
    // Written out: the compiler keeps all eight values in registers.
    const float a0 = x[0] + x[1], a1 = x[0] - x[1], a2 = x[2] + x[3], a3 = x[2] - x[3];
    const float a4 = x[4] + x[5], a5 = x[4] - x[5], a6 = x[6] + x[7], a7 = x[6] - x[7];

    const float b0 = a0 + a2, b2 = a0 - a2, b1 = a1 + a3, b3 = a1 - a3;
    const float b4 = a4 + a6, b6 = a4 - a6, b5 = a5 + a7, b7 = a5 - a7;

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
void SimpleDelay::setSampleRate (float rate)
{
    sampleRate = rate;
    maxDelaySamples = static_cast<int> (maxDelaySeconds * rate);
    bufferSize = maxDelaySamples + 2;
    buffer = zeroedBuffer (bufferSize);
    writeIndex = 0;
    lastOutput = 0.0f;
}

//==============================================================================
void MatrixReverb8x8::setSampleRate (float rate)
{
    // Each line holds the longest delay it is ever asked for: ten times its
    // base length at the largest size, plus the modulator's and the channel
    // offset's swing (1.5 ms together), plus a margin. Longer requests, which
    // the parameter ranges never make, are limited to that.
    for (std::size_t k = 0; k < lines.size(); ++k)
    {
        lines[k].maxDelaySeconds = baseLineSeconds[k] * maxLengthFactor + 0.005f;
        lines[k].setSampleRate (rate);
    }

    // The coefficients belong to the old rate: forget their cutoffs so that
    // the next sample remakes them, or the damping would sit at cutoffs
    // scaled by the change of rate until the damping setting moved.
    const auto radians = static_cast<float> (twoPiDouble / static_cast<double> (rate));
    for (auto* filter : { &highCut, &lowCut })
    {
        filter->radiansPerSample = radians;
        filter->cutoff = -1.0f;
    }

    sizeScale = 1.0f;

    feedback.fill (0.0f);
    highCut.state = 0.0f;
    lowCut.state = 0.0f;
}

void MatrixReverb8x8::processBlock (const float* in, float size, float* gain, float* modulation,
                                    float damping, float offset, int, float* out, int) noexcept
{
    float c = damping;
    if (! (c > -1.0f))
        c = -1.0f;    // NaN as well
    else if (c > 1.0f)
        c = 1.0f;

    const float lowCutoff = std::max (0.0f, c);
    const float highCutoff = std::min (1.0f, c + 1.0f);
    const float fLo = 1980.0f * lowCutoff * lowCutoff + 20.0f;
    const float fHi = 19980.0f * highCutoff * highCutoff + 20.0f;

    const float lengthFactor = 1.0f + 9.0f * size * sizeScale;
    const float g0 = offset + *modulation;
    const float g = *gain;
    const float input = *in;

    auto mixed = feedback;
    hadamardTransform (mixed);

    const bool allBuffers = std::all_of (lines.begin(), lines.end(), [] (const SimpleDelay& l) { return l.buffer != nullptr; });

    if (allBuffers)
    {
        // The eight lines' processFrame, split so that the
        // arithmetic runs across the lines at once: first every write, then
        // the read positions of all lines, then the reads, then the
        // interpolation. The same float operations in the same order per
        // line, so the output is the same to the bit.
        std::array<float, numLines> d {}, fraction {}, before {}, at {};
        std::array<int, numLines> index {};

        for (std::size_t k = 0; k < numLines; ++k)
        {
            auto& line = lines[k];
            lineInputs[k] = mixed[k] * g + input;
            line.buffer[static_cast<std::size_t> (line.writeIndex)] = lineInputs[k];
        }

        for (std::size_t k = 0; k < numLines; ++k)
        {
            // Even lines lengthen with the modulator, odd lines shorten.
            const float seconds = baseLineSeconds[k] * lengthFactor + ((k & 1) == 0 ? g0 : -g0);
            float dk = seconds * lines[k].sampleRate;
            const auto longest = static_cast<float> (lines[k].maxDelaySamples);
            if (! (dk > 0.0f))
                dk = 0.0f;    // NaN as well
            else if (dk > longest)
                dk = longest;
            d[k] = dk;
        }

        for (std::size_t k = 0; k < numLines; ++k)
        {
            float rk = static_cast<float> (lines[k].writeIndex) - d[k];
            if (rk < 0.0f)
                rk += static_cast<float> (lines[k].bufferSize);
            index[k] = static_cast<int> (rk);
            fraction[k] = rk - static_cast<float> (index[k]);
        }

        for (std::size_t k = 0; k < numLines; ++k)
        {
            const auto& line = lines[k];
            const float* b = line.buffer.get();
            int i = index[k];
            before[k] = b[i == 0 ? line.bufferSize - 1 : i - 1];
            if (i >= line.bufferSize)
                i -= line.bufferSize;
            at[k] = b[i];
        }

        for (std::size_t k = 0; k < numLines; ++k)
            lineOutputs[k] = before[k] + (at[k] - before[k]) * fraction[k];

        for (auto& line : lines)
        {
            if (++line.writeIndex >= line.bufferSize)
                line.writeIndex = 0;
        }

        for (std::size_t k = 0; k < numLines; ++k)
            lines[k].lastOutput = lineOutputs[k];
    }
    else
    {
        for (std::size_t k = 0; k < numLines; ++k)
        {
            lineInputs[k] = mixed[k] * g + input;
            const float seconds = baseLineSeconds[k] * lengthFactor + ((k & 1) == 0 ? g0 : -g0);
            lineOutputs[k] = lines[k].processFrame (lineInputs[k], seconds, 0.0f, 1);
        }
    }

    // Line 0, the network's output, passes the damping stage.
    const float o = lineOutputs[0];
    updateCoefficient (lowCut, fLo);
    lowCut.state += (o - lowCut.state) * lowCut.coefficient;
    updateCoefficient (highCut, fHi);
    highCut.state += ((o - lowCut.state) - highCut.state) * highCut.coefficient;
    lineOutputs[0] = highCut.state;

    feedback = lineOutputs;
    *out = 0.35f * lineOutputs[0];
}

//==============================================================================
void PreDelay::setSampleRate (float rate)
{
    sampleRate = rate;
    maxDelaySamples = static_cast<int> (rate);
    bufferSize = maxDelaySamples + 1;
    buffer = zeroedBuffer (bufferSize);
    writeIndex = 0;
}

void PreDelay::process (const float* in, float seconds, float* out) noexcept
{
    if (buffer == nullptr)
        return;

    float samples = seconds * sampleRate;
    if (! (samples > 0.0f))
        samples = 0.0f;    // NaN as well
    else if (samples > static_cast<float> (maxDelaySamples))
        samples = static_cast<float> (maxDelaySamples);
    delaySamples = static_cast<int> (samples);

    float* b = buffer.get();
    b[writeIndex] = *in;

    int readIndex = writeIndex - delaySamples;
    if (readIndex < 0)
        readIndex += bufferSize;
    *out = b[readIndex];

    if (++writeIndex >= bufferSize)
        writeIndex = 0;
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

void MatrixReverb::processBlock (const float* inL, const float* inR, float preDelay, float size, float decay,
                                 float modFrequency, float modDepth, float damping, int,
                                 float* outL, float* outR, int) noexcept
{
    const bool stereo = inR != nullptr && outR != nullptr;

    leftPreDelay.process (inL, preDelay, outL);
    if (stereo)
        rightPreDelay.process (inR, preDelay, outR);

    const float decayRest = 1.0f - decay;
    float gain = (1.0f - decayRest * decayRest * decayRest) * 0.35f;

    const auto phase = static_cast<float> (static_cast<double> (modPhase) * twoPiDouble);
    const float q = phase * modTableScale;
    // The phase stays in 0..1, so i stays below 2047; the limit only guards
    // against a phase that a non-finite frequency pushed out of range.
    const int i = std::clamp (static_cast<int> (q), 0, modTableSize - 2);
    const float f = q - static_cast<float> (i);
    const float a = modSineTable[static_cast<std::size_t> (i)];
    const float m = a + (modSineTable[static_cast<std::size_t> (i + 1)] - a) * f;

    modPhase += modFrequency * modPhasePerHz;
    if (modPhase >= 1.0f)
        modPhase -= 1.0f;
    else if (modPhase < 0.0f)
        modPhase += 1.0f;
    if (! (modPhase >= 0.0f && modPhase < 1.0f))
        modPhase = 0.0f;

    float modulation = modDepth * 0.001f * m;

    leftCore.processBlock (outL, size, &gain, &modulation, damping, -0.0005f, 1, outL, 1);
    if (stereo)
        rightCore.processBlock (outR, size, &gain, &modulation, damping, 0.0005f, 1, outR, 1);
}
