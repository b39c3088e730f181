#pragma once

#include <array>

// The output stage: a tanh(1.2 x) shaper run at twice the sample rate so the
// harmonics it adds do not fold back. Each input sample is upsampled with a
// zero between samples, low-passed, shaped, low-passed again with the same
// filter and decimated. One clipper per output channel; audio thread only.
class SoftClip
{
public:
    static constexpr int numCoefficients = 13;
    using Coefficients = std::array<double, numCoefficients>;

    // b0..b6 (0.01434449 times the binomial row 1, 6, 15, 20, 15, 6, 1, so all
    // zeros sit at the doubled rate's Nyquist frequency), then a1..a6, which
    // are added, not subtracted. Unity gain at DC, -3 dB at the host rate's
    // Nyquist frequency.
    static constexpr Coefficients outputCoefficients {
        0.01434449, 0.08606697, 0.2151674, 0.2868899, 0.2151674, 0.08606697, 0.01434449,
        1.076052, -1.662847, 1.191063, -0.7403087, 0.2752158, -0.05722251
    };

    // Written by the owner before the first render; shared by both filters.
    Coefficients coefficients {};

    // Replaces *sample by the clipped sample and advances by one input sample.
    void render (double* sample) noexcept;

    // Both channels of a stereo output at once, numSamples each, in place:
    // the same results as render on each sample of each channel.
    static void renderStereo (SoftClip& left, SoftClip& right, double* leftSamples, double* rightSamples,
                              int numSamples) noexcept;

    // Clears the filter histories; the coefficients stay.
    void reset() noexcept;

    // The shaper: tanh x, computed through one exp (see SoftClip.cpp for
    // its bound).
    static double shape (double x) noexcept;

    // The shaper's exp: e^a for 0 <= a, within 1 ulp of std::exp; a beyond
    // 40, where the shaper gives exactly 1 anyway, counts as 40. Four lanes
    // at a time in renderStereo, and the same bits in every path.
    static double shaperExp (double a) noexcept;

    // One history entry of both filters, up then down: side by side so that
    // a stereo run moves a channel's pair as one.
    struct Taps
    {
        double up, down;
    };

private:
    using History = std::array<Taps, 6>;    // newest first

    // A NaN or infinity dropped, huge values limited.
    static double sanitise (double in) noexcept;

    double filterStep (double in, double Taps::* filter) noexcept;

    History inputs {};
    History outputs {};
};
