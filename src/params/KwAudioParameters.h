#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// Host parameter classes for what the library classes do not tell the host by
// default. Texts default to the library's own when no function is given.

// An integer parameter the host steps through its whole values (the library's
// int class reports itself continuous). Whoever makes it may change the two
// flags before handing it to the parameter state, never afterwards.
class Kw_AudioParameterInt : public juce::AudioParameterInt
{
public:
    Kw_AudioParameterInt (const juce::String& parameterId, int parameterVersion, const juce::String& parameterName,
                          int minValue, int maxValue, int initialValue,
                          const juce::String& parameterLabel = {},
                          std::function<juce::String (int value, int maximumLength)> valueToText = nullptr,
                          std::function<int (const juce::String& text)> textToValue = nullptr);
    ~Kw_AudioParameterInt() override;

    bool isDiscrete() const override;
    bool isAutomatable() const override;
    bool isMetaParameter() const override;

    bool metaFlag = false;
    bool automatableFlag = true;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Kw_AudioParameterInt)
};

// A switch whose meta mark (changes may move other parameters) is fixed when
// it is made. Identifier version 1.
class Kw_AudioParameterBool : public juce::AudioParameterBool
{
public:
    Kw_AudioParameterBool (const juce::String& parameterId, const juce::String& parameterName,
                           bool initialValue, bool isMeta,
                           const juce::String& parameterLabel = {},
                           std::function<juce::String (bool value, int maximumLength)> valueToText = nullptr,
                           std::function<bool (const juce::String& text)> textToValue = nullptr);
    ~Kw_AudioParameterBool() override;

    bool isMetaParameter() const override;

    const bool metaFlag;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Kw_AudioParameterBool)
};

// Keeps the host position of a retired parameter. It does nothing, is never
// automatable, and is left out wherever parameter values are written into a
// patch (recognise it by its class).
class Kw_AudioParameterPlaceholder : public juce::AudioParameterBool
{
public:
    Kw_AudioParameterPlaceholder (const juce::String& parameterId, int parameterVersion, const juce::String& parameterName, bool initialValue);
    ~Kw_AudioParameterPlaceholder() override;

    bool isAutomatable() const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Kw_AudioParameterPlaceholder)
};
