/*
 * Builds the page that holds the sequencer, delay and reverb sections, and ties its controls to
 * parameters in two stages. Construction lays out the controls and records each binding as a view
 * and a parameter ID; attachParameters later turns every record into a GUIAttachment. While
 * controls are added they are also sorted into a MIDI-learn list and a lock list. Each delay TIME
 * knob carries a synced and an unsynced attachment, chosen by the DelaySync listener. Messages
 * from the broadcasters the page listens to, such as the MIDI drag button, leave the page as its
 * own action messages.
 */
#include "sequencer/KwJuce_ULKA_SequencerDelayView.h"

#include "params/ParameterSuffix.h"
#include "processor/PluginProcessor.h"

#include <algorithm>

namespace
{
namespace Seq = ParameterSuffix::Sequencer;

// Builds a step's parameter ID, counting steps from 1: step 0 with "Gate" gives "Sequencer1Gate",
// and step 7 with an empty suffix gives the note ID "Sequencer8".
juce::String stepID (int step, const char* suffix)
{
    return "Sequencer" + juce::String (step + 1) + suffix;
}
}

KwJuce_ULKA_SequencerDelayView::KwJuce_ULKA_SequencerDelayView (UlkaAudioProcessor& processor)
    : parameters (processor.getParameterState())
{
    backgroundColour = getColourFromHex ("EAE2D6");
    outlineColour = getColourFromHex ("31322D");

    buildSequencerSection();
    buildDelaySection();
    buildReverbSection();

    // Attached only after the sections are built. Its callback passes toggleDelayTimeAttachments
    // true whenever DelaySync is nonzero.
    delaySyncListener.attachToParameter (parameters.getParameter (ParameterSuffix::Delay::DelaySync));
    delaySyncListener.setCallback ([this] { toggleDelayTimeAttachments (delaySyncListener.getValue() != 0.0f); });

    // LOAD and SAVE carry no parameter. Any value from either sends only a message with an empty
    // field after the comma, for the page's listeners to act on.
    loadButton.valueCallback = [this] (float) { sendActionMessage ("loadSeqPreset,"); };
    saveButton.valueCallback = [this] (float) { sendActionMessage ("saveSeqPreset,"); };

    sequencerZoomed = false;
}

// Stops receiving from both broadcasters, so neither calls back into a page that is being
// destroyed.
KwJuce_ULKA_SequencerDelayView::~KwJuce_ULKA_SequencerDelayView()
{
    midiDragButton.removeActionListener (this);
    reverbPresetDisplay.removeActionListener (this);
}

// Every section gets the same dashed frame over a transparent background, so the page's own fill
// shows through it.
void KwJuce_ULKA_SequencerDelayView::addSection (KwJuce_View& section)
{
    // The layout scales the corner and the dashes with the page.
    section.dashedOutline = true;
    section.cornerSize = 10;
    section.dashLength = 2;
    section.outlineColour = getColourFromHex ("31322D");
    section.backgroundColour = juce::Colours::transparentBlack;
    addAndMakeVisible (section);
}

void KwJuce_ULKA_SequencerDelayView::addCaptions (KwJuce_View& section, std::initializer_list<std::pair<juce::Label*, const char*>> captions)
{
    for (const auto& [label, captionText] : captions)
    {
        caption (*label, captionText);
        section.addAndMakeVisible (*label);
    }
}

// Adds each control to the section and always to lockList, keeping list order. A null learnList
// keeps the controls out of MIDI learn while they stay lockable.
void KwJuce_ULKA_SequencerDelayView::addControls (KwJuce_View& section, const std::vector<KwJuce_View*>& controls,
                                                  std::vector<KwJuce_View*>* learnList, std::vector<KwJuce_View*>& lockList)
{
    for (auto* control : controls)
    {
        section.addAndMakeVisible (*control);

        if (learnList != nullptr)
            learnList->push_back (control);

        lockList.push_back (control);
    }
}

// Sets the caption without notifying listeners, in the outline colour and centred.
void KwJuce_ULKA_SequencerDelayView::caption (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, getColourFromHex ("31322D"));
    label.setJustificationType (juce::Justification::centred);
    // The layout's caption boxes are tight: the text may use all of them.
    label.setBorderSize ({});
}

