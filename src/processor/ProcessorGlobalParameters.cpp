#include "processor/PluginProcessor.h"

#include "engine/framework/SimpleParam.h"
#include "engine/voice/SimpleVoice.h"
#include "engine/voice/ulkavoice.h"
#include "params/ParameterSuffix.h"
#include "processor/SetterParam.h"

#include <utility>

// The global engine parameters other than the sequencer's and the effects':
// portamento and vibrato groups, group levels, tempo, keyboard split, detune,
// vintage, vibrato, the group solo, mute and lock switches, drum mode and the
// reference tone. Every callback runs on the audio thread, in the parameter
// drain at the start of a block: plain stores and engine calls only.

namespace
{
namespace PS = ParameterSuffix;
using Type = SimpleParamType;

// Modules 1-4 (indices 0-3) are the lower group, 5-8 the upper group.
constexpr int modulesPerGroup = 4;

// Group selectors ("GlobalPortamentoSplit", "GlobalVibratoSplit", the effect
// splits): 0 lower group only, 1 both groups, 2 upper group only.
constexpr int lowerGroupOnly = 0;
constexpr int bothGroups = 1;
constexpr int upperGroupOnly = 2;
}

//==============================================================================
void UlkaAudioProcessor::addGlobalEngineParameter (SimpleParam*& member, const char* engineName,
                                                   float defaultValue, float minimum, float maximum,
                                                   SimpleParamType type, bool smoothed, const char* unit,
                                                   std::function<void (float)> callback,
                                                   const juce::String& id, bool queueNow)
{
    member = new SimpleParam (engineName, defaultValue, minimum, maximum, type, smoothed, unit);
    initialiseParameter (member, std::move (callback), id, queueNow);
}

