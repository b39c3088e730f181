#pragma once

// The benchmarks' scene, shared by ulka_bench and ulka_ratio_bench (which
// compare_with_baseline.sh also builds against an older tree, so this uses
// nothing but the processor's public face): a prepared instance in keyboard
// mode 0 with a sustained saw sound on every module, and the chord it plays.

#include "processor/PluginProcessor.h"

#include <algorithm>
#include <memory>

namespace ulka::bench
{
constexpr double benchRate = 48000.0;

inline void setHostValue (UlkaAudioProcessor& p, const juce::String& id, float plainValue)
{
    if (auto* param = p.getParameterState().getParameter (id))
        param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

inline juce::MidiBuffer chord (bool on)
{
    juce::MidiBuffer midi;
    for (const int note : { 36, 43, 48, 55, 60, 64, 67, 72 })
        midi.addEvent (on ? juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100))
                          : juce::MidiMessage::noteOff (1, note), 0);
    return midi;
}

// Runs the given number of seconds untimed; the MIDI goes into the first block.
inline void renderUntimed (UlkaAudioProcessor& p, int blockSize, double seconds, const juce::MidiBuffer& firstMidi = {})
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi (firstMidi);
    const int blocks = std::max (1, static_cast<int> (seconds * benchRate / blockSize));

    for (int b = 0; b < blocks; ++b)
    {
        p.processBlock (buffer, midi);
        midi.clear();
    }
}

// With effects, delay and reverb run on both groups. The parameter changes
// have landed when this returns.
inline std::unique_ptr<UlkaAudioProcessor> makeSoundingInstance (int blockSize, bool effects, float decay = 1.5f)
{
    auto p = std::make_unique<UlkaAudioProcessor>();
    p->setPlayConfigDetails (0, 2, benchRate, blockSize);
    p->prepareToPlay (benchRate, blockSize);

    setHostValue (*p, "KeyboardVoiceMode", 0.0f);
    for (int m = 1; m <= 8; ++m)
    {
        const auto prefix = "voice" + juce::String (m);
        setHostValue (*p, prefix + "vco1mix", 0.0f);
        setHostValue (*p, prefix + "vco2mix", 1.0f);
        setHostValue (*p, prefix + "vcfresonance", 0.5f);
        setHostValue (*p, prefix + "env1decay", decay);
    }

    setHostValue (*p, "GlobalVintage", 0.3f);

    if (effects)
    {
        setHostValue (*p, "DelayBypass", 1.0f);
        setHostValue (*p, "DelaySplit", 1.0f);
        setHostValue (*p, "MatrixReverbSplit", 1.0f);
    }

    renderUntimed (*p, blockSize, 0.05);
    return p;
}
}
