#pragma once

#include "controls/GUIAttachment.h"
#include "controls/KwJuce_View.h"
#include "modules/GroupAndOffsetAttachment.h"
#include "processor/PluginProcessor.h"

#include <map>
#include <memory>
#include <vector>

class KwJuce_TextDisplay;
class ulkavoice;

// The abstract base of a voice module's two panels (front and rear). It
// knows its module, keeps the panel's controls in ordered lists with the
// bindings to the module's parameters, and does what both panels share:
// cross-module bindings and edit mode, module lock, MIDI learn, the play
// LED's note, and passing its children's action messages upward.
//
// What a subclass does:
//   - constructor: builds its controls, then calls setComponentIDs() and
//     createComponentLists() (in either order), installs its LED callback
//     (which calls sendNoteOnToProcesor) and registers this panel as action
//     listener of the controls whose messages travel up;
//   - setComponentIDs(): gives every module control its parameter ID,
//     idPrefix + suffix;
//   - createComponentLists(): fills knobs, switches and singleParameterKnobs.
//     The lists have the same length and order on all eight panels of one
//     kind: entry i is the same control, on the same suffix, on every module;
//   - createOneToManyAttachments(): for each knob that edits one of several
//     parameters, one binding per parameter (addOneToManyAttachment), then
//     activates the one that applies (GUIAttachment::setActive);
//   - plainAttachments: bindings without cross-module behaviour (buttons);
//   - destructor: calls destroyAttachments() before its controls go.
//
// Wiring order, by the editor (message thread):
//   - first the panels of all eight modules are built;
//   - then every control of getAllComponents() gets its relatedViews: the
//     same control on the other seven modules, ascending;
//   - then undoManager and textDisplay are set, and createAttachments(true)
//     runs;
//   - last refreshComponents(), and setEditMode() when the mode is not single.
// createAttachments may run again later: it rebuilds every cross-module
// binding from the current related controls, undo manager and read-out.
//
// Message thread only, except that the play LED's note reaches the audio
// thread through the processor's lock-free editor note queue.
class KwJuce_ULKA_Panel : public KwJuce_View,
                          public juce::ActionListener
{
public:
    using EditMode = UlkaAudioProcessor::EditMode;

    // moduleNumber is 1 to 8.
    KwJuce_ULKA_Panel (int moduleNumber, UlkaAudioProcessor& processor,
                       juce::AudioProcessorValueTreeState& parameterState);
    ~KwJuce_ULKA_Panel() override;

    // Gives each module control its parameter ID.
    virtual void setComponentIDs() = 0;
    // Fills knobs, switches and singleParameterKnobs.
    virtual void createComponentLists() = 0;
    // A hook for subclasses; the base holds nothing to clear.
    virtual void clearOneToManyAttachments() {}
    // Shows every bound parameter's current value again: knobAttachments,
    // oneToManyAttachments (inactive ones do nothing), switchAttachments.
    // plainAttachments are left alone.
    virtual void refreshComponents();
    // Locks or unlocks the panel and every knob and switch (buttons stay
    // usable). Locked controls neither set nor follow their parameters;
    // unlocking shows the values they missed meanwhile (refreshComponents).
    virtual void toggleTAVOLock (bool locked);
    // Fills oneToManyAttachments; the base has none.
    virtual void createOneToManyAttachments() {}

    // Sends the message on, unchanged, through this panel's broadcaster.
    void actionListenerCallback (const juce::String& message) override;

    // The learn state of every knob and switch; nothing else is learnable.
    void setMIDILearn (bool learn, juce::AudioProcessorValueTreeState& state) override;

    // Builds knobAttachments and switchAttachments afresh from the lists,
    // empties oneToManyAttachments and calls createOneToManyAttachments().
    // A PassiveAttachment for the suffixes in passiveSuffixes, else a
    // GroupAndOffsetAttachment; every new binding is active and in single
    // mode. Needs textDisplay and the related controls set; a control whose
    // ID names no parameter gets no binding. The flag is not read.
    void createAttachments (bool);

    // The edit mode of every cross-module binding. Switches are edited as a
    // group in group mode but singly in offset mode: in offset mode they get
    // single mode (no highlight, no mirroring).
    void setEditMode (EditMode mode);

    // knobs followed by switches: the order in which the editor relates each
    // control to the same control of the other modules.
    std::vector<KwJuce_View*> getAllComponents() const;

    // The play LED: onOff 1 queues a note-on (velocity 127), any other value
    // a note-off, for this module only, of the note that the sequencer step
    // of the same number holds ("Sequencer" + moduleNumber). Dropped when the
    // processor's editor note queue is full.
    void sendNoteOnToProcesor (int onOff);

    // Suffixes whose knobs get a PassiveAttachment from createAttachments.
    static const std::array<juce::String, 6> passiveSuffixes;

    bool zoomed = false;
    const int moduleNumber;
    UlkaAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameterState;
    // The eight voice modules in module order.
    const std::vector<ulkavoice*> voices;
    // "voice" + moduleNumber.
    const juce::String idPrefix;
    // The editor's read-out; set before createAttachments.
    KwJuce_TextDisplay* textDisplay = nullptr;

    std::vector<KwJuce_View*> knobs;
    std::vector<KwJuce_View*> switches;
    // The knobs that always edit one parameter (a knob switching between
    // parameters is in knobs only).
    std::vector<KwJuce_View*> singleParameterKnobs;

    // Declared so that they are destroyed in this order: the one-to-many
    // map, knobAttachments, plainAttachments, switchAttachments.
    std::vector<std::unique_ptr<GroupAndOffsetAttachment>> switchAttachments;
    std::vector<std::unique_ptr<GUIAttachment>> plainAttachments;
    std::vector<std::unique_ptr<GroupAndOffsetAttachment>> knobAttachments;
    // Keyed by suffix; for each such knob exactly one binding is active.
    std::map<juce::String, std::unique_ptr<GroupAndOffsetAttachment>> oneToManyAttachments;

protected:
    // A cross-module binding of control to the parameter parameterIdToBind, with
    // the control's related controls, this panel's undo manager and
    // read-out; a PassiveAttachment when passive. Null when no such
    // parameter exists.
    std::unique_ptr<GroupAndOffsetAttachment> makeAttachment (KwJuce_View& control, const juce::String& parameterIdToBind,
                                                              bool passive);
    // makeAttachment of idPrefix + suffix into oneToManyAttachments under
    // suffix. A suffix already present keeps its binding. Returns the
    // binding under suffix, or null when there is none. Every new binding
    // takes its control over, so the caller activates the chosen one last
    // (setActive (false) on the others first, then setActive (true)).
    GroupAndOffsetAttachment* addOneToManyAttachment (KwJuce_View& control, const juce::String& suffix,
                                                      bool passive);

    // Destroys every binding, in the order of the lists' declaration. The
    // bindings hold the subclass's controls, which die before this base:
    // every subclass destructor calls this first.
    void destroyAttachments();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ULKA_Panel)
};
