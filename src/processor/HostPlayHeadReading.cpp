/*
 * Turns one block's play-head info into a HostPlayHeadReading under the header's rules. Helpers
 * clean the position, tempo and sample time separately, and the constructor's initialisers use
 * them. The sample position and the loop are filled in only when they pass their checks; otherwise
 * they keep the header's defaults.
 */
#include "processor/HostPlayHeadReading.h"

#include <algorithm>
#include <cmath>

namespace
{
using Reading = HostPlayHeadReading;

bool withinPositionLimit (double quarterNotes) noexcept
{
    // False for NaN too.
    return std::abs (quarterNotes) <= Reading::positionLimit;
}

double positionFrom (const juce::Optional<double>& ppq) noexcept
{
    const double position = ppq.orFallback (0.0);
    return withinPositionLimit (position) ? position : 0.0;
}

double tempoFrom (const juce::Optional<double>& bpm) noexcept
{
    const double tempo = bpm.orFallback (Reading::absentTempo);

    if (! std::isfinite (tempo) || tempo < 0.0)
        return Reading::absentTempo;

    // Returned before the clamp, which would raise 0 to 0.01.
    if (tempo == 0.0)
        return tempo;

    // For example, 1500 bpm gives 1000 and 0.001 gives 0.01.
    return std::clamp (tempo, Reading::slowestTempo, Reading::fastestTempo);
}

// Compared on both sides rather than through its magnitude, which the most
// negative int64 does not have.
bool withinSampleLimit (std::int64_t samples) noexcept
{
    return samples <= Reading::samplePositionLimit && samples >= -Reading::samplePositionLimit;
}
}

HostPlayHeadReading::HostPlayHeadReading (const juce::AudioPlayHead::PositionInfo& info) noexcept
    : position (positionFrom (info.getPpqPosition())),
      tempo (tempoFrom (info.getBpm())),
      playing (info.getIsPlaying())
{
    if (const auto samples = info.getTimeInSamples(); samples.hasValue() && withinSampleLimit (*samples))
    {
        hasSamplePosition = true;
        samplePosition = *samples;
    }

    // Loop points count only while the host says it is looping. The strict comparison rejects
    // empty loops where the start equals the end.
    if (const auto loop = info.getLoopPoints(); loop.hasValue() && info.getIsLooping()
        && withinPositionLimit (loop->ppqStart) && withinPositionLimit (loop->ppqEnd) && loop->ppqEnd > loop->ppqStart)
    {
        looping = true;
        loopStart = loop->ppqStart;
        loopEnd = loop->ppqEnd;
    }
}