void UlkaAudioProcessor::registerGlobalParameters()
{
    // Portamento groups, group levels, tempo.
    addGlobalEngineParameter (portamentoSplitParam, "Portamento Split", 1.0f, 0.0f, 2.0f, Type::Int, false, "",
                              [this] (float) { portamentoSplitChanged(); },
                              PS::Global::GlobalPortamentoSplit);

    addGlobalEngineParameter (lowerVolumeParam, "Volume Lower", 1.0f, 0.0f, 1.0f, Type::Float, true, "%",
                              [this] (float value) { lowerVolume = value; },
                              PS::Global::LowerModuleAmp);
    lowerVolume = 1.0f;

    addGlobalEngineParameter (upperVolumeParam, "Volume Upper", 1.0f, 0.0f, 1.0f, Type::Float, true, "%",
                              [this] (float value) { upperVolume = value; },
                              PS::Global::UpperModuleAmp);
    upperVolume = 1.0f;

    addGlobalEngineParameter (globalTempoParam, "Global Tempo", 120.0f, 0.0f, 200.0f, Type::Float, false, "",
                              [this] (float value) { globalTempoCallback (value); },
                              PS::Global::GlobalTempo);

    // Keyboard split. The allocator releases every sounding module and
    // forgets the held keys before the split changes: a held key would
    // otherwise be released through the other half and hang.
    addGlobalEngineParameter (keyboardSplitParam, "Kbd Split", 0.0f, 0.0f, 1.0f, Type::Bool, false, "",
                              [this] (float)
                              {
                                  voiceAllocator->setSplitOn (keyboardSplitParam->getValue() != 0.0f);
                              },
                              PS::Keyboard::KeyboardSplit);

    addGlobalEngineParameter (keyboardSplitNoteParam, "Kbd Split Note", 60.0f, 36.0f, 84.0f, Type::Int, false, "",
                              [this] (float)
                              {
                                  voiceAllocator->setSplitNote (static_cast<int> (keyboardSplitNoteParam->getValue()));
                              },
                              PS::Keyboard::KeyboardSplitPosition);

    // Detune and analogue spread reach every module.
    addGlobalEngineParameter (detuneParam, "Detune", 0.0f, 0.0f, 1.0f, Type::Float, false, "%",
                              [this] (float)
                              {
                                  const float amount = detuneParam->getValue();
                                  for (auto* voice : voices)
                                      voice->setDetune (amount);
                              },
                              PS::Global::GlobalDetune);

    addGlobalEngineParameter (vintageParam, "Vintage", 0.0f, 0.0f, 1.0f, Type::Float, false, "%",
                              [this] (float)
                              {
                                  const float amount = vintageParam->getValue();
                                  for (auto* voice : voices)
                                      voice->setVintage (amount);
                              },
                              PS::Global::GlobalVintage);

    // Vibrato rate and depth.
    addGlobalEngineParameter (vibratoRateParam, "Vibrato Rate", 5.0f, 0.1f, 12.0f, Type::Float, true, "hz",
                              [this] (float) { vibratoRate = static_cast<double> (vibratoRateParam->getValue()); },
                              PS::Global::GlobalVibratoRate);

    addGlobalEngineParameter (vibratoAmountParam, "Vibrato Amount", 0.0f, 0.0f, 1.0f, Type::Float, true, "%",
                              [this] (float)
                              {
                                  vibratoDepth = vibratoDepthFor (vibratoAmountParam->getValue());
                              },
                              PS::Global::GlobalVibratoAmount);

    // The oscillator reads one period of a cosine from the bank's first table.
    vibratoPhase = 0.0;
    vibratoRate = 5.0;
    vibratoDepth = 0.0;
    vibratoIncrementPerHz = WavetableHandler::TableLength / 44100.0;
    vibratoTable = wavetables.getTable (0);
    vibratoFactor = 1.0f;

    for (auto* voice : voices)
        voice->pointVibratoAt (&vibratoFactor);

    // Vibrato groups.
    addGlobalEngineParameter (vibratoSplitParam, "Vibrato Split", 1.0f, 0.0f, 2.0f, Type::Int, false, "",
                              [this] (float) { vibratoSplitChanged(); },
                              PS::Global::GlobalVibratoSplit);

    neutralVibratoFactor = 1.0f;
    groupGain = 0.4f;

    // Group solo, mute and lock pass their value on to the four modules of
    // the group. Not queued now: registering must not overwrite the
    // modules' own switches. Nor is the value a host restore gives a switch
    // passed on: the restore has set each module as the project held it.
    const auto addGroupSwitch = [this] (SimpleParam*& member, const char* engineName, const juce::String& id,
                                        bool upperGroup, const juce::String& suffix)
    {
        // A lock switch passes on only a value of its own. A patch load
        // announces it again unchanged, or changes it and puts it back, and
        // that must not undo locks the modules took since (a LOCK button, a
        // restored lock).
        const auto rule = &suffix == &PS::TAVO::lock ? SetterParam::PassOn::newValues : SetterParam::PassOn::everyChange;

        auto* groupSwitch = new SetterParam (engineName, 0.0f, 0.0f, 1.0f, Type::Bool, rule, patchManager);
        member = groupSwitch;

        initialiseParameter (member,
                             [this, groupSwitch, upperGroup, suffixConstant = &suffix] (float value)
                             {
                                 if (! groupSwitch->takePassOn (value))
                                     return;

                                 if (upperGroup)
                                     setParameterAcrossUpperModule (value, *suffixConstant);
                                 else
                                     setParameterAcrossLowerModule (value, *suffixConstant);
                             },
                             id, false);
    };

    addGroupSwitch (lowerSoloParam, "Lower Module Solo", PS::Global::LowerModuleSolo, false, PS::TAVO::Solo);
    addGroupSwitch (lowerMuteParam, "Lower Module Mute", PS::Global::LowerModuleMute, false, PS::TAVO::Mute);
    addGroupSwitch (lowerLockParam, "Lower Module Lock", PS::Global::LowerModuleLock, false, PS::TAVO::lock);
    addGroupSwitch (upperSoloParam, "Upper Module Solo", PS::Global::UpperModuleSolo, true, PS::TAVO::Solo);
    addGroupSwitch (upperMuteParam, "Upper Module Mute", PS::Global::UpperModuleMute, true, PS::TAVO::Mute);
    addGroupSwitch (upperLockParam, "Upper Module Lock", PS::Global::UpperModuleLock, true, PS::TAVO::lock);

    // The group switches' callbacks run on the audio thread, where building
    // a parameter ID would allocate: look their targets up once, here.
    const juce::String* const groupSuffixes[] = { &PS::TAVO::Solo, &PS::TAVO::Mute, &PS::TAVO::lock };

    for (size_t s = 0; s < groupSwitchTargets.size(); ++s)
    {
        auto& target = groupSwitchTargets[s];
        target.suffix = groupSuffixes[s];

        for (int moduleNumber = 1; moduleNumber <= numModules; ++moduleNumber)
            target.parameters[static_cast<size_t> (moduleNumber - 1)]
                = parameters.getParameter (PS::moduleParameterId (moduleNumber, *target.suffix));
    }
}

