#pragma once

#include "controls/AsyncAudioParameterListener.h"
#include "controls/KwJuce_Knob.h"
#include "modules/KwJuce_ULKA_TAVO.h"
#include "modules/KwJuce_ULKA_VolumePanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

class SimpleParam;

// Keeps the aftertouch rings (coronas) of the module knobs in step with the
// forty aftertouch depths, five per module:
//   "AmpPressureTrim"     -> the module's LEVEL knob (lower volume panel for
//                            modules 1-4, upper for 5-8)
//   "PRESSUREAMOUNT"      -> the front panel's cutoff knob
//   "V1MPressureTrim"     -> VCO 1 MOD
//   "V2MPressureTrim"     -> VCO 2 MOD
//   "LFORatePressureTrim" -> LFO RATE
// The rings show what the engine does with an edit in each edit mode:
//   - single: only the edited module's ring takes the value;
//   - group: every module's ring takes it (locks are not looked at);
//   - offset: every ring moves by the change; the cutoff and LEVEL rings of
//     the edited module itself take the value. Sums are not clamped, so a
//     ring may leave -1..1 when the modules were offset unevenly.
//
// Depths change on any thread: the editor and patches on the message thread,
// automation on the host's, mapped controllers on the audio thread. Rings,
// remembered values and repaints are message-thread state, so a change off
// the message thread only stores the newest value of its depth (lock-free,
// no allocation) and the message thread applies it at its next poll; a
// burst collapses into one application, which in offset mode still moves
// the rings by the whole change since the last value applied. Changes on
// the message thread are applied at once.
//
// Build it after the modules and the volume panels exist; it draws every
// ring from its own module's depth, whatever the edit mode.
class ULKA_ATCoronaHandler : public juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int numModules = 8;
    static constexpr int numDepths = 5;
    // The depths in this order; module N's ID is "voice" + N + suffix.
    static const std::array<juce::String, numDepths> suffixes;

    ULKA_ATCoronaHandler (juce::AudioProcessorValueTreeState& parameterState,
                          std::array<KwJuce_ULKA_TAVO*, numModules> modules,
                          std::array<KwJuce_ULKA_VolumePanel*, 2> volumePanels);
    ~ULKA_ATCoronaHandler() override;

    // Any thread; newValue is the plain value (-1 to 1).
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    // The knob that shows depth suffixIndex of module (1-8), or null when its
    // module or panel was not given.
    KwJuce_Knob* ringKnob (int suffixIndex, int module) const;

    // 0 group, 1 single, 2 offset, as last heard on the message thread.
    int getEditMode() const noexcept { return editMode; }

    // Message thread: draws every change that arrived from other threads.
    void applyPendingChanges();

private:
    static constexpr int numIds = numModules * numDepths;
    static int slotOf (int suffixIndex, int module) noexcept { return suffixIndex * numModules + module - 1; }

    int slotOf (const juce::String& parameterID) const noexcept;
    void apply (int slot, float value);
    void handleOffsetMode (int suffixIndex, int module, float value);
    void setRing (int suffixIndex, int module, float value);

    struct PendingPoll final : juce::Timer
    {
        explicit PendingPoll (ULKA_ATCoronaHandler& h) : handler (h) {}
        void timerCallback() override { handler.applyPendingChanges(); }
        ULKA_ATCoronaHandler& handler;
    };

    juce::AudioProcessorValueTreeState& parameterState;
    const std::array<KwJuce_ULKA_TAVO*, numModules> modules;
    const std::array<KwJuce_ULKA_VolumePanel*, 2> volumePanels;
    Kestrow::AsyncAudioParameterListener editModeListener;
    int editMode = UlkaAudioProcessor::singleEditMode;

    // Slot = suffix index * 8 + module - 1.
    std::array<juce::String, numIds> parameterIDs;
    // The engine's parameter on each depth; null without an engine.
    std::array<SimpleParam*, numIds> engineParameters {};
    // The value last applied to the rings; message thread.
    std::array<float, numIds> remembered {};
    // The newest value from any thread and whether it still waits.
    std::array<std::atomic<float>, numIds> latest {};
    std::array<std::atomic<bool>, numIds> pending {};
    std::atomic<bool> anyPending { false };

    PendingPoll poll { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ULKA_ATCoronaHandler)
};
