#pragma once

#include "controls/GUIAttachment.h"
#include "processor/PluginProcessor.h"

#include <array>
#include <vector>

class SimpleParam;
class ulkavoice;

// A module control's binding that also shows cross-module edits.
//
// A control on a module panel only ever sets its own module's parameter; the
// engine's links then carry the edit to the same parameter of the other
// unlocked modules (same 0..1 value in group mode, same change in offset
// mode) without telling those parameters' listeners. So that the other seven
// modules' controls follow on screen, this binding moves them itself whenever
// its parameter changes:
//   - group mode (0): every related control on the same suffix goes to the
//     same position;
//   - offset mode (2): every related control on the same suffix is shown
//     where the engine puts its module (its current value plus the change);
//     a module whose engine keeps an offset overflow is left as it is;
//   - single mode (1): only the own control moves.
// Locked related controls, and related controls that currently edit another
// parameter (a knob switching between parameters), keep their position. Only
// the display moves: the other modules' parameters are the engine's business.
//
// Offset mirroring relies on listener order: a host parameter tells its
// listeners newest first, and the engine's parameters registered before any
// control binding. An edit made on the message thread therefore reaches
// setValue() before the engine applies it, so the change is the edit itself;
// one made on another thread arrives later, when the change is already
// applied and each related control simply shows its module's value.
//
// The binding also shows the edit mode on its control: groupHighlight in
// group mode, offsetHighlight in offset mode, neither in single mode.
//
// Message thread only.
class GroupAndOffsetAttachment : public GUIAttachment
{
public:
    using EditMode = UlkaAudioProcessor::EditMode;

    // related: the same control on the other seven modules, in ascending
    // module order (null entries are skipped). voices: the eight modules in
    // module order; the own module is found by the parameter's ID and left
    // out of otherVoices. Starts active and in single mode.
    GroupAndOffsetAttachment (juce::RangedAudioParameter* parameter, KwJuce_View& control,
                              std::array<KwJuce_View*, 7> related, juce::UndoManager* undoManager,
                              KwJuce_TextDisplay* textDisplay, juce::AudioProcessorValueTreeState* parameterState,
                              const std::vector<ulkavoice*>& voices);

    // Parameter to screen: the own control, the mirroring of the edit mode,
    // then the read-out. Nothing while the control is locked or this binding
    // inactive.
    void setValue (float plainValue) override;

    // Stores the mode and sets the control's highlights for 0, 1 and 2; any
    // other value leaves the highlights as they are.
    void setEditMode (EditMode mode);
    int getEditMode() const noexcept { return editMode; }

    // Group mirroring: the related controls on this suffix to normalisedValue.
    void setRelatedComponents (float normalisedValue);
    // Offset mirroring: the related controls on this suffix moved by the
    // change from the own module's last value to plainValue.
    void offsetRelatedComponents (float plainValue);

    // The parameter ID without "voice" and the module digit.
    const juce::String& getSuffix() const noexcept { return suffix; }

    std::array<KwJuce_View*, 7> relatedComponents;
    // Paired by index with relatedComponents (both ascending, own module left out).
    std::vector<ulkavoice*> otherVoices;
    juce::AudioProcessorValueTreeState* parameterState;
    int editMode = UlkaAudioProcessor::singleEditMode;
    juce::String suffix;
    // Null when the parameter belongs to no module.
    SimpleParam* ownEngineParameter = nullptr;

    // The suffix of a module parameter ID ("voice3vcfcutoff" -> "vcfcutoff");
    // empty for shorter IDs.
    static juce::String suffixOf (const juce::String& parameterID);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GroupAndOffsetAttachment)
};
