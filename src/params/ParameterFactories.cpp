/*
 * Builds the layout's float and stepped parameters through two helpers. makeFloat makes continuous
 * linear ranges, and makeDivision makes a choice among note divisions from index 0 to a list's
 * last index. Each public factory picks the range, the default and a text pair from ValueTexts,
 * then hands the text functions to the parameter's attributes. Once the parameter exists, the
 * factory calls bindTo with it. The same default value is given to both the parameter and its text
 * pair.
 */
#include "params/KwAudioParameters.h"
#include "params/ValueTexts.h"
#include "params/ParameterLayout.h"

namespace ValueTexts = kestrow::ValueTexts;

namespace
{
// Every float made here has identifier version 1 and an empty label. The text functions are copied
// out of the pair, which stays usable for bindTo afterwards.
std::unique_ptr<juce::RangedAudioParameter> makeFloat (const juce::String& id, const juce::String& name,
                                                       float minValue, float maxValue, float defaultValue,
                                                       const ValueTexts::FloatTextPair& texts)
{
    // Continuous and linear: no step, skew 1.
    auto parameter = std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, 1 }, name, juce::NormalisableRange<float> (minValue, maxValue), defaultValue,
        juce::AudioParameterFloatAttributes()
            .withLabel ({})
            .withStringFromValueFunction (texts.toText)
            .withValueFromStringFunction (texts.fromText));

    // bindTo takes the finished parameter object, so it can only run once the parameter exists.
    texts.bindTo (*parameter);
    return parameter;
}

std::unique_ptr<juce::RangedAudioParameter> makeDivision (const juce::String& id, const juce::String& name,
                                                          int maxIndex, int defaultIndex,
                                                          const ValueTexts::IntTextPair& texts)
{
    // Index 0 is the first division, so maxIndex is the list size minus one and the host steps
    // through maxIndex + 1 values. Kw_AudioParameterInt is used so that the host sees the
    // parameter as discrete.
    auto parameter = std::make_unique<Kw_AudioParameterInt> (id, 1, name, 0, maxIndex, defaultIndex,
                                                             juce::String(), texts.toText, texts.fromText);
    texts.bindTo (*parameter);
    return parameter;
}
} // namespace

std::unique_ptr<juce::RangedAudioParameter>
    ParameterLayout::createFrequencyParameter (const juce::String& id, const juce::String& name,
                                                  float minValue, float maxValue, float defaultValue)
{
    // Only this factory takes its range from the caller; the caller's default goes to both the
    // parameter and the text pair.
    return makeFloat (id, name, minValue, maxValue, defaultValue, ValueTexts::frequencyTexts (defaultValue));
}

std::unique_ptr<juce::RangedAudioParameter>
    ParameterLayout::createPercentageParameter (const juce::String& id, const juce::String& name)
{
    // The range is fixed at 0 to 1, with the default at the middle.
    return makeFloat (id, name, 0.0f, 1.0f, 0.5f, ValueTexts::percentageTexts (0.5f));
}

std::unique_ptr<juce::RangedAudioParameter>
    ParameterLayout::createMixParameter (const juce::String& id, const juce::String& name,
                                            const juce::String& lowerLabel, const juce::String& upperLabel)
{
    // The two labels go only to the texts; the stored range is always 0 to 1.
    return makeFloat (id, name, 0.0f, 1.0f, 0.5f, ValueTexts::mixTexts (lowerLabel, upperLabel, 0.5f));
}

std::unique_ptr<juce::RangedAudioParameter>
    ParameterLayout::createPanParameter (const juce::String& id, const juce::String& name, float defaultValue)
{
    // Unlike the mix factory, the caller chooses where the default sits within 0 to 1.
    return makeFloat (id, name, 0.0f, 1.0f, defaultValue, ValueTexts::panTexts (defaultValue));
}

std::unique_ptr<juce::RangedAudioParameter>
    ParameterLayout::createTimeBaseParameter (const juce::String& id, const juce::String& name,
                                                 float minValue, float maxValue, float defaultValue, int timeBase)
{
    // timeBase goes only to the texts. The stored value stays within minValue to maxValue, and
    // only its read-out depends on the base.
    return makeFloat (id, name, minValue, maxValue, defaultValue, ValueTexts::timeTexts (timeBase, defaultValue));
}

std::unique_ptr<juce::RangedAudioParameter>
    ParameterLayout::createLevelParameter (const juce::String& id, const juce::String& name, float defaultValue)
{
    return makeFloat (id, name, 0.0f, 1.0f, defaultValue, ValueTexts::levelTexts (defaultValue));
}

std::unique_ptr<juce::RangedAudioParameter>
    ParameterLayout::createFilterCutoffParameter (const juce::String& id, const juce::String& name)
{
    // 0.7 is 5313 Hz under the cutoff law.
    return makeFloat (id, name, 0.0f, 1.0f, 0.7f, ValueTexts::cutoffTexts (0.7f));
}

std::unique_ptr<juce::RangedAudioParameter>
    ParameterLayout::createSyncFrequencyParameter (const juce::String& id, const juce::String& name)
{
    // The default index is 10, the eleventh entry of the rate list, and the texts receive the same
    // index.
    return makeDivision (id, name, ValueTexts::numRateDivisions - 1, 10, ValueTexts::rateDivisionTexts (10)); // "1/4"
}

std::unique_ptr<juce::RangedAudioParameter>
    ParameterLayout::createSyncLfoIntroParameter (const juce::String& id, const juce::String& name)
{
    // This is the intro list's own size and naming; its default index, 10, happens to match the
    // sync frequency's default.
    return makeDivision (id, name, ValueTexts::numIntroDivisions - 1, 10, ValueTexts::introDivisionTexts (10)); // "5/4"
}

std::unique_ptr<juce::RangedAudioParameter>
    ParameterLayout::createSyncDelayTimeParameter (const juce::String& id, const juce::String& name)
{
    // The default index is 5 in the delay list, the sixth entry.
    return makeDivision (id, name, ValueTexts::numDelayDivisions - 1, 5, ValueTexts::delayDivisionTexts (5)); // "1/8"
}

std::unique_ptr<juce::RangedAudioParameter>
    ParameterLayout::createSequencerRateParameter (const juce::String& id, const juce::String& name)
{
    // This uses the same rate list as the sync frequency, but its default index is 12, two entries
    // further along.
    return makeDivision (id, name, ValueTexts::numRateDivisions - 1, 12, ValueTexts::rateDivisionTexts (12)); // "1/8"
}
