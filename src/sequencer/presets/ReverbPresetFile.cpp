/*
 * Loads one of the installed reverb presets into the parameter state. readIndex turns the trailing
 * number of a request into an index, and getPresetFile maps that index through getFileNames to a
 * path in the presets folder. load parses that file with a size cap, then walks getParameterIds,
 * finds each parameter's child with childNaming and applies the number valueOf reads from it.
 */
#include "sequencer/presets/ReverbPresetFile.h"

#include "params/ParameterSuffix.h"
#include "patchstore/Paths.h"
#include "patchstore/SafeXml.h"

#include <cmath>

namespace
{
// A preset is eight short lines; anything this large is not one.
constexpr juce::int64 maxPresetBytes = 64 * 1024;

// Returns the first child whose "id" equals id, so a later child with the same id is ignored;
// nullptr when no child matches.
const juce::XmlElement* childNaming (const juce::XmlElement& root, const juce::String& id)
{
    for (const auto* child : root.getChildIterator())
        if (child->hasAttribute ("id") && child->getStringAttribute ("id") == id)
            return child;

    return nullptr;
}

// The leading number of the second attribute, in file order.
double valueOf (const juce::XmlElement& element)
{
    // Attribute index 1 is the second attribute in file order, whatever its name; an element with
    // fewer than two attributes is read from empty text.
    const auto text = element.getNumAttributes() > 1 ? element.getAttributeValue (1) : juce::String();
    const double value = text.getDoubleValue();

    // Far beyond every range, yet small enough to pass through a float.
    return std::isfinite (value) ? juce::jlimit (-1.0e30, 1.0e30, value) : 0.0;
}

bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }
}

//==============================================================================
const std::array<juce::String, ReverbPresetFile::numPresets>& ReverbPresetFile::getFileNames()
{
    static const std::array<juce::String, numPresets> names {
        "01 Reverb - Slapback.xml", "02 Reverb - Small.xml", "03 Reverb - Medium.xml",
        "04 Reverb - Large.xml", "05 Reverb - Fucking Large.xml"
    };

    return names;
}

const std::array<juce::String, ReverbPresetFile::numParameters>& ReverbPresetFile::getParameterIds()
{
    namespace R = ParameterSuffix::Reverb;

    static const std::array<juce::String, numParameters> ids {
        R::MatrixReverbSplit, R::MatrixReverbPreDelay, R::MatrixReverbSize, R::MatrixReverbDecay,
        R::MatrixReverbModFrequency, R::MatrixReverbModDepth, R::MatrixReverbDamping, R::MatrixReverbMix
    };

    return ids;
}

juce::File ReverbPresetFile::getPresetFile (int index)
{
    if (index < 0 || index >= numPresets)
        return {};

    return juce::File (Paths::getPathToMasterPresetsFolder() + "/ReverbPresets/" + getFileNames()[(size_t) index]);
}

int ReverbPresetFile::readIndex (const juce::String& request)
{
    // Walks back from the end over the trailing digits: for "lrp,3" start stops at 4, and text
    // ending in a non-digit leaves start at its length, so the loop below adds nothing.
    int start = request.length();

    while (start > 0 && isDigit (request[start - 1]))
        --start;

    // Capped, so that a long run of digits stays far outside the presets
    // instead of wrapping round into them.
    juce::int64 magnitude = 0;

    // Each digit shifts the total one place: "lrp,12" gives 1, then 12.
    for (int i = start; i < request.length(); ++i)
        magnitude = juce::jmin<juce::int64> (magnitude * 10 + (request[i] - '0'), 1000000);

    // The sign counts only when '-' sits directly before the digits, so "lrp,-1" gives -1 and
    // "lrp,-" gives 0.
    const bool negative = start > 0 && request[start - 1] == '-';
    return static_cast<int> (negative ? -magnitude : magnitude);
}

bool ReverbPresetFile::load (juce::AudioProcessorValueTreeState& state, int index)
{
    const auto file = getPresetFile (index);

    // getPresetFile returns an empty File for an index outside 0-4.
    if (file == juce::File())
        return false;

    const auto root = SafeXml::parseFile (file, maxPresetBytes);

    if (root == nullptr)
        return false;

    for (const auto& id : getParameterIds())
    {
        auto* param = state.getParameter (id);
        const auto* element = childNaming (*root, id);

        if (param == nullptr || element == nullptr)
            continue;

        // setValueNotifyingHost takes a 0-1 value, so the plain value is first mapped through the
        // parameter's own range.
        param->setValueNotifyingHost (param->getNormalisableRange().convertTo0to1 (static_cast<float> (valueOf (*element))));
    }

    return true;
}
