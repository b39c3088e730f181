#pragma once

#include "controls/AsyncAudioParameterListener.h"
#include "controls/GUIAttachment.h"
#include "controls/KwJuce_ULKA_Button.h"
#include "controls/KwJuce_ULKA_LargeKnob.h"
#include "controls/KwJuce_ULKA_SmallKnob.h"
#include "controls/KwJuce_View.h"
#include "modules/KwJuce_ULKA_LargeAmpKnob.h"
#include "modules/Kw_ModuleStateButton.h"
#include "processor/PluginProcessor.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class KwJuce_TextDisplay;
class ulkavoice;

// The mixer strip of one module group (group 1: modules 1 to 4, "LOWER
// MODULE"; group 2: modules 5 to 8, "UPPER MODULE"): a LEVEL and a PAN knob
// per module, MASTER for the group's amplitude, and LOCK, SOLO and MUTE for
// all four modules at once.
//
//   - LOCK writes the four modules' "lock" into the per-instance tree and is
//     lit only while all four are locked, however they got locked.
//   - SOLO and MUTE set the group parameter, which the processor passes on
//     to the four modules; they are lit only while all four are on.
//   - While Alt+A is held (both panels hear the editor's keys) the LEVEL
//     knobs edit as a group across both groups, and MASTER sets both group
//     amplitudes. Outside it MASTER is its own group's control alone: its
//     value, gestures and MIDI-learn ID.
//   - A module's LEVEL knob looks muted while the module is muted or the
//     group's amplitude is 0 (the front panel writes the same look from the
//     module's mute).
//
// The editor builds both panels before the module views that point at their
// LEVEL knobs, sets the undo manager and read-out, then calls attachParameters
// (upper panel first). Message thread only; parameter changes on other
// threads arrive through the bindings and the asynchronous listeners.
class KwJuce_ULKA_VolumePanel : public KwJuce_View,
                                public juce::ActionListener,
                                public juce::KeyListener
{
public:
    using EditMode = UlkaAudioProcessor::EditMode;

    // The attachment slots of attachParameters, in creation order.
    enum Slot : size_t
    {
        firstLevelSlot = 0,
        firstPanSlot = 4,
        soloSlot = 8,
        muteSlot = 9,
        ownAmpSlot = 10,
        otherAmpSlot = 11,
        slotCount = 12
    };

    // group 1 is the lower group, any other the upper.
    KwJuce_ULKA_VolumePanel (int group, UlkaAudioProcessor& processor);
    ~KwJuce_ULKA_VolumePanel() override;

    // Gives the knobs their parameter IDs and creates the twelve bindings.
    // otherLevelKnobs: the other group's four LEVEL knobs, which the LEVEL
    // knobs move on screen while editing as a group.
    void attachParameters (juce::AudioProcessorValueTreeState& state, std::array<KwJuce_View*, 4> otherLevelKnobs);

    // 0 edits the LEVEL knobs as a group and lets MASTER set both group
    // amplitudes; 1 returns to single editing. Only the key handlers call it.
    void setEditMode (EditMode mode);

    // True only when every module of the group is locked in the per-instance tree.
    bool areAllTAVOsLocked (int groupNumber) const;

    // The nine learnable controls show "--" again.
    void resetMidiCCNumbers();

    void setMIDILearn (bool learn, juce::AudioProcessorValueTreeState& state) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;
    void actionListenerCallback (const juce::String& message) override;

    // Alt+A while A is held starts group editing; releasing A ends it.
    // Both return false, so every other key listener sees every key.
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    bool keyStateChanged (bool isKeyDown, juce::Component* origin) override;

    void resized() override;

    KwJuce_View levelsBox, masterBox;
    juce::Label titleLabel, levelsCaption, pansCaption;
    std::array<juce::Label, 4> moduleNumberLabels;
    std::array<KwJuce_ULKA_LargeAmpKnob, 4> levelKnobs;
    std::array<KwJuce_ULKA_SmallKnob, 4> panKnobs;
    juce::Label masterCaption;
    KwJuce_ULKA_LargeKnob masterKnob;
    Kestrow::AsyncAudioParameterListener groupAmpListener;
    KwJuce_ULKA_Button groupLockButton;
    Kw_ModuleStateButton groupSoloButton, groupMuteButton;
    juce::Label lockCaption, soloCaption, muteCaption;

    // LEVEL 1 to 4, PAN 1 to 4, MASTER; the editor switches their learn state.
    std::vector<KwJuce_View*> midiLearnViews;

    juce::ValueTree& perInstanceTree;
    const int group;
    KwJuce_TextDisplay* textDisplay = nullptr;
    UlkaAudioProcessor& processor;
    const std::vector<ulkavoice*> voices;
    int editMode = UlkaAudioProcessor::singleEditMode;
    juce::AudioProcessorValueTreeState* parameters;
    const int firstModule;

    // Whether a key is held now; juce::KeyPress::isKeyCurrentlyDown unless a
    // test stands in for the keyboard.
    std::function<bool (int keyCode)> isKeyDown = &juce::KeyPress::isKeyCurrentlyDown;

    // Declared after the controls they bind, so they go first.
    std::array<std::unique_ptr<GUIAttachment>, slotCount> attachments;

private:
    void writeGroupLock (float lockValue);
    void showMutedLook();
    void showGroupLock();
    juce::ValueTree moduleNode (int moduleNumber) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ULKA_VolumePanel)
};
