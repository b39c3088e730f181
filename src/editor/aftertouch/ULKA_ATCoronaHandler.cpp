#include "editor/aftertouch/ULKA_ATCoronaHandler.h"

#include "engine/framework/SimpleParam.h"
#include "engine/voice/ulkavoice.h"
#include "params/ParameterSuffix.h"

namespace
{
namespace S = ParameterSuffix::TAVO;

enum DepthIndex
{
    amplitude = 0,
    cutoff = 1,
    vco1Mod = 2,
    vco2Mod = 3,
    lfoRate = 4
};

// Often enough that a moved controller's ring looks live.
constexpr int pollIntervalMs = 30;
}

const std::array<juce::String, ULKA_ATCoronaHandler::numDepths> ULKA_ATCoronaHandler::suffixes {
    S::AmpPressureTrim, S::PRESSUREAMOUNT, S::V1MPressureTrim, S::V2MPressureTrim, S::LFORatePressureTrim
};

ULKA_ATCoronaHandler::ULKA_ATCoronaHandler (juce::AudioProcessorValueTreeState& state,
                                            std::array<KwJuce_ULKA_TAVO*, numModules> moduleViews,
                                            std::array<KwJuce_ULKA_VolumePanel*, 2> panels)
    : parameterState (state), modules (moduleViews), volumePanels (panels)
{
    JUCE_ASSERT_MESSAGE_THREAD

    editModeListener.setCallback ([this]
    {
        // Changes still waiting were made under the mode that is ending.
        applyPendingChanges();
        editMode = static_cast<int> (editModeListener.getValue());
    });
    editModeListener.attachToParameter (parameterState.getParameter (ParameterSuffix::Global::EditMode));
    editMode = static_cast<int> (editModeListener.getValue());

    auto* processor = dynamic_cast<UlkaAudioProcessor*> (&parameterState.processor);

    for (int s = 0; s < numDepths; ++s)
    {
        for (int m = 1; m <= numModules; ++m)
        {
            const auto slot = slotOf (s, m);
            parameterIDs[(size_t) slot] = "voice" + juce::String (m) + suffixes[(size_t) s];

            if (processor != nullptr && m <= (int) processor->getVoices().size() && processor->getVoices()[(size_t) m - 1] != nullptr)
            {
                engineParameters[(size_t) slot] = processor->getVoices()[(size_t) m - 1]->parameterFor (parameterIDs[(size_t) slot]);
            }
            parameterState.addParameterListener (parameterIDs[(size_t) slot], this);

            // Every ring from its own module's depth, in every edit mode:
            // passing the values through the group or offset rule would
            // show module 8's depths or sums everywhere.
            const auto* value = parameterState.getRawParameterValue (parameterIDs[(size_t) slot]);
            const auto current = value != nullptr ? value->load() : 0.0f;
            setRing (s, m, current);
            remembered[(size_t) slot] = current;
        }
    }

    poll.startTimer (pollIntervalMs);
}

ULKA_ATCoronaHandler::~ULKA_ATCoronaHandler()
{
    // Once removed, no change is being delivered (the parameter state's
    // listener lock); then no poll runs after this body, so changes still
    // waiting touch no knob.
    for (const auto& id : parameterIDs)
        parameterState.removeParameterListener (id, this);

    poll.stopTimer();
}

int ULKA_ATCoronaHandler::slotOf (const juce::String& parameterID) const noexcept
{
    // Plain comparisons: nothing allocates on the audio thread.
    for (int slot = 0; slot < numIds; ++slot)
        if (parameterIDs[(size_t) slot] == parameterID)
            return slot;

    return -1;
}

void ULKA_ATCoronaHandler::parameterChanged (const juce::String& parameterID, float newValue)
{
    const auto slot = slotOf (parameterID);

    if (slot < 0)
        return;

    // The parameter state catching up with a value the engine's links set
    // silently (before a module is copied or saved) is no edit: the other
    // modules' rings already show what the engine gave them.
    if (auto* engine = engineParameters[(size_t) slot];
        engine != nullptr && engine->isCatchingUp() && juce::MessageManager::existsAndIsCurrentThread())
    {
        applyPendingChanges();
        setRing (slot / numModules, slot % numModules + 1, newValue);
        remembered[(size_t) slot] = newValue;
        return;
    }

    latest[(size_t) slot].store (newValue, std::memory_order_relaxed);
    pending[(size_t) slot].store (true, std::memory_order_release);
    anyPending.store (true, std::memory_order_release);

    if (juce::MessageManager::existsAndIsCurrentThread())
        applyPendingChanges();
}

void ULKA_ATCoronaHandler::applyPendingChanges()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (! anyPending.exchange (false, std::memory_order_acq_rel))
        return;

    for (int slot = 0; slot < numIds; ++slot)
        if (pending[(size_t) slot].exchange (false, std::memory_order_acq_rel))
            apply (slot, latest[(size_t) slot].load (std::memory_order_relaxed));
}

void ULKA_ATCoronaHandler::apply (int slot, float value)
{
    const auto suffixIndex = slot / numModules;
    const auto module = slot % numModules + 1;

    switch (editMode)
    {
        case UlkaAudioProcessor::offsetEditMode:
            handleOffsetMode (suffixIndex, module, value);
            break;

        case UlkaAudioProcessor::groupEditMode:
            for (int m = 1; m <= numModules; ++m)
                setRing (suffixIndex, m, value);
            break;

        default:
            setRing (suffixIndex, module, value);
            break;
    }

    remembered[(size_t) slot] = value;
}

void ULKA_ATCoronaHandler::handleOffsetMode (int suffixIndex, int module, float value)
{
    const auto change = value - remembered[(size_t) slotOf (suffixIndex, module)];
    // The engine sets the edited module's own cutoff and amplitude depths;
    // the three trims move by the change on every module alike.
    const bool ownTakesValue = suffixIndex == cutoff || suffixIndex == amplitude;

    for (int m = 1; m <= numModules; ++m)
    {
        if (ownTakesValue && m == module)
            setRing (suffixIndex, m, value);
        else if (auto* knob = ringKnob (suffixIndex, m))
            setRing (suffixIndex, m, knob->aftertouchRingAmount + change);
    }
}

void ULKA_ATCoronaHandler::setRing (int suffixIndex, int module, float value)
{
    if (auto* knob = ringKnob (suffixIndex, module))
        knob->setAftertouchRingAmount (value);
}

KwJuce_Knob* ULKA_ATCoronaHandler::ringKnob (int suffixIndex, int module) const
{
    if (module < 1 || module > numModules)
        return nullptr;

    if (suffixIndex == amplitude)
    {
        auto* panel = volumePanels[module <= 4 ? 0 : 1];
        return panel != nullptr ? &panel->levelKnobs[(size_t) ((module - 1) % 4)] : nullptr;
    }

    auto* tavo = modules[(size_t) (module - 1)];

    if (tavo == nullptr)
        return nullptr;

    switch (suffixIndex)
    {
        case cutoff: return &tavo->frontPanel.vcfFrequencyKnob;
        case vco1Mod: return &tavo->frontPanel.vco1ModKnob;
        case vco2Mod: return &tavo->frontPanel.vco2ModKnob;
        case lfoRate: return &tavo->frontPanel.lfoRateKnob;
        default: return nullptr;
    }
}
