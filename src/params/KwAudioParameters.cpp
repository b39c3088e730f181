/*
 * Defines three parameter subclasses. Their constructors forward to the library classes through
 * the library's attribute builders, and their overrides only report flags to the host. The int
 * class reads its two public flags on every query, the switch fixes its meta flag at construction,
 * and the placeholder overrides only the automation answer.
 */
#include "params/KwAudioParameters.h"

// Both text functions are moved into the attributes; null ones are passed on as null. The caller
// chooses the identifier version, unlike the switch below, which always uses version 1.
Kw_AudioParameterInt::Kw_AudioParameterInt (const juce::String& parameterId, int parameterVersion, const juce::String& parameterName,
                                            int minValue, int maxValue, int initialValue,
                                            const juce::String& parameterLabel,
                                            std::function<juce::String (int, int)> valueToText,
                                            std::function<int (const juce::String&)> textToValue)
    : juce::AudioParameterInt (juce::ParameterID { parameterId, parameterVersion }, parameterName, minValue, maxValue, initialValue,
                               juce::AudioParameterIntAttributes()
                                   .withLabel (parameterLabel)
                                   .withStringFromValueFunction (std::move (valueToText))
                                   .withValueFromStringFunction (std::move (textToValue)))
{
}

Kw_AudioParameterInt::~Kw_AudioParameterInt() = default;

// Stepped through its whole values by the host, not swept as a continuous control.
bool Kw_AudioParameterInt::isDiscrete() const { return true; }
// Read each time the host asks, so a flag must be set before the host first queries it.
bool Kw_AudioParameterInt::isAutomatable() const { return automatableFlag; }
// A meta parameter tells the host that setting it may move other parameters.
bool Kw_AudioParameterInt::isMetaParameter() const { return metaFlag; }

//==============================================================================
Kw_AudioParameterBool::Kw_AudioParameterBool (const juce::String& parameterId, const juce::String& parameterName,
                                              bool initialValue, bool isMeta,
                                              const juce::String& parameterLabel,
                                              std::function<juce::String (bool, int)> valueToText,
                                              std::function<bool (const juce::String&)> textToValue)
    : juce::AudioParameterBool (juce::ParameterID { parameterId, 1 }, parameterName, initialValue,
                                juce::AudioParameterBoolAttributes()
                                    .withLabel (parameterLabel)
                                    .withStringFromValueFunction (std::move (valueToText))
                                    .withValueFromStringFunction (std::move (textToValue))),
      metaFlag (isMeta)
{
}

Kw_AudioParameterBool::~Kw_AudioParameterBool() = default;

// Returns the value given at construction; the const member leaves no way to change it later.
bool Kw_AudioParameterBool::isMetaParameter() const { return metaFlag; }

//==============================================================================
Kw_AudioParameterPlaceholder::Kw_AudioParameterPlaceholder (const juce::String& parameterId, int parameterVersion,
                                                            const juce::String& parameterName, bool initialValue)
    : juce::AudioParameterBool (juce::ParameterID { parameterId, parameterVersion }, parameterName, initialValue)
{
}

Kw_AudioParameterPlaceholder::~Kw_AudioParameterPlaceholder() = default;

// Only automation is overridden. Otherwise the placeholder is an ordinary library switch, with
// default texts and the caller's identifier version.
bool Kw_AudioParameterPlaceholder::isAutomatable() const { return false; }