//==============================================================================
void KwJuce_ULKA_SequencerDelayView::buildSequencerSection()
{
    // Layout comes first and bindings last: bindSequencerControls only records view and ID pairs,
    // so it needs the controls to exist but no parameter state.
    addSection (sequencerSection);

    addSequencerSwitches();
    addStepRows();
    addPlaybackControls();
    bindSequencerControls();
}

// The section's title and row captions, and the OUTPUT, NOTE INPUT and
// KBD TRANSPOSE switches with theirs.
void KwJuce_ULKA_SequencerDelayView::addSequencerSwitches()
{
    addCaptions (sequencerSection, {
        { &outputLabel, "OUTPUT" }, { &outputTavo8Label, "TAVO8" }, { &outputAllLabel, "ALL" },
        { &noteInputLabel, "NOTE INPUT" }, { &noteInputSetLabel, "SET" }, { &noteInputOffLabel, "OFF" },
        { &noteInputAutoLabel, "AUTO" }, { &kbdTransposeLabel, "KBD TRANSPOSE" }, { &kbdTransposeOffLabel, "OFF" },
        { &kbdTransposeOnLabel, "ON" }, { &kbdTransposeHoldLabel, "HOLD" },
    });
    addCaptions (sequencerSection, {
        { &sequencerTitleLabel, "MIDI SEQUENCER" }, { &noteRowLabel, "NOTE" }, { &gateRowLabel, "GATE" },
        { &veloRowLabel, "VELO" }, { &gateResetLabel, "RESET" }, { &veloResetLabel, "RESET" }, { &scaleLabel, "SCALE" },
    });
    gateResetLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    veloResetLabel.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);

    // These become three-position switches (SET / OFF / AUTO and OFF / ON / HOLD); OUTPUT keeps
    // its default range.
    noteInputSwitch.maximum = 2.0f;
    kbdTransposeSwitch.maximum = 2.0f;
    addControls (sequencerSection, { &outputSwitch, &noteInputSwitch, &kbdTransposeSwitch }, &midiLearnViews, sequencerComponents);
}

// The eight steps: note displays, gate and velocity knobs, the step LEDs
// that take a held key, then the scale display and the two RESET buttons.
void KwJuce_ULKA_SequencerDelayView::addStepRows()
{
    // Gate knobs are queued before velocity knobs, so both lists run steps 1 to 8 of GATE, then
    // steps 1 to 8 of VELO.
    std::vector<KwJuce_View*> notes, knobRows;

    for (auto& display : stepNoteDisplays)
    {
        display.noteNames = true;
        notes.push_back (&display);
    }

    for (auto* row : { &gateKnobs, &veloKnobs })
        for (auto& knob : *row)
            knobRows.push_back (&knob);

    // The notes are bound but take no part in MIDI learn.
    addControls (sequencerSection, notes, nullptr, sequencerComponents);
    addControls (sequencerSection, knobRows, &midiLearnViews, sequencerComponents);

    // The LEDs are children of the section but sit in neither list, so MIDI learn and the lock
    // pass over them.
    for (auto& led : stepLEDButtons)
        sequencerSection.addAndMakeVisible (led);

    for (int step = 0; step < 8; ++step)
    {
        auto& led = stepLEDButtons[(size_t) step];
        stepLEDs.push_back (&led);
        // Each LED captures its own step index by value; any value change on it writes the held
        // key into that step's note.
        led.valueCallback = [this, step] (float) { enterHeldKey (step); };
    }

    addControls (sequencerSection, { &scaleDisplay, &gateResetButton, &veloResetButton }, &midiLearnViews, sequencerComponents);
}

