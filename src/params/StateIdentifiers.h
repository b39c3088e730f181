#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

// Identifiers of the host-state root, the user-settings tree and the
// per-instance tree. Their texts are written into the user-settings file and
// the host state chunk: never change one.
//
// Each is an `inline const juce::Identifier`: one pooled instance for the
// whole program, initialised before anything that a unit defines after
// including this header, so it is usable from static initialisers too.
// Identifiers with the same text compare equal by pointer.
namespace Constants
{
namespace StateNodes
{
    // Type of the root tree of the host state chunk.
    inline const juce::Identifier EntireStateNode { "STATE" };
    // Type of the user-settings tree shared through the settings file.
    inline const juce::Identifier UserStateNode { "user" };
    // User-settings properties.
    inline const juce::Identifier TailOffOnTransportStop { "allowTailOffOnTransportStop" }; // bool, default true
    inline const juce::Identifier ActiveMIDIChannel { "activeMidiChannel" };                // int, 0 = every channel
    inline const juce::Identifier ZUZFontSize { "zuzFontSize" };                            // int, default 0
    inline const juce::Identifier ParameterDisplayTimerLength { "parameterDisplayTimerLength" }; // int, default 2
    inline const juce::Identifier BrowserVisibility { "isBrowserVisible" };                 // bool, default false
    inline const juce::Identifier LegatoPortamentoState { "legatoPortamentoState" };        // bool, not a default
    // Type of the per-instance tree saved with the host state.
    inline const juce::Identifier PerInstanceState { "perInstanceState" };
    // Module-lock property of each "voice" child of the per-instance tree.
    // Shares its text with the module parameter suffix "lock" but names a
    // tree property, not a parameter.
    inline const juce::Identifier TavoLock { "lock" };
    inline const juce::Identifier FilterTracking { "filterTracking" };                      // bool, not a default
    // One child of the per-instance tree per voice module, "id" "1".."8".
    inline const juce::Identifier VoiceNode { "voice" };
    inline const juce::Identifier VoiceId { "id" };
    // Section-lock children of the parameter state; "State" 1 = patch loads
    // keep the section's values.
    inline const juce::Identifier SequencerLockState { "SequencerLockState" };
    inline const juce::Identifier FXLockState { "FXLockState" };
    inline const juce::Identifier LockState { "State" };

    // The MIDI controller mapping tree, a child of the parameter state: one
    // "Mapping" per mappable parameter, CCNumber -1 when unassigned.
    inline const juce::Identifier MidiCCMappings { "MidiCCMappings" };
    inline const juce::Identifier MidiCCMapping { "Mapping" };
    inline const juce::Identifier MidiCCParameterID { "ParameterID" };
    inline const juce::Identifier MidiCCNumber { "CCNumber" };
}

// The user-settings tree used when no settings file exists: type "user" with
// "width" 0, "height" 0, "isBrowserVisible" false,
// "allowTailOffOnTransportStop" true, "zuzFontSize" 0,
// "parameterDisplayTimerLength" 2 and "activeMidiChannel" 0, in that order.
juce::ValueTree createDefaultUserSettings();
}
