/*
 * Joins "voice", the module number and a suffix into a module parameter ID.
 */
#include "params/ParameterSuffix.h"

namespace ParameterSuffix
{
juce::String moduleParameterId (int moduleNumber, const juce::String& suffix)
{
    return "voice" + juce::String (moduleNumber) + suffix;
}
}