// The buttons (LOCK, ZOOM, LOAD, SAVE, DAW SYNC, MIDI) and the playback
// knobs, with their captions.
void KwJuce_ULKA_SequencerDelayView::addPlaybackControls()
{
    addCaptions (sequencerSection, {
        { &lockLabel, "LOCK" }, { &zoomLabel, "ZOOM" }, { &loadLabel, "LOAD" }, { &saveLabel, "SAVE" },
        { &dawSyncLabel, "DAW SYNC" }, { &midiLabel, "MIDI" },
        { &modeLabel, "MODE" }, { &rhythmLabel, "RHYTHM" }, { &startTavoLabel, "START TAVO" }, { &octavesLabel, "OCT" },
        { &stepsLabel, "STEPS" }, { &startLabel, "START" }, { &rateLabel, "RATE" }, { &swingLabel, "SWING" },
    });

    // Of these six buttons, only DAW SYNC joins the learn and lock lists below; LOCK, ZOOM, LOAD,
    // SAVE and MIDI stay out of both.
    for (auto* button : std::initializer_list<KwJuce_ULKA_Button*> { &lockButton, &zoomButton, &loadButton, &saveButton,
                                                                    &dawSyncButton, &midiDragButton })
        sequencerSection.addAndMakeVisible (*button);

    // LOAD, SAVE and MIDI only act; they never stay lit.
    for (auto* button : std::initializer_list<KwJuce_ULKA_Button*> { &loadButton, &saveButton, &midiDragButton })
        button->toggle = false;

    // The MIDI button's messages arrive in actionListenerCallback and are passed on unchanged.
    midiDragButton.addActionListener (this);
    midiLearnViews.push_back (&dawSyncButton);
    sequencerComponents.push_back (&dawSyncButton);

    // Seven knobs are made non-continuous; SWING is left as it is.
    for (auto* knob : { &modeKnob, &rhythmKnob, &startTavoKnob, &octavesKnob, &stepsKnob, &startKnob, &rateKnob })
        knob->continuous = false;

    addControls (sequencerSection, { &modeKnob, &rhythmKnob, &startTavoKnob, &octavesKnob, &stepsKnob, &startKnob, &rateKnob, &swingKnob },
                 &midiLearnViews, sequencerComponents);
}

// Every sequencer control's parameter, in the order they are bound.
void KwJuce_ULKA_SequencerDelayView::bindSequencerControls()
{
    addBinding (outputSwitch, Seq::SequencerOutput);
    addBinding (noteInputSwitch, Seq::SequencerSet);
    addBinding (kbdTransposeSwitch, Seq::SequencerHold);

    // Gives the IDs "Sequencer1" to "Sequencer8" for the notes, and the same IDs with "Gate" or
    // "Velo" appended for the knob rows.
    const auto bindSteps = [this] (auto& row, const char* suffix)
    {
        for (int step = 0; step < 8; ++step)
            addBinding (row[(size_t) step], stepID (step, suffix));
    };

    bindSteps (stepNoteDisplays, "");
    bindSteps (gateKnobs, "Gate");
    bindSteps (veloKnobs, "Velo");

    addBinding (gateResetButton, Seq::SequencerGatesReset);
    addBinding (veloResetButton, Seq::SequencerVelosReset);
    addBinding (scaleDisplay, Seq::SequencerScale);
    addBinding (dawSyncButton, Seq::SequencerDawSync);
    addBinding (modeKnob, Seq::SequencerMode);
    addBinding (rhythmKnob, Seq::SequencerRhythm);
    addBinding (octavesKnob, Seq::SequencerOctaves);
    addBinding (startTavoKnob, Seq::SequencerStartTavo);
    addBinding (stepsKnob, Seq::SequencerSteps);
    addBinding (startKnob, Seq::SequencerStart);
    addBinding (rateKnob, Seq::SequencerRate);
    addBinding (swingKnob, Seq::Sequencer2Swing);
}

void KwJuce_ULKA_SequencerDelayView::addBinding (KwJuce_View& view, const juce::String& boundID)
{
    // The attachment starts null and is made in attachParameters; until then refreshComponents
    // skips the binding.
    bindings.push_back ({ &view, boundID, nullptr });
}

