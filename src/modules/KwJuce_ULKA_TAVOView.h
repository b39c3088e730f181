#pragma once

#include "controls/AsyncAudioParameterListener.h"
#include "controls/KwJuce_View.h"
#include "modules/KwJuce_ULKA_TAVO.h"
#include "processor/PluginProcessor.h"

#include <array>
#include <functional>

// The overview page of the module area: the eight voice modules in two rows
// of four, modules 5 to 8 above 1 to 4, each showing its front or rear
// panel. It relates every control to its twins on the other modules, turns a
// module's "tavo flipped" into whether all eight now show their rear, and
// passes every other message up. In group mode it keeps the modules' knobs
// on what the engine changed behind their backs: a change of an unlocked
// module's aftertouch destination moves every unlocked rear panel's AMOUNT
// knob, and a change of any module's VCO 3 mode makes every module look at
// its own (the module itself does so for its LFO sync).
//
// editMode is kept by the main view. Message thread only.
class KwJuce_ULKA_TAVOView : public KwJuce_View,
                             public juce::ActionListener
{
public:
    KwJuce_ULKA_TAVOView (UlkaAudioProcessor& processor, juce::AudioProcessorValueTreeState& parameterState);
    ~KwJuce_ULKA_TAVOView() override;

    // The modules cover the whole overview.
    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override {}
    void resized() override;
    void actionListenerCallback (const juce::String& message) override;

    // Control i of every module's front panel (then of every rear panel)
    // gets control i of the seven other modules, in ascending module order.
    void setRelatedComponentsAcrossVoices();
    // Calls store with sameControlOfAllModules without entry moduleNumber - 1.
    static void setRelatedComponents (int moduleNumber, std::function<void (std::array<KwJuce_View*, 7>)> store,
                                      std::array<KwJuce_View*, 8>& sameControlOfAllModules);

    // Module 1 to 8.
    KwJuce_ULKA_TAVO& module (int moduleNumber) { return modules[(size_t) (moduleNumber - 1)]; }

    std::array<KwJuce_ULKA_TAVO, 8> modules;
    juce::AudioProcessorValueTreeState& parameterState;
    Kestrow::AsyncAudioParameterListener keyboardSplitListener;
    // 0 group, 1 single, 2 offset.
    int editMode = 1;
    // Entry k - 1 listens to module k's aftertouch destination.
    std::array<Kestrow::AsyncAudioParameterListener, 8> pressureDestListeners;
    // Entry k - 1 listens to module k's VCO 3 mode.
    std::array<Kestrow::AsyncAudioParameterListener, 8> vco3ModeListeners;

private:
    void fanOutPressureDestination (int fromModule);
    void lookAtOwnVco3Modes();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ULKA_TAVOView)
};
