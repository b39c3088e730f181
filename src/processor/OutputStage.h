#pragma once

#include "engine/dsp/SoftClip.h"
#include "processor/Stillness.h"

#include <array>

// The processor's output stage, on the mixed stereo signal in place: a
// high-pass per channel (a state-variable filter whose frequency value is
// used directly as its coefficient), then a soft clipper per channel. Each
// rests while its input holds still: the high-pass once it stands at an
// exact fixed point for the held input, the clippers once their input and
// output have stayed within the rest tolerance for restWindow samples. At
// rest the held output stands in for the work; the first moving input wakes
// them with their state as it was. Audio thread only, but for construction
// and reset.
class OutputStage
{
public:
    // Two of the processor's chunks.
    static constexpr int restWindow = 512;

    OutputStage() noexcept;

    // The high-pass coefficient for a rate.
    void setSampleRate (double rate) noexcept;

    // Clippers cleared and nothing at rest; the high-pass keeps its state.
    void reset() noexcept;

    // numSamples samples in place. skipWorkAtRest false runs everything.
    void render (double* left, double* right, int numSamples, bool skipWorkAtRest) noexcept;

    // One sample of one channel's high-pass.
    double highPass (int channel, double input) noexcept;

    float highPassFrequency = 60.0f;
    float highPassDamping = 1.6f;
    float highPassCoefficient = static_cast<float> (60.0 / 44100.0);
    std::array<float, 2> highPassLow {};
    std::array<float, 2> highPassBand {};
    std::array<SoftClip, 2> clippers;     // left, right

    bool clippersResting = false;
    Stillness clipperInputStillness, clipperOutputStillness;
    bool highPassAtFixedPoint = false;                  // for highPassHeldInput, giving highPassHeldOutput
    std::array<double, 2> highPassHeldInput {}, highPassHeldOutput {};
};
