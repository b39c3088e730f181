#include "modules/GroupAndOffsetAttachment.h"

#include "controls/KwJuce_TextDisplay.h"
#include "engine/framework/SimpleParam.h"
#include "engine/voice/ulkavoice.h"
#include "params/ParameterSuffix.h"

#include <algorithm>

namespace
{
// "voice" and one module digit.
constexpr int modulePrefixLength = 6;

SimpleParam* engineParameterOf (const ulkavoice* voice, const juce::String& parameterID)
{
    return voice != nullptr ? voice->parameterFor (parameterID) : nullptr;
}
}

juce::String GroupAndOffsetAttachment::suffixOf (const juce::String& parameterID)
{
    return parameterID.length() < modulePrefixLength ? juce::String() : parameterID.substring (modulePrefixLength);
}

GroupAndOffsetAttachment::GroupAndOffsetAttachment (juce::RangedAudioParameter* parameterToBind, KwJuce_View& control,
                                                    std::array<KwJuce_View*, 7> related, juce::UndoManager* undo,
                                                    KwJuce_TextDisplay* textDisplay,
                                                    juce::AudioProcessorValueTreeState* state,
                                                    const std::vector<ulkavoice*>& voices)
    : GUIAttachment (parameterToBind, control, undo, textDisplay, false),
      relatedComponents (related),
      otherVoices (voices),
      parameterState (state),
      suffix (suffixOf (parameterToBind->getParameterID()))
{
    if (parameterState == nullptr || suffix.isEmpty())
        return;

    // The own module is the one whose parameter on this suffix is ours.
    for (int m = 1; m <= static_cast<int> (voices.size()); ++m)
    {
        if (parameterState->getParameter (ParameterSuffix::moduleParameterId (m, suffix)) != parameter)
            continue;

        auto* ownVoice = voices[static_cast<size_t> (m - 1)];
        ownEngineParameter = engineParameterOf (ownVoice, parameter->getParameterID());
        otherVoices.erase (std::find (otherVoices.begin(), otherVoices.end(), ownVoice));
        break;
    }
}

//==============================================================================
void GroupAndOffsetAttachment::setEditMode (EditMode mode)
{
    editMode = mode;

    switch (static_cast<int> (mode))
    {
        case UlkaAudioProcessor::groupEditMode:
            view.groupHighlight = true;
            view.offsetHighlight = false;
            break;
        case UlkaAudioProcessor::singleEditMode:
            view.groupHighlight = false;
            view.offsetHighlight = false;
            break;
        case UlkaAudioProcessor::offsetEditMode:
            view.groupHighlight = false;
            view.offsetHighlight = true;
            break;
        default:
            return;
    }

    view.repaint();
}

//==============================================================================
void GroupAndOffsetAttachment::setValue (float plainValue)
{
    if (view.locked || ! active)
        return;

    const auto normalised = parameter->convertTo0to1 (plainValue);
    view.setValueNormalised (normalised);

    // A value the parameter state only catches up with is no edit: the
    // other modules' controls go on showing what the engine kept for them.
    const bool edited = ownEngineParameter == nullptr || ! ownEngineParameter->isCatchingUp();

    if (edited && editMode == UlkaAudioProcessor::groupEditMode)
        setRelatedComponents (normalised);
    else if (edited && editMode == UlkaAudioProcessor::offsetEditMode)
        offsetRelatedComponents (plainValue);

    if (display != nullptr)
        display->setTextEditor (parameter->getCurrentValueAsText(), parameter, &view);
}

void GroupAndOffsetAttachment::setRelatedComponents (float normalisedValue)
{
    for (auto* related : relatedComponents)
        if (related != nullptr && ! related->locked && suffixOf (related->parameterID) == suffix)
            related->setValueNormalised (normalisedValue);
}

void GroupAndOffsetAttachment::offsetRelatedComponents (float plainValue)
{
    if (ownEngineParameter == nullptr)
        return;

    // Called before the engine takes an edit made here, so the own module's
    // last value is still the one before the edit (see the header).
    const auto change = plainValue - parameter->convertFrom0to1 (ownEngineParameter->linkReference.load());

    for (size_t i = 0; i < relatedComponents.size(); ++i)
    {
        auto* related = relatedComponents[i];

        if (related == nullptr || related->locked || suffixOf (related->parameterID) != suffix)
            continue;

        const auto* engine = engineParameterOf (i < otherVoices.size() ? otherVoices[i] : nullptr,
                                                related->parameterID);

        // A module with an overflow has not followed the last offsets; the
        // engine decides when it moves again, and its own binding shows it.
        if (engine == nullptr || engine->linkOffset.load() != 0.0f)
            continue;

        related->setValueNormalised (parameter->convertTo0to1 (engine->target.load() + change));
    }
}
