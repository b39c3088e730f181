#pragma once

#include "processor/DriftNoise.h"

#include <algorithm>
#include <vector>

namespace ulka::test
{
// The processor's drift-noise rings: normally distributed white noise
// (standard deviation 0.1) and the same through a pink filter, from a fixed
// seed so that every run hears the same noise.
struct VoiceNoiseRings
{
    VoiceNoiseRings()
    {
        DriftNoise noise;
        noise.seed (1234);
        for (std::size_t i = 0; i < white.size(); ++i)
            noise.next (white[i], pink[i]);
    }

    void silence()
    {
        std::fill (white.begin(), white.end(), 0.0);
        std::fill (pink.begin(), pink.end(), 0.0);
    }

    std::vector<double> white = std::vector<double> (48000);
    std::vector<double> pink = std::vector<double> (48000);
};
} // namespace ulka::test