//==============================================================================
void KwJuce_ULKA_SequencerDelayView::attachParameters (juce::AudioProcessorValueTreeState& state)
{
    // The attachments are handed the text display, so it has to be set before this call.
    jassert (textDisplay != nullptr);

    // First the MIDI-learn texts, then the bindings.
    for (auto& binding : bindings)
        if (std::find (midiLearnViews.begin(), midiLearnViews.end(), binding.view) != midiLearnViews.end())
            binding.view->parameterID = binding.parameterID;

    // The TIME knobs are not among the bindings, so their parameterID is set here, always to the
    // unsynced IDs.
    delayTimeLeftKnob.parameterID = ParameterSuffix::Delay::DelayTimeLeft;
    delayTimeRightKnob.parameterID = ParameterSuffix::Delay::DelayTimeRight;

    // Each binding gets a new attachment on the given state. On a second call the assignment
    // destroys the earlier attachment and replaces it.
    for (auto& binding : bindings)
        binding.attachment = std::make_unique<GUIAttachment> (state.getParameter (binding.parameterID), *binding.view,
                                                              undoManager, textDisplay, true);

    // The TIME knobs' bindings live as long as the page: a second call keeps
    // them (they are made on the page's own parameters).
    using namespace ParameterSuffix::Delay;
    // Each TIME knob gets two attachments, one on its synced parameter and one on its unsynced
    // one.
    const std::pair<const juce::String*, KwJuce_ULKA_SmallKnob*> timeBindings[] {
        { &DelayTimeLeftSynced, &delayTimeLeftKnob }, { &DelayTimeRightSynced, &delayTimeRightKnob },
        { &DelayTimeLeft, &delayTimeLeftKnob }, { &DelayTimeRight, &delayTimeRightKnob },
    };

    // Only an ID without an attachment gets one, and these attachments use the page's parameters
    // rather than the given state.
    for (const auto& [id, knob] : timeBindings)
        if (delayTimeAttachments.count (*id) == 0)
            delayTimeAttachments[*id] = std::make_unique<GUIAttachment> (parameters.getParameter (*id), *knob,
                                                                         undoManager, textDisplay, true);

    // Brings the knobs in line with the current DelaySync value at once, instead of waiting for it
    // to change.
    toggleDelayTimeAttachments (delaySyncListener.getValue() != 0.0f);

    // Attached last, on the given state; its callback only darkens the playing step's LED when the
    // sequencer stops.
    sequencerOnListener.attachToParameter (state.getParameter (Seq::SequencerOn));
    sequencerOnListener.setCallback ([this] { sequencerOnChanged(); });
}

void KwJuce_ULKA_SequencerDelayView::refreshComponents()
{
    // Bindings that have no attachment yet are skipped. Every TIME attachment is refreshed, synced
    // and unsynced alike.
    for (auto& binding : bindings)
        if (binding.attachment != nullptr)
            binding.attachment->refreshComponent();

    for (auto& [id, attachment] : delayTimeAttachments)
        attachment->refreshComponent();
}

void KwJuce_ULKA_SequencerDelayView::setMIDILearn (bool learn, juce::AudioProcessorValueTreeState& state)
{
    // Only views in the learn list switch mode. The note displays, the step LEDs and the LOCK,
    // ZOOM, LOAD, SAVE and MIDI buttons are never added to it.
    for (auto* view : midiLearnViews)
        view->setMIDILearn (learn, state);
}

void KwJuce_ULKA_SequencerDelayView::actionListenerCallback (const juce::String& message)
{
    // Resends the message unchanged as the page's own.
    sendActionMessage (message);
}

//==============================================================================
void KwJuce_ULKA_SequencerDelayView::enterHeldKey (int step)
{
    // With no held-key source the key reads as -1 and nothing is entered; only MIDI notes 0 to 127
    // pass.
    const int key = heldKey != nullptr ? heldKey->load() : -1;

    if (key < 0 || key > 127)
        return;

    // The note belongs to a locked control while the section is locked.
    if (stepNoteDisplays[(size_t) step].locked)
        return;

    // While the sequencer runs (SequencerOn exactly 1), the step notes are left alone.
    if (parameters.getRawParameterValue (Seq::SequencerOn)->load() == 1.0f)
        return;

    auto* note = parameters.getParameter (stepID (step, ""));
    // The key is normalised by the note parameter's own range and reported to the host, so key 60
    // sets the step's note to 60.
    note->setValueNotifyingHost (note->convertTo0to1 ((float) key));
}

// Does nothing when the sequencer starts, or when currentStep lies outside the LED list, for
// example -1.
void KwJuce_ULKA_SequencerDelayView::sequencerOnChanged()
{
    // Stopping darkens the lamp of the step that was playing.
    if (sequencerOnListener.getValue() == 0.0f && currentStep >= 0 && currentStep < (int) stepLEDs.size())
        stepLEDs[(size_t) currentStep]->setValue (0.0f);
}