void UlkaAudioProcessor::registerDrumModeParameter()
{
    // The allocator releases every sounding module before it switches, so
    // that keys held across the switch do not hang.
    addGlobalEngineParameter (drumModeParam, "Drum Mode", 0.0f, 0.0f, 1.0f, Type::Bool, false, "",
                              [this] (float value) { voiceAllocator->setDrumMode (value != 0.0f); },
                              PS::Keyboard::DrumMode);
}

void UlkaAudioProcessor::registerReferenceToneParameter()
{
    addGlobalEngineParameter (referenceToneParam, "Reference Tone", 0.0f, 0.0f, 1.0f, Type::Bool, false, "",
                              [this] (float) { referenceToneOn = referenceToneParam->getValue() != 0.0f; },
                              PS::Global::GlobalReferenceTone);

    referenceTonePhase = 0.0f;
    referenceToneOn = false;
    referenceToneTable = wavetables.getTable (0);
    currentTempo = 120.0;
    lastHostPosition = 0.0;
}

//==============================================================================
double UlkaAudioProcessor::vibratoDepthFor (float amount) noexcept
{
    // Cubed, so that the lower half of the control gives the fine depths.
    const double scaled = 0.6 * static_cast<double> (amount);
    return scaled * scaled * scaled;
}

void UlkaAudioProcessor::portamentoSplitChanged()
{
    // A module with portamento off jumps to each new pitch.
    const auto setGroup = [this] (bool upperGroup, bool portamentoOff)
    {
        const int first = upperGroup ? modulesPerGroup : 0;
        for (int i = first; i < first + modulesPerGroup && i < static_cast<int> (voices.size()); ++i)
            voices[static_cast<size_t> (i)]->setPortamentoOff (portamentoOff);
    };

    if (static_cast<int> (portamentoSplitParam->getValue()) == lowerGroupOnly)
    {
        setGroup (true, true);
        setGroup (false, false);
    }
    else if (static_cast<int> (portamentoSplitParam->getValue()) == bothGroups)
    {
        setGroup (false, false);
        setGroup (true, false);
    }
    else if (static_cast<int> (portamentoSplitParam->getValue()) == upperGroupOnly)
    {
        setGroup (true, false);
        setGroup (false, true);
    }
}

void UlkaAudioProcessor::vibratoSplitChanged()
{
    // Each module multiplies its pitch by the factor it points at.
    const auto setGroup = [this] (bool upperGroup, const float* factor)
    {
        const int first = upperGroup ? modulesPerGroup : 0;
        for (int i = first; i < first + modulesPerGroup && i < static_cast<int> (voices.size()); ++i)
            voices[static_cast<size_t> (i)]->pointVibratoAt (factor);
    };

    if (static_cast<int> (vibratoSplitParam->getValue()) == lowerGroupOnly)
    {
        setGroup (false, &vibratoFactor);
        setGroup (true, &neutralVibratoFactor);
    }
    else if (static_cast<int> (vibratoSplitParam->getValue()) == bothGroups)
    {
        setGroup (false, &vibratoFactor);
        setGroup (true, &vibratoFactor);
    }
    else if (static_cast<int> (vibratoSplitParam->getValue()) == upperGroupOnly)
    {
        setGroup (false, &neutralVibratoFactor);
        setGroup (true, &vibratoFactor);
    }
}

//==============================================================================
void UlkaAudioProcessor::setParameterAcrossLowerModule (float value, const juce::String& suffix)
{
    setParameterAcrossGroup (1, value, suffix);
}

void UlkaAudioProcessor::setParameterAcrossUpperModule (float value, const juce::String& suffix)
{
    setParameterAcrossGroup (modulesPerGroup + 1, value, suffix);
}

void UlkaAudioProcessor::setParameterAcrossGroup (int firstModule, float value, const juce::String& suffix)
{
    for (int moduleNumber = firstModule; moduleNumber < firstModule + modulesPerGroup; ++moduleNumber)
    {
        if (auto* param = findModuleHostParameter (moduleNumber, suffix))
        {
            // Notified, so that the host, the module's engine parameter and
            // the editor all follow.
            param->setValue (value);
            param->sendValueChangedMessageToListeners (value);
        }
    }
}

juce::RangedAudioParameter* UlkaAudioProcessor::findModuleHostParameter (int moduleNumber, const juce::String& suffix)
{
    if (moduleNumber < 1 || moduleNumber > numModules)
        return nullptr;

    for (const auto& target : groupSwitchTargets)
        if (target.suffix != nullptr && *target.suffix == suffix)
            return target.parameters[static_cast<size_t> (moduleNumber - 1)];

    // Any other suffix: not one the audio thread asks for.
    return parameters.getParameter (ParameterSuffix::moduleParameterId (moduleNumber, suffix));
}
