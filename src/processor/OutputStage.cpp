#include "processor/OutputStage.h"

#include "engine/dsp/Simd.h"

#include <limits>

namespace
{
namespace simd = kestrow::simd;

void runHighPass (std::array<float, 2>& lowState, std::array<float, 2>& bandState, float f, float damping,
                  double* left, double* right, int numSamples) noexcept
{
    // OutputStage::highPass for both channels side by side, in the lanes of
    // one register: per channel the same operations in the same order. Each recursion is serial: its cost is its latency, which the two
    // channels now share.
    using simd::F32x4;
    using simd::F64x2;
    const F32x4 fs { f, f, f, f };
    const F32x4 ds { damping, damping, damping, damping };
    F32x4 low { lowState[0], lowState[1], 0.0f, 0.0f };
    F32x4 band { bandState[0], bandState[1], 0.0f, 0.0f };

    for (int j = 0; j < numSamples; ++j)
    {
        low = low + fs * band;
        const F64x2 input { left[j], right[j] };
        const F64x2 high = (input - simd::toDoubles (low)) - simd::toDoubles (ds * band);
        band = band + fs * simd::toFloats (high);
        left[j] = high[0];
        right[j] = high[1];
    }

    lowState = { low[0], low[1] };
    bandState = { band[0], band[1] };
}
} // namespace

OutputStage::OutputStage() noexcept
{
    for (auto& clipper : clippers)
        clipper.coefficients = SoftClip::outputCoefficients;
}

void OutputStage::setSampleRate (double rate) noexcept
{
    highPassCoefficient = static_cast<float> (static_cast<double> (highPassFrequency) / rate);
}

void OutputStage::reset() noexcept
{
    for (auto& clipper : clippers)
        clipper.reset();

    clippersResting = false;
    clipperInputStillness.restart();
    clipperOutputStillness.restart();
    highPassAtFixedPoint = false;
}

void OutputStage::render (double* left, double* right, int numSamples, bool skipWorkAtRest) noexcept
{
    // A high-pass at an exact fixed point for a constant input gives the same
    // output for as long as that input stays: then it has nothing to do.
    bool inputHeld = skipWorkAtRest && highPassAtFixedPoint;
    for (int j = 0; j < numSamples && inputHeld; ++j)
        inputHeld = left[j] == highPassHeldInput[0] && right[j] == highPassHeldInput[1];

    if (inputHeld)
    {
        for (int j = 0; j < numSamples; ++j)
        {
            left[j] = highPassHeldOutput[0];
            right[j] = highPassHeldOutput[1];
        }

        // Values already seen still: the clippers' input stays as still.
        auto& held = clipperInputStillness.samples;
        held = held > std::numeric_limits<int>::max() - numSamples ? std::numeric_limits<int>::max() : held + numSamples;
    }
    else
    {
        const int last = numSamples - 1;
        highPassHeldInput = { left[last], right[last] };

        runHighPass (highPassLow, highPassBand, highPassCoefficient, highPassDamping, left, right, numSamples);

        highPassAtFixedPoint = false;
        if (skipWorkAtRest)
        {
            clipperInputStillness.observeRun (left, right, numSamples);

            // One more step on copies: if it leaves the state as it is, the
            // state is a fixed point for the last input.
            const auto low = highPassLow;
            const auto band = highPassBand;
            const std::array<double, 2> out { highPass (0, highPassHeldInput[0]), highPass (1, highPassHeldInput[1]) };
            highPassAtFixedPoint = low == highPassLow && band == highPassBand
                                && out[0] == left[last] && out[1] == right[last];
            highPassLow = low;
            highPassBand = band;
            highPassHeldOutput = out;
        }
        else
        {
            clipperInputStillness.restart();
        }
    }

    // Resting needs the input still over the whole window, this chunk
    // included.
    if (clipperInputStillness.samples < restWindow)
        clippersResting = false;

    if (clippersResting)
    {
        const auto held = clipperOutputStillness.reference;
        for (int j = 0; j < numSamples; ++j)
        {
            left[j] = held[0];
            right[j] = held[1];
        }
    }
    else
    {
        SoftClip::renderStereo (clippers[0], clippers[1], left, right, numSamples);

        clipperOutputStillness.observeRun (left, right, numSamples);

        clippersResting = clipperInputStillness.samples >= restWindow
                       && clipperOutputStillness.samples >= restWindow;
    }
}

double OutputStage::highPass (int channel, double input) noexcept
{
    auto& low = highPassLow[static_cast<size_t> (channel)];
    auto& band = highPassBand[static_cast<size_t> (channel)];
    const float f = highPassCoefficient;

    low = low + f * band;
    const double high = input - static_cast<double> (low) - static_cast<double> (highPassDamping * band);
    band = band + f * static_cast<float> (high);
    return high;
}

