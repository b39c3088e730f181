#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// The host parameter layout and the factories it is built from. The processor
// takes this as an empty base, so callers may name these through it too
// (UlkaAudioProcessor::createParameterLayout()).
struct ParameterLayout
{
    // Parameter factories: each makes one kind of host parameter (identifier
    // version 1, empty label) with its range, default and value texts. Used
    // while the parameter layout is built; defined in ParameterFactories.cpp.

    // Float min..max in Hz, continuous; shows "440Hz".
    static std::unique_ptr<juce::RangedAudioParameter>
        createFrequencyParameter (const juce::String& id, const juce::String& name,
                                  float minValue, float maxValue, float defaultValue);

    // Float 0..1, default 0.5; shows "50 %".
    static std::unique_ptr<juce::RangedAudioParameter>
        createPercentageParameter (const juce::String& id, const juce::String& name);

    // Float 0..1, default 0.5; shows "Off" or the distance from the middle with
    // the side's label (lower label below 0.5, upper label above).
    static std::unique_ptr<juce::RangedAudioParameter>
        createMixParameter (const juce::String& id, const juce::String& name,
                            const juce::String& lowerLabel, const juce::String& upperLabel);

    // Float 0..1; shows "70/30".
    static std::unique_ptr<juce::RangedAudioParameter>
        createPanParameter (const juce::String& id, const juce::String& name, float defaultValue);

    // Float min..max in seconds, shown in milliseconds times the time base.
    static std::unique_ptr<juce::RangedAudioParameter>
        createTimeBaseParameter (const juce::String& id, const juce::String& name,
                                 float minValue, float maxValue, float defaultValue, int timeBase);

    // Float gain 0..1, shown in dB.
    static std::unique_ptr<juce::RangedAudioParameter>
        createLevelParameter (const juce::String& id, const juce::String& name, float defaultValue);

    // Float 0..1, default 0.7 (5313 Hz), shown in Hz.
    static std::unique_ptr<juce::RangedAudioParameter>
        createFilterCutoffParameter (const juce::String& id, const juce::String& name);

    // Kw_AudioParameterInt: rate division index 0..15, default 10 ("1/4").
    static std::unique_ptr<juce::RangedAudioParameter>
        createSyncFrequencyParameter (const juce::String& id, const juce::String& name);

    // Kw_AudioParameterInt: intro division index 0..15, default 10 ("5/4").
    static std::unique_ptr<juce::RangedAudioParameter>
        createSyncLfoIntroParameter (const juce::String& id, const juce::String& name);

    // Kw_AudioParameterInt: delay division index 0..13, default 5 ("1/8").
    static std::unique_ptr<juce::RangedAudioParameter>
        createSyncDelayTimeParameter (const juce::String& id, const juce::String& name);

    // Kw_AudioParameterInt: rate division index 0..15, default 12 ("1/8").
    static std::unique_ptr<juce::RangedAudioParameter>
        createSequencerRateParameter (const juce::String& id, const juce::String& name);

    // The 753 host parameters in host order; the position of each is its VST3
    // parameter ID.
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    // The same parameters, one by one, in the same order.
    static std::vector<std::unique_ptr<juce::RangedAudioParameter>> createParameterList();
};
