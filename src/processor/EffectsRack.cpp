#include "processor/EffectsRack.h"

#include <algorithm>

void EffectsRack::setSampleRate (double rate)
{
    for (auto& line : delayLines)
        line.setSampleRate (rate);

    for (auto& reverb : reverbs)
        reverb.setSampleRate (static_cast<float> (rate));

    resting = false;
    restSettings.fill (-1.0);
    wetStillness.restart();
}

double EffectsRack::reachSamples (double sampleRate) const noexcept
{
    // The farthest back a routed delay line reads, then the reverb's reach.
    double delayReach = 0.0;
    for (std::size_t k = 0; k < delayLines.size(); ++k)
        if (k < 2 ? routesLower (delaySplit) : routesUpper (delaySplit))
            delayReach = std::max (delayReach, delayLines[k].reachSamples());

    return delayReach + MatrixReverb::preDelayReachSamples (sampleRate, reverbPreDelay)
           + MatrixReverb::networkReachSamples (sampleRate, reverbSize);
}

int EffectsRack::restWindow (double sampleRate) const noexcept
{
    return static_cast<int> (reachSamples (sampleRate)) + 2 * maxSamples;
}

bool EffectsRack::inputsHeldStill (const double* lowerL, const double* lowerR, const double* upperL, const double* upperR,
                                   int numSamples, bool skipWorkAtRest) noexcept
{
    // Whether the inputs held exactly still since the last chunk, with
    // the same routing and settings; only then may the effects rest.
    const std::array<double, 9> settings {
        static_cast<double> (delaySplit * 3 + reverbSplit), static_cast<double> (reverbMix),
        delayLines[0].wetGain, delayLines[0].feedback, delayLines[0].crossGain,
        delayLines[0].delaySamples, delayLines[1].delaySamples,
        delayLines[0].highPassGain, delayLines[0].dampingCoefficient
    };
    bool inputsStill = skipWorkAtRest && settings == restSettings;
    const auto held = restInput;

    for (int j = 0; j < numSamples && inputsStill; ++j)
        inputsStill = lowerL[j] == held[0] && lowerR[j] == held[1] && upperL[j] == held[2] && upperR[j] == held[3];

    const int last = numSamples - 1;
    restInput = { lowerL[last], lowerR[last], upperL[last], upperR[last] };
    restSettings = settings;

    // A glide reads across what the ring held before: no rest during one.
    for (auto& line : delayLines)
        inputsStill = inputsStill && ! line.isGliding();

    return inputsStill;
}

void EffectsRack::renderResting (const double* tone, double* lowerL, double* lowerR, const double* upperL,
                                 const double* upperR, int numSamples) noexcept
{
    double* const left = lowerL;
    double* const right = lowerR;

    // The effects move on without their reads, whose results are
    // known: the held wet output stands in for them.
    if (routesLower (delaySplit))
    {
        delayLines[0].rest (numSamples);
        delayLines[1].rest (numSamples);
    }

    if (routesUpper (delaySplit))
    {
        delayLines[2].rest (numSamples);
        delayLines[3].rest (numSamples);
    }

    if (routesLower (reverbSplit))
        reverbs[0].rest (numSamples, true, reverbModFrequency);

    if (routesUpper (reverbSplit))
        reverbs[1].rest (numSamples, true, reverbModFrequency);

    const auto wet = wetStillness.reference;
    for (int j = 0; j < numSamples; ++j)
    {
        left[j] = tone[j] + lowerL[j] + upperL[j] + wet[0];
        right[j] = tone[j] + lowerR[j] + upperR[j] + wet[1];
    }
}

void EffectsRack::renderAwake (const double* tone, double* lowerL, double* lowerR, double* upperL, double* upperR,
                               int numSamples) noexcept
{
    double* const left = lowerL;
    double* const right = lowerR;

    if (routesLower (delaySplit))
        InterpDelay::renderPair (delayLines[0], delayLines[1], lowerL, lowerR, numSamples);

    if (routesUpper (delaySplit))
        InterpDelay::renderPair (delayLines[2], delayLines[3], upperL, upperR, numSamples);

    // The reverbs run in single precision, from the delays' outputs.
    // A routed reverb writes its wet samples; an unrouted group's stay 0.
    std::array<float, maxSamples> lowerLf, lowerRf, upperLf, upperRf;
    std::array<float, maxSamples> lowerWetL, lowerWetR, upperWetL, upperWetR;

    for (int j = 0; j < numSamples; ++j)
    {
        const auto k = static_cast<std::size_t> (j);
        lowerLf[k] = static_cast<float> (lowerL[j]);
        lowerRf[k] = static_cast<float> (lowerR[j]);
        upperLf[k] = static_cast<float> (upperL[j]);
        upperRf[k] = static_cast<float> (upperR[j]);
    }

    if (routesLower (reverbSplit))
    {
        reverbs[0].process (lowerLf.data(), lowerRf.data(), lowerWetL.data(), lowerWetR.data(), numSamples,
                            reverbPreDelay, reverbSize, reverbDecay, reverbModFrequency, reverbModDepth, reverbDamping);
    }
    else
    {
        std::fill_n (lowerWetL.begin(), numSamples, 0.0f);
        std::fill_n (lowerWetR.begin(), numSamples, 0.0f);
    }

    if (routesUpper (reverbSplit))
    {
        reverbs[1].process (upperLf.data(), upperRf.data(), upperWetL.data(), upperWetR.data(), numSamples,
                            reverbPreDelay, reverbSize, reverbDecay, reverbModFrequency, reverbModDepth, reverbDamping);
    }
    else
    {
        std::fill_n (upperWetL.begin(), numSamples, 0.0f);
        std::fill_n (upperWetR.begin(), numSamples, 0.0f);
    }

    const double mix = static_cast<double> (reverbMix);
    for (int j = 0; j < numSamples; ++j)
    {
        const auto k = static_cast<std::size_t> (j);
        left[j] = tone[j] + static_cast<double> (lowerLf[k]) + mix * static_cast<double> (lowerWetL[k])
                + static_cast<double> (upperLf[k]) + mix * static_cast<double> (upperWetL[k]);
        right[j] = tone[j] + static_cast<double> (lowerRf[k]) + mix * static_cast<double> (lowerWetR[k])
                 + static_cast<double> (upperRf[k]) + mix * static_cast<double> (upperWetR[k]);
    }
}

void EffectsRack::render (const double* tone, double* lowerL, double* lowerR, double* upperL, double* upperR,
                          int numSamples, bool skipWorkAtRest, double sampleRate) noexcept
{
    const auto held = restInput;
    const bool inputsStill = inputsHeldStill (lowerL, lowerR, upperL, upperR, numSamples, skipWorkAtRest);

    if (! inputsStill)
    {
        resting = false;
        wetStillness.restart();
    }

    if (resting)
    {
        renderResting (tone, lowerL, lowerR, upperL, upperR, numSamples);
        return;
    }

    renderAwake (tone, lowerL, lowerR, upperL, upperR, numSamples);

    if (inputsStill)
    {
        // With still inputs, what the effects add over the dry sum is their
        // tail: once it has held still for longer than they reach back,
        // nothing more can come out of them. The mix replaced the lower
        // group's sums.
        for (int j = 0; j < numSamples; ++j)
            wetStillness.observe (lowerL[j] - (tone[j] + held[0] + held[2]), lowerR[j] - (tone[j] + held[1] + held[3]),
                                  Stillness::restTolerance);

        resting = wetStillness.samples >= restWindow (sampleRate);
    }
}
