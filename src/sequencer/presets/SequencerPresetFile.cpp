/*
 * Reads and writes the ".seq" sequencer preset. getParameterIds fixes the field order, and
 * createText writes each parameter's plain value in TavoPresetFile's number format. load reads the
 * capped text, and parseText turns it into exactly numValues numbers, which are then mapped back
 * through each parameter's range in that same order. save hands the text to AtomicFileWriter, so
 * the target is replaced whole.
 */
#include "sequencer/presets/SequencerPresetFile.h"

#include "params/ParameterSuffix.h"
#include "patchstore/AtomicFileWriter.h"
#include "patchstore/SafeXml.h"
#include "processor/TavoPresetFile.h"

#include <algorithm>

const std::array<juce::String, SequencerPresetFile::numValues>& SequencerPresetFile::getParameterIds()
{
    namespace S = ParameterSuffix::Sequencer;

    static const std::array<juce::String, numValues> ids {
        S::Sequencer1, S::Sequencer2, S::Sequencer3, S::Sequencer4,
        S::Sequencer5, S::Sequencer6, S::Sequencer7, S::Sequencer8,
        S::Sequencer1Gate, S::Sequencer2Gate, S::Sequencer3Gate, S::Sequencer4Gate,
        S::Sequencer5Gate, S::Sequencer6Gate, S::Sequencer7Gate, S::Sequencer8Gate,
        S::Sequencer1Velo, S::Sequencer2Velo, S::Sequencer3Velo, S::Sequencer4Velo,
        S::Sequencer5Velo, S::Sequencer6Velo, S::Sequencer7Velo, S::Sequencer8Velo,
        S::Sequencer2Swing, S::Sequencer4Swing, S::Sequencer6Swing, S::Sequencer8Swing,
        S::SequencerOutput, S::SequencerRate, S::SequencerSteps, S::SequencerStart,
        S::SequencerStartTavo, S::SequencerOctaves, S::SequencerMode, S::SequencerScale,
        S::SequencerHold, S::SequencerSet
    };

    return ids;
}

juce::String SequencerPresetFile::createText (juce::AudioProcessorValueTreeState& state)
{
    juce::String text;
    // Reserves about twelve bytes per value up front; longer numbers just let the string grow.
    text.preallocateBytes (numValues * 12);

    for (const auto& id : getParameterIds())
    {
        const auto* param = state.getParameter (id);

        // Unsnapped, so that a value between steps survives the round trip.
        const double plain = param == nullptr ? 0.0
                                              : static_cast<double> (param->getNormalisableRange().convertFrom0to1 (param->getValue()));
        // Every value, the last one included, is followed by a comma, as the format requires.
        text << TavoPresetFile::formatValue (plain) << ",";
    }

    return text;
}

std::optional<SequencerPresetFile::Values> SequencerPresetFile::parseText (const juce::String& text)
{
    const auto fields = TavoPresetFile::readFields (text, numValues);

    // No fields means the text is not a sequencer preset, so nothing is returned and load changes
    // no parameter.
    if (! fields)
        return std::nullopt;

    Values values {};
    // Field i lands in values[i], matching getParameterIds()[i].
    std::copy (fields->begin(), fields->end(), values.begin());
    return values;
}

juce::Result SequencerPresetFile::save (juce::AudioProcessorValueTreeState& state, const juce::File& file)
{
    // An empty path means no file was chosen; this fails with a message instead of attempting a
    // write.
    if (file.getFullPathName().isEmpty())
        return juce::Result::fail ("Could not save: no file was chosen.");

    return AtomicFileWriter::tryWriteText (file, createText (state));
}

bool SequencerPresetFile::load (juce::AudioProcessorValueTreeState& state, const juce::File& file)
{
    // existsAsFile is false for a folder as well as for a missing path.
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return false;

    const auto values = parseText (SafeXml::readTextFile (file, maxFileBytes));

    if (! values)
        return false;

    const auto& ids = getParameterIds();

    // A parameter the state lacks is skipped and its value dropped, while the others keep their
    // file positions.
    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (auto* param = state.getParameter (ids[i]))
        {
            // Far beyond every range, yet small enough to pass through a float.
            const auto plain = static_cast<float> (juce::jlimit (-1.0e30, 1.0e30, (*values)[i]));
            // The parameter's range clamps and normalises the plain value before it is set.
            const float normalised = param->getNormalisableRange().convertTo0to1 (plain);
            param->setValueNotifyingHost (normalised);
        }
    }

    return true;
}
