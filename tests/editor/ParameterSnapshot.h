#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace ulka::test
{
// Every host parameter's normalised value by ID: compared before and after
// an action to show what it changed.
inline std::map<juce::String, float> parameterSnapshot (juce::AudioProcessor& processor)
{
    std::map<juce::String, float> values;

    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->getParameterID()] = ranged->getValue();

    return values;
}
}
