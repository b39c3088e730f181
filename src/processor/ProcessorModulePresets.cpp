#include "processor/PluginProcessor.h"

#include "engine/framework/SimpleParam.h"
#include "engine/voice/ulkavoice.h"
#include "params/ParameterSuffix.h"
#include "patchstore/AtomicFileWriter.h"
#include "patchstore/SafeXml.h"
#include "processor/TavoPresetFile.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// How often the flush announces one parameter at most while a host keeps
// changing it under the flush.
constexpr int maxCatchUpRounds = 4;

bool namesModule (int module) noexcept
{
    return module >= 1 && module <= UlkaAudioProcessor::numModules;
}

// The choices that the module panels show as switches. Offsetting a choice
// means nothing, and the panels edit these singly in offset mode: were they
// linked, an edit would silently move the other modules' choices while
// their switches stayed put.
bool isModuleSwitchSuffix (const juce::String& suffix)
{
    namespace T = ParameterSuffix::TAVO;
    static const std::array<juce::String, 14> switchSuffixes {
        T::vco1modsource, T::vco2modsource, T::vcfmodsource, T::Bandpass,     T::LFOSYNC,
        T::oscsync,       T::VCO3WAVEOUT,   T::VCO3EXT,      T::VCO3ENVSOURCE, T::VCO3LFOMODE,
        T::VCO3Retrigger, T::LFORetrigger,  T::PRESSUREDEST, T::vcfkeyscalecurve
    };

    return std::find (switchSuffixes.begin(), switchSuffixes.end(), suffix) != switchSuffixes.end();
}

// The engine parameter of a module that listens to the host parameter id.
SimpleParam* engineParameterOf (const std::vector<ulkavoice*>& voices, int module, const juce::String& id)
{
    if (module < 1 || module > (int) voices.size() || voices[(size_t) module - 1] == nullptr)
        return nullptr;

    return voices[(size_t) module - 1]->parameterFor (id);
}
}

//==============================================================================
void UlkaAudioProcessor::applyTavoPresetValue (int module, const juce::String& suffix, double plainValue, bool snapToSteps)
{
    auto* param = parameters.getParameter (ParameterSuffix::moduleParameterId (module, suffix));

    if (param == nullptr)
        return;

    const auto plain = static_cast<float> (plainValue);
    // ".tavo" values go in as written (the range clamps them); XML values
    // land on the parameter's steps first.
    const float normalised = snapToSteps ? param->convertTo0to1 (plain)
                                         : param->getNormalisableRange().convertTo0to1 (plain);

    param->setValue (normalised);
    param->sendValueChangedMessageToListeners (normalised);
}

void UlkaAudioProcessor::loadTAVOPreset (juce::File& file, int module)
{
    // A cancelled chooser hands over an empty file.
    if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
        return;

    const auto& suffixes = TavoPresetFile::getParameterSuffixes();

    if (file.getFileName().endsWithIgnoreCase (".xml"))
    {
        const auto xml = SafeXml::parseFile (file);
        const auto reading = TavoPresetFile::readXml (xml.get());

        using Kind = TavoPresetFile::XmlReading::Kind;

        if (reading.kind == Kind::nothingToApply)
            return;

        if (reading.kind == Kind::values)
        {
            if (namesModule (module))
                for (const auto& [index, value] : reading.entries)
                    applyTavoPresetValue (module, suffixes[(size_t) index], value, true);

            return;
        }

        // Neither XML layout: perhaps ".tavo" text under another name.
    }

    // All 60 values or none: a file cut short or holding something else
    // would otherwise wipe the module's sound.
    const auto values = TavoPresetFile::parseText (SafeXml::readTextFile (file, TavoPresetFile::maxFileBytes));

    if (! values)
        return;

    if (namesModule (module))
        for (int i = 0; i < TavoPresetFile::numValues; ++i)
            applyTavoPresetValue (module, suffixes[(size_t) i], (*values)[(size_t) i], false);

    lastTavoPresetFolder = file.getParentDirectory().getFullPathName();
}

juce::String UlkaAudioProcessor::createTAVOPresetText (int module)
{
    // The links may have moved this module's values without telling the
    // parameter state; bring it up to date before the values are read.
    flushTavoParamChangesToValueTreeState (module);

    const auto& suffixes = TavoPresetFile::getParameterSuffixes();
    TavoPresetFile::Values values {};

    for (int i = 0; i < TavoPresetFile::numValues; ++i)
    {
        auto* param = parameters.getParameter (ParameterSuffix::moduleParameterId (module, suffixes[(size_t) i]));

        // Unsnapped, so that a value between steps survives the round trip.
        values[(size_t) i] = param == nullptr ? 0.0
                                              : static_cast<double> (param->getNormalisableRange().convertFrom0to1 (param->getValue()));
    }

    return TavoPresetFile::createText (values);
}

bool UlkaAudioProcessor::saveTAVOPreset (const juce::File& file, int module)
{
    // A file of 60 zeros from no module at all would wipe whichever module
    // it was later loaded into.
    if (file.getFullPathName().isEmpty() || ! namesModule (module))
        return false;

    return AtomicFileWriter::writeText (file, createTAVOPresetText (module));
}

void UlkaAudioProcessor::flushTavoParamChangesToValueTreeState (int module)
{
    if (! namesModule (module))
        return;

    for (const auto& suffix : ParameterSuffix::TAVO::tavoParameterList)
    {
        if (suffix == ParameterSuffix::deactivated)
            continue;

        const auto id = ParameterSuffix::moduleParameterId (module, suffix);
        auto* param = parameters.getParameter (id);
        const auto* cached = parameters.getRawParameterValue (id);

        if (param == nullptr || cached == nullptr)
            continue;

        float normalised = param->getValue();

        // A NaN on either side compares unequal and is announced as well.
        if (param->convertFrom0to1 (normalised) == cached->load())
            continue;

        // The engine holds this value already: its parameter takes nothing
        // from a catch-up, so in group or offset mode no other module moves.
        const SimpleParam::ScopedCatchUp catchUp (engineParameterOf (voices, module, id));

        // A host change landing between the read and the announcement has
        // been announced by its own thread, perhaps before this older value
        // reached the listeners: announce again until the value read after
        // an announcement is the one announced. Bounded, in case a host
        // automates the parameter without pause.
        for (int round = 0; round < maxCatchUpRounds; ++round)
        {
            param->sendValueChangedMessageToListeners (normalised);

            const float now = param->getValue();

            if (now == normalised)
                break;

            normalised = now;
        }
    }
}

void UlkaAudioProcessor::setTAVOEditMode (EditMode mode)
{
    currentEditMode.store (mode);

    for (auto* voice : voices)
    {
        if (voice == nullptr)
            continue;

        voice->setEditMode (mode);

        // The amplitude follows the group volume panels, not this mode.
        const auto amplitudeId = ParameterSuffix::moduleParameterId (voice->moduleNumber(), ParameterSuffix::TAVO::master);
        const auto prefixLength = voice->parameterIdPrefix().length();

        for (auto& [id, param] : voice->parametersById())
        {
            if (param == nullptr || id == amplitudeId)
                continue;

            const bool singly = mode == offsetEditMode && isModuleSwitchSuffix (id.substring (prefixLength));
            param->setLinkMode (singly ? singleEditMode : mode);
        }
    }
}
