/*
 * Keeps the lit state as the AND of four module states, one per watched parameter. Each state is
 * refreshed by its own asynchronous listener, which recomputes one slot and redraws. On a click,
 * the base class's binding acts first, and the button writes the four module parameters itself
 * only when that binding had nothing to send.
 */
#include "modules/Kw_ModuleStateButton.h"

#include <algorithm>

namespace
{
// Reads the value in the parameter's own range rather than 0 to 1, so a module counts as on for
// any nonzero plain value.
float plainValueOf (const juce::RangedAudioParameter& p) { return p.convertFrom0to1 (p.getValue()); }
}

Kw_ModuleStateButton::~Kw_ModuleStateButton()
{
    // Each listener is detached before the arrays holding the callbacks are destroyed.
    for (auto& listener : moduleListeners)
        listener.attachToParameter (nullptr);
}

void Kw_ModuleStateButton::setTavoStateParameters (juce::AudioProcessorValueTreeState* state,
                                                   juce::String groupParameterId,
                                                   std::array<juce::RangedAudioParameter*, 4> parameters)
{
    watchedParameters = parameters;
    parameterState = state;
    groupParameterID = std::move (groupParameterId);

    for (size_t k = 0; k < moduleListeners.size(); ++k)
    {
        moduleListeners[k].attachToParameter (parameters[k]);
        // A null slot counts as off, so while any of the four parameters is missing the button
        // never lights.
        moduleStates[k] = parameters[k] != nullptr && plainValueOf (*parameters[k]) != 0.0f;
        // Captures k by value, so each listener recomputes only its own slot.
        moduleListeners[k].setCallback ([this, k] { recompute (k); });
    }

    showModuleStates();
}

void Kw_ModuleStateButton::recompute (size_t k)
{
    const auto* p = watchedParameters[k];
    moduleStates[k] = p != nullptr && plainValueOf (*p) != 0.0f;
    showModuleStates();
}

void Kw_ModuleStateButton::showModuleStates()
{
    const auto allOn = std::all_of (moduleStates.begin(), moduleStates.end(), [] (bool on) { return on; });
    setValue (allOn ? 1.0f : 0.0f);
}

void Kw_ModuleStateButton::mouseUp (const juce::MouseEvent& e)
{
    const auto clicks = ! locked && ! learnMode;
    // A click asks for the opposite of what is shown: lit (1) asks for 0, anything else asks for
    // 1.
    const auto newValue = value == 1.0f ? 0.0f : 1.0f;
    auto* group = parameterState != nullptr ? parameterState->getParameter (groupParameterID) : nullptr;

    // Decided before the binding acts: it sends only a value the group
    // parameter does not hold yet.
    const auto bindingSendsNothing = clicks && group != nullptr && plainValueOf (*group) == newValue;

    // The base mouseUp may end up deleting this button; the checker says whether members may still
    // be touched.
    const juce::Component::BailOutChecker checker (this);
    KwJuce_ULKA_Button::mouseUp (e);

    if (checker.shouldBailOut() || ! bindingSendsNothing)
        return;

    // Example: modules 1 to 3 are soloed and 4 is not, and the group holds 1. The button shows 0,
    // so a click asks for 1 and the binding sends nothing. The four parameters are then set to 1
    // here, and their listeners light the button.
    for (auto* p : watchedParameters)
        if (p != nullptr)
            p->setValueNotifyingHost (p->convertTo0to1 (newValue));
}
