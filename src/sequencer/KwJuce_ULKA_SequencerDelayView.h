#pragma once

#include "controls/AsyncAudioParameterListener.h"
#include "controls/GUIAttachment.h"
#include "controls/KwJuce_Display.h"
#include "controls/KwJuce_TextDisplay.h"
#include "controls/KwJuce_ULKA_Button.h"
#include "controls/KwJuce_ULKA_LED.h"
#include "controls/KwJuce_ULKA_MidiDragButton.h"
#include "controls/KwJuce_ULKA_SmallKnob.h"
#include "controls/KwJuce_ULKA_Switch.h"
#include "controls/KwJuce_View.h"
#include "sequencer/KwJuce_ReverbPresetDisplay.h"
#include "sequencer/KwJuce_ScaleDisplay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class UlkaAudioProcessor;

// The editor page of the step sequencer, the stereo delay and the reverb:
// three framed sections of controls bound to the global parameters, the
// running-step lamps, and the requests it passes up to the editor (sequencer
// presets, the MIDI file drag, reverb presets). Message thread only.
//
// The editor shell sets textDisplay and the undo manager, then calls
// attachParameters, then sets heldKey; it drives currentStep and stepLEDs
// from its timer, and the keyboard strip installs the LOCK and ZOOM button
// callbacks, locking sequencerComponents or fxComponents.
class KwJuce_ULKA_SequencerDelayView : public KwJuce_View,
                                       public juce::ActionListener
{
public:
    explicit KwJuce_ULKA_SequencerDelayView (UlkaAudioProcessor& processor);
    ~KwJuce_ULKA_SequencerDelayView() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    // Switches learn mode on every control of midiLearnViews only.
    void setMIDILearn (bool learn, juce::AudioProcessorValueTreeState& state) override;
    // Passes the MIDI drag button's and the reverb preset display's
    // messages on, unchanged, to this page's own listeners.
    void actionListenerCallback (const juce::String& message) override;

    // Binds every control to its parameter in state; a second call replaces
    // each binding.
    void attachParameters (juce::AudioProcessorValueTreeState& state);
    // Shows every bound parameter's current value again: locked controls do
    // not follow their parameters, so unlocking calls this.
    void refreshComponents();
    // Puts the TIME knobs on the synced divisions (whole steps) or on the
    // free times. Nothing happens before attachParameters made the four
    // bindings.
    void toggleDelayTimeAttachments (bool synced);

    //==============================================================================
    // Sequencer section.
    KwJuce_View sequencerSection;
    juce::Label outputLabel, outputTavo8Label, outputAllLabel;
    juce::Label noteInputLabel, noteInputSetLabel, noteInputOffLabel, noteInputAutoLabel;
    juce::Label kbdTransposeLabel, kbdTransposeOffLabel, kbdTransposeOnLabel, kbdTransposeHoldLabel;
    juce::Label sequencerTitleLabel, noteRowLabel, gateRowLabel, veloRowLabel;
    juce::Label gateResetLabel, veloResetLabel, scaleLabel;
    juce::Label lockLabel, zoomLabel, loadLabel, saveLabel, dawSyncLabel, midiLabel;
    juce::Label modeLabel, rhythmLabel, startTavoLabel, octavesLabel, stepsLabel, startLabel, rateLabel, swingLabel;

    KwJuce_ULKA_Switch outputSwitch, noteInputSwitch, kbdTransposeSwitch;
    std::array<KwJuce_Display, 8> stepNoteDisplays;
    std::array<KwJuce_ULKA_SmallKnob, 8> gateKnobs;
    std::array<KwJuce_ULKA_SmallKnob, 8> veloKnobs;
    std::array<KwJuce_ULKA_LED, 8> stepLEDButtons;
    KwJuce_ScaleDisplay scaleDisplay;
    KwJuce_ULKA_Button gateResetButton, veloResetButton;
    KwJuce_ULKA_Button lockButton, zoomButton, loadButton, saveButton, dawSyncButton;
    KwJuce_ULKA_MidiDragButton midiDragButton;
    KwJuce_ULKA_SmallKnob modeKnob, rhythmKnob, startTavoKnob, octavesKnob, stepsKnob, startKnob, rateKnob, swingKnob;

    //==============================================================================
    // Stereo delay section.
    KwJuce_View delaySection;
    juce::Label delayTitleLabel, delaySyncLabel, delaySyncOnLabel, delayCrossFeedLabel;
    juce::Label delayBothLabel, delayLowerLabel, delayUpperLabel;
    juce::Label delayTimeLabel, delayLeftLabel, delayRightLabel, delayLfoLabel, delayDepthLabel, delayRateLabel;
    juce::Label delayFeedbackLabel, delayMixLabel, delayHiPassLabel;

    KwJuce_ULKA_Switch delaySyncSwitch, delayCrossFeedSwitch, delaySplitSwitch;
    // Each TIME knob edits a free time, or a tempo division while DelaySync is on.
    KwJuce_ULKA_SmallKnob delayTimeLeftKnob, delayTimeRightKnob;
    KwJuce_ULKA_SmallKnob delayLfoDepthKnob, delayLfoRateKnob, delayFeedbackKnob, delayMixKnob, delayHiPassKnob;

    //==============================================================================
    // Reverb section.
    KwJuce_View reverbSection;
    juce::Label reverbTitleLabel, reverbBothLabel, reverbLowerLabel, reverbUpperLabel;
    juce::Label reverbPreDelayLabel, reverbSizeLabel, reverbDecayLabel, reverbPresetLabel;
    juce::Label reverbModLabel, reverbFreqLabel, reverbDepthLabel, reverbFilterLabel, reverbLpLabel, reverbHpLabel, reverbMixLabel;

    KwJuce_ULKA_Switch reverbSplitSwitch;
    KwJuce_ULKA_SmallKnob reverbPreDelayKnob, reverbSizeKnob, reverbDecayKnob;
    KwJuce_ReverbPresetDisplay reverbPresetDisplay;
    KwJuce_ULKA_SmallKnob reverbModFreqKnob, reverbModDepthKnob, reverbFilterKnob, reverbMixKnob;

    //==============================================================================
    // Lists: the controls that take part in MIDI learn; those the sequencer
    // lock and the effects lock lock.
    std::vector<KwJuce_View*> midiLearnViews;
    std::vector<KwJuce_View*> sequencerComponents;
    std::vector<KwJuce_View*> fxComponents;

    // The connector lines that paint draws over the page.
    juce::Path timeBracketPath, lfoBracketPath, modBracketPath, gateResetBracketPath, veloResetBracketPath;

    // One binding per bound control, in binding order; null until bound.
    struct Binding
    {
        KwJuce_View* view;
        juce::String parameterID;
        std::unique_ptr<GUIAttachment> attachment;
    };
    std::vector<Binding> bindings;
    // The TIME knobs' four bindings by parameter ID, one of each pair active.
    std::map<juce::String, std::unique_ptr<GUIAttachment>> delayTimeAttachments;

    juce::AudioProcessorValueTreeState& parameters;
    Kestrow::AsyncAudioParameterListener delaySyncListener;
    Kestrow::AsyncAudioParameterListener sequencerOnListener;

    // The step whose lamp the editor's timer lit last, 0 to 7.
    int currentStep = 0;
    std::vector<KwJuce_ULKA_LED*> stepLEDs;
    KwJuce_TextDisplay* textDisplay = nullptr;
    // The processor's held key (-1: none); null also means none.
    const std::atomic<int>* heldKey = nullptr;
    bool sequencerZoomed = false;

private:
    void buildSequencerSection();
    void addSequencerSwitches();
    void addStepRows();
    void addPlaybackControls();
    void bindSequencerControls();
    void buildDelaySection();
    void buildReverbSection();
    // The page's two forms, normal and zoomed, are two tables of numbers
    // laid out by one routine.
    struct Form;
    struct Measures;
    static const Form normalForm, zoomedForm;
    void layOut (const Form& form);
    void layOutSequencerSection (const Form& form, const Measures& m);
    void layOutSequencerCaptions (const Form& form, const Measures& m);
    void layOutEffectSections (const Measures& m);
    void layOutEffectCaptions (const Measures& m);
    // Gives a section its dashed frame and adds it to the page.
    void addSection (KwJuce_View& section);
    // Captions a label in the page's ink, centred.
    static void caption (juce::Label& label, const juce::String& text);
    // Captions each label and adds it to the section, in order.
    static void addCaptions (KwJuce_View& section, std::initializer_list<std::pair<juce::Label*, const char*>> captions);
    // Adds each control to the section and appends it to the lists.
    static void addControls (KwJuce_View& section, const std::vector<KwJuce_View*>& controls,
                             std::vector<KwJuce_View*>* learnList, std::vector<KwJuce_View*>& lockList);
    // Writes the held key into step (0 to 7) while the sequencer is stopped
    // and the section unlocked.
    void enterHeldKey (int step);
    void sequencerOnChanged();
    void addBinding (KwJuce_View& view, const juce::String& boundID);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ULKA_SequencerDelayView)
};
