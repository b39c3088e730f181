#pragma once

#include "controls/AsyncAudioParameterListener.h"
#include "controls/KwJuce_Knob.h"
#include "controls/KwJuce_ULKA_SmallKnob.h"
#include "modules/KwJuce_ULKA_TAVOFrontPanel.h"
#include "modules/KwJuce_ULKA_TAVORearPanel.h"
#include "modules/KwJuce_ULKA_TavoFlipDiagonalButton.h"
#include "modules/ValueTreeListener.h"
#include "processor/PluginProcessor.h"

#include <array>

// One voice module of the editor, numbered 1 to 8: its front panel (page 0,
// "Front Panel") and rear panel (page 1, "Rear Panel") as the pages of a tab
// component without a tab bar, and the folded corner that flips between
// them. It ties the panels to each other and to the processor:
//   - the flip button's "flip tavo,<0|1>" chooses the page shown, and the
//     module answers "tavo flipped";
//   - LOCK and the "lock" of the module's node in the processor's
//     per-instance tree follow each other; the tree is the truth;
//   - COPY fills the processor's module clipboard (shared by all modules)
//     with this module's sound; PASTE sets it into this module, as one undo
//     step, level and pan excepted;
//   - the module's LFO sync chooses the parameter of the LFO rate and LFO
//     intro knobs;
//   - each rear-panel velocity amount shows as a ring on the knob it scales;
//   - a panel's "zoom,<flag>" leaves with the module number appended; every
//     other message travels up unchanged.
//
// The editor finishes the wiring: both panels' bindings, then
// initTAVOLockListener, then the AMP velocity link (index 10) to the LEVEL
// knob of the group volume panel. Message thread only.
class KwJuce_ULKA_TAVO : public juce::TabbedComponent,
                         public juce::ActionBroadcaster,
                         public juce::ActionListener
{
public:
    // moduleNumber is 1 to 8.
    KwJuce_ULKA_TAVO (int moduleNumber, UlkaAudioProcessor& processor,
                      juce::AudioProcessorValueTreeState& parameterState);
    ~KwJuce_ULKA_TAVO() override;

    void resized() override;
    void actionListenerCallback (const juce::String& message) override;

    // mainKnob shows velocityKnob's amount as its velocity ring, now and
    // whenever velocityKnob's parameter changes. index 0 to 9 are the
    // module's own links, 10 the LEVEL knob's; a later call on the same
    // index replaces the link.
    void linkVelocityKnob (KwJuce_ULKA_SmallKnob& velocityKnob, KwJuce_Knob& mainKnob, int index);

    // Connects LOCK with the module's node of the per-instance tree and takes
    // the stored lock state. Once, after both panels' bindings exist.
    void initTAVOLockListener();

    // Number of velocity links: ten on the front panel and the LEVEL knob.
    static constexpr int numVelocityLinks = 11;

    KwJuce_ULKA_TAVOFrontPanel frontPanel;
    KwJuce_ULKA_TAVORearPanel rearPanel;
    KwJuce_ULKA_TavoFlipDiagonalButton flipButton;
    juce::AudioProcessorValueTreeState& parameterState;
    juce::ValueTree* const perInstanceTree;
    Kestrow::AsyncAudioParameterListener lfoSyncListener;
    // In group mode the engine passes an LFO sync edit on to the other
    // modules without telling their listeners: a change of any other
    // module's LFO sync makes this module look at its own again.
    std::array<Kestrow::AsyncAudioParameterListener, 7> otherLfoSyncListeners;
    std::array<Kestrow::AsyncAudioParameterListener, numVelocityLinks> velocityLinkListeners;
    const int moduleNumber;
    UlkaAudioProcessor& processor;
    kestrow::ValueTreeListener lockListener;

private:
    void giveParameterIndexes();
    // The LFO rate and intro knobs onto the rates that synced selects.
    void chooseLfoRates (bool synced);
    void copyModule();
    void pasteModule();
    void writeLockToTree (float lockValue);
    void lockFromTree (juce::ValueTree& node, const juce::Identifier& property);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ULKA_TAVO)
};
