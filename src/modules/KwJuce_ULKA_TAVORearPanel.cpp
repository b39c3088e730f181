/*
 * Builds and lays out the rear page of one voice module: VCO 3, LFO 1, the velocity amounts,
 * filter tracking and aftertouch, each in a dashed box, over a bottom row of ZOOM, the play LED,
 * LOAD and SAVE. The constructor fills the boxes, gives every control its parameter ID and the
 * base's control lists, and hooks two parameter listeners that rebind knobs. VCO 3's LFO mode
 * picks which frequency and intro parameters the two VCO 3 knobs edit, and the aftertouch DEST
 * picks which pressure amount the AMOUNT knob edits. refreshComponents re-reads the parameters to
 * choose those bindings again and repaints the velocity and aftertouch rings on linked knobs.
 * resized derives fonts and sizes from the panel's size and zoom state, then places every control
 * at fractions of its box and every caption at fractions of its control.
 */
#include "modules/KwJuce_ULKA_TAVORearPanel.h"

#include "controls/LayoutTable.h"
#include "params/ParameterSuffix.h"

namespace
{
namespace S = ParameterSuffix::TAVO;

// Every caption's text colour, set through initCaption.
const juce::Colour ink (0xff000000);
// Text and foreground of both screens set up by setUpScreen.
const juce::Colour screenText (0xfffffaf0); // floral white

// Sets the text without notifying the label's listeners, centred, in black ink.
void initCaption (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, ink);
    // Captions overlap the edges of their controls: clicks go to the controls.
    label.setInterceptsMouseClicks (false, false);
}

// Each label becomes a visible child of the section before its text is set; children added later
// paint over earlier ones, so the list order is also the stacking order.
void addCaptions (juce::Component& section, std::initializer_list<std::pair<juce::Label*, const char*>> captions)
{
    for (const auto& [label, caption] : captions)
    {
        section.addAndMakeVisible (label);
        initCaption (*label, caption);
    }
}

// Added in list order, which is also their stacking order among the parent's children.
void addControls (juce::Component& parent, std::initializer_list<juce::Component*> controls)
{
    for (auto* control : controls)
        parent.addAndMakeVisible (control);
}

// A box's own area, for the controls in it, and a control's bounds, for its
// captions; the rear panel's layout is worked out in single precision.
juce::Rectangle<float> inside (const juce::Component& c) { return c.getLocalBounds().toFloat(); }
// Bounds in the parent's coordinates: captions are siblings of their control in the same box, so
// this rectangle is already in the captions' own space.
juce::Rectangle<float> on (const juce::Component& c) { return c.getBounds().toFloat(); }

void setFont (std::initializer_list<juce::Label*> labels, const juce::Font& font)
{
    for (auto* label : labels)
        label->setFont (font);
}

// Over a control, level with the captions over the top of a knob beside it.
juce::Rectangle<float> levelWith (const juce::Component& c, const juce::Component& knob)
{
    // The control's x and width with the neighbouring knob's y and height: a caption at vertical
    // fraction 0.05 of this lands at the same height as the knob's own caption, even when the
    // control is shorter than the knob.
    return { (float) c.getX(), (float) knob.getY(), (float) c.getWidth(), (float) knob.getHeight() };
}

// What a control shows before its binding gives it the parameter's range.
void initRange (KwJuce_View& control, float minimum, float maximum, float defaultValue)
{
    control.minimum = minimum;
    control.maximum = maximum;
    control.defaultValue = defaultValue;
}

// Gives the LFO wave screen and the aftertouch DEST screen the same dark look, with a fixed shadow
// of 3 that resized does not change.
void setUpScreen (KwJuce_Display& screen)
{
    screen.dragMode = false;
    screen.backgroundColour = KwJuce_View::getColourFromHex ("2F2D2E");
    screen.outlineColour = juce::Colours::black;
    screen.foregroundColour = screenText;
    screen.textColour = screenText;
    screen.shadowSize = 3;
}
}

// Indexed by the PRESSUREDEST value: 0 is the plain amount, 1 to 4 the trims.
// updatePolyPressureAmountAttachment indexes pressureTargetKnobs with the same number, so the two
// orders must agree.
const std::array<juce::String, 5> KwJuce_ULKA_TAVORearPanel::pressureAmountSuffixes {
    S::PRESSUREAMOUNT, S::AmpPressureTrim, S::V1MPressureTrim, S::V2MPressureTrim, S::LFORatePressureTrim
};

// Order: boxes and their contents, then IDs and control lists, then the two listeners and the
// button callbacks.
KwJuce_ULKA_TAVORearPanel::KwJuce_ULKA_TAVORearPanel (int module, UlkaAudioProcessor& owner,
                                                      juce::AudioProcessorValueTreeState& state)
    : KwJuce_ULKA_Panel (module, owner, state)
{
    addAndMakeVisible (rearTitleLabel);
    // For module 3 this reads "REAR PANEL - TAVO 3".
    initCaption (rearTitleLabel, "REAR PANEL - TAVO " + juce::String (moduleNumber));

    // All five boxes share the dashed look; dash sizes and corner size are set again from the
    // width in resized, which overrides the 10 here.
    for (auto* section : { &vco3Section, &lfo1Section, &velocitySection, &filterTrackSection, &aftertouchSection })
    {
        section->dashedOutline = true;
        section->cornerSize = 10;
        section->outlineColour = juce::Colours::black;
        section->backgroundColour = getColourFromHex ("EAE2D6");
    }

    setUpVco3();
    setUpLfo1();
    setUpVelocity();
    setUpFilterTrackAndAftertouch();

    // The panel's own children, in painting order.
    addControls (*this, { &vco3Section, &lfo1Section, &velocitySection, &rearPlayLed, &filterTrackSection,
                          &aftertouchSection, &rearZoomButton, &rearLoadButton, &rearSaveButton,
                          &rearZoomLabel, &rearLoadLabel, &rearSaveLabel });

    rearZoomButton.shadowSize = 2;
    rearLoadButton.shadowSize = 2;
    rearSaveButton.shadowSize = 2;
    initCaption (rearZoomLabel, "ZOOM");
    initCaption (rearLoadLabel, "LOAD");
    initCaption (rearSaveLabel, "SAVE");

    // Writes each control's parameterID and fills the base's knobs, singleParameterKnobs and
    // switches lists.
    setComponentIDs();
    createComponentLists();

    // Whenever VCO3LFOMODE changes, its value cast to int (0, 1 or 2) chooses which parameters the
    // VCO 3 frequency and intro knobs edit; detached again in the destructor.
    vco3ModeListener.attachToParameter (parameterState.getParameter (idPrefix + S::VCO3LFOMODE));
    vco3ModeListener.setCallback ([this] { toggleVco3ModeAttachments ((int) vco3ModeListener.getValue()); });

    // A request, not a state: every click asks once. The value goes back to
    // 0 at once, so the lamp never lights; a press still sinks the button.
    const auto request = [this] (KwJuce_ULKA_Button& button, const juce::String& command)
    {
        // The button is captured by reference; both buttons passed below are members and live as
        // long as this panel.
        button.valueCallback = [this, &button, command] (float)
        {
            button.setValue (0.0f);
            // For module 2, LOAD sends "loadTavoPreset,2".
            sendActionMessage (command + "," + juce::String (moduleNumber));
        };
    };
    request (rearLoadButton, "loadTavoPreset");
    request (rearSaveButton, "saveTavoPreset");

    // Whenever the aftertouch DEST changes, the AMOUNT knob is rebound to that destination's
    // pressure amount; a value outside 0 to 4 leaves the binding as it was.
    pressureDestListener.attachToParameter (parameterState.getParameter (idPrefix + S::PRESSUREDEST));
    pressureDestListener.setCallback ([this] { updatePolyPressureAmountAttachment ((int) pressureDestListener.getValue()); });

    // The LED's value, truncated to int, goes to the processor as a note on.
    rearPlayLed.valueCallback = [this] (float v) { sendNoteOnToProcesor ((int) v); };

    // ZOOM presses reach this panel as action messages; the listener is removed in the destructor.
    rearZoomButton.addActionListener (this);
}

void KwJuce_ULKA_TAVORearPanel::setUpVco3()
{
    // What each control shows before its binding gives it the parameter's
    // range: minimum, maximum, default.
    const std::tuple<KwJuce_View*, float, float, float> ranges[] {
        { &vco3FrequencyKnob, -24.0f, 24.0f, 0.0f }, { &vco3WaveShapeSwitch, 0.0f, 2.0f, 1.0f },
        { &vco3ModSourceSwitch, 0.0f, 1.0f, 0.0f },  { &vco3ModEnvSwitch, 0.0f, 2.0f, 1.0f },
        { &vco3LfoRateSwitch, 0.0f, 2.0f, 0.0f },    { &vco3RetriggerSwitch, 0.0f, 1.0f, 0.0f },
        { &vco3IntroKnob, 0.0f, 10.0f, 0.0f },
    };

    // Each tuple is unpacked as control, minimum, maximum, default.
    for (const auto& [control, lowest, highest, initial] : ranges)
        initRange (*control, lowest, highest, initial);

    vco3FrequencyKnob.stepOnRightOrCtrlDrag = true;
    vco3FrequencyKnob.centreClickIsFine = true;

    // Captions below the controls.
    addCaptions (vco3Section, { { &vco3TitleLabel, "VCO 3" }, { &vco3FrequencyLabel, "FREQUENCY" },
                                { &vco3WaveShapeLabel, "WAVE SHAPE" }, { &vco3SawLabel, "SAW" }, { &vco3SinLabel, "SIN" },
                                { &vco3SqrLabel, "SQR" }, { &vco3ModSourceLabel, "MOD SOURCE" }, { &vco3WavLabel, "WAV" },
                                { &vco3NoiLabel, "NOI" }, { &vco3ModEnvLabel, "MOD ENV" }, { &vco3Env1Label, "ENV\n1" },
                                { &vco3NilLabel, "NIL" }, { &vco3Env2Label, "ENV\n2" }, { &vco3LfoRateLabel, "LFO RATE" },
                                { &vco3OffLabel, "OFF" }, { &vco3OnLabel, "ON" }, { &vco3SyncLabel, "SYNC" },
                                { &vco3RetriggerLabel, "RETRIGGER" }, { &vco3RetriggerOnLabel, "ON" },
                                { &vco3IntroLabel, "INTRO" } });
    // Added after their captions, so the VCO 3 controls paint over any caption they overlap; the
    // velocity box does it the other way round.
    addControls (vco3Section, { &vco3FrequencyKnob, &vco3WaveShapeSwitch, &vco3ModSourceSwitch, &vco3ModEnvSwitch,
                                &vco3LfoRateSwitch, &vco3RetriggerSwitch, &vco3IntroKnob });
}

// The wave screen and the WAVE knob are both bound to LFOWV (see setComponentIDs): the screen
// shows 0 to 5 and starts at 0, and the knob steps through the same six values instead of turning
// continuously.
void KwJuce_ULKA_TAVORearPanel::setUpLfo1()
{
    setUpScreen (lfo1WaveDisplay);
    initRange (lfo1WaveDisplay, 0.0f, 5.0f, 0.0f);
    lfo1WaveDisplay.value = 0.0f;
    lfo1WaveDisplay.enabled = true;
    lfo1WaveKnob.maximum = 5.0f;
    lfo1WaveKnob.continuous = false;
    // INTRO runs 0 to 15 until its binding sets the real range.
    initRange (lfo1IntroKnob, 0.0f, 15.0f, 0.0f);

    addCaptions (lfo1Section, { { &lfo1TitleLabel, "LFO 1" }, { &lfo1WaveLabel, "WAVE" },
                                { &lfo1RetriggerLabel, "RETRIGGER" }, { &lfo1RetriggerOnLabel, "ON" },
                                { &lfo1IntroLabel, "INTRO" } });
    // Added after the captions, so the controls paint over them.
    addControls (lfo1Section, { &lfo1WaveDisplay, &lfo1WaveKnob, &lfo1RetriggerSwitch, &lfo1IntroKnob });
}

void KwJuce_ULKA_TAVORearPanel::setUpVelocity()
{
    // Knobs first, so that their captions lie on top.
    for (const auto& v : velocityKnobGrid())
    {
        // Every velocity knob gets arrows; the grid table also drives layOutVelocity, so adding
        // and placing use the same list.
        v.knob->arrows = true;
        velocitySection.addAndMakeVisible (v.knob);
    }

    addCaptions (velocitySection, { { &velocityTitleLabel, "VELOCITY" }, { &velocityCutoffLabel, "CUTOFF" },
                                    { &velocityModeLabel, "MODE" }, { &velocityResLabel, "RES" },
                                    { &velocityMod1Label, "MOD1" }, { &velocityMod1FqLabel, "FQ" },
                                    { &velocityMod1PwLabel, "PW" }, { &velocityMod2Label, "MOD2" },
                                    { &velocityMod2FqLabel, "FQ" }, { &velocityMod2PwLabel, "PW" },
                                    { &velocityAmpLabel, "AMP" }, { &velocityEnv1Label, "ENV1 AT" },
                                    { &velocityEnv2Label, "ENV2 AT" }, { &velocityVco1Label, "VCO1" },
                                    { &velocityVco1SawLabel, "SAW" }, { &velocityVco1PulLabel, "PUL" },
                                    { &velocityVco2Label, "VCO2" }, { &velocityVco2SawLabel, "SAW" },
                                    { &velocityVco2PulLabel, "PUL" }, { &velocityVco3Label, "VCO3" },
                                    { &velocityVco3WavLabel, "WAV" }, { &velocityVco3NoiLabel, "NOI" } });
}

void KwJuce_ULKA_TAVORearPanel::setUpFilterTrackAndAftertouch()
{
    addCaptions (filterTrackSection, { { &filterTrackTitleLabel, "FILTER TRACK" }, { &filterTrackAmountLabel, "AMOUNT" },
                                       { &filterTrackCentreLabel, "CENTRE" }, { &filterTrackLinLabel, "LIN" },
                                       { &filterTrackExpLabel, "EXP" } });
    addControls (filterTrackSection, { &filterTrackAmountKnob, &filterTrackCentreDisplay, &filterTrackCurveSwitch });

    // The DEST screen's menu holds the five destinations already.
    initRange (aftertouchAmountKnob, -1.0f, 1.0f, 0.0f);
    aftertouchAmountKnob.arrows = true;
    setUpScreen (aftertouchDestDisplay);
    // DEST runs 0 to 4, one step for each entry of pressureAmountSuffixes.
    initRange (aftertouchDestDisplay, 0.0f, 4.0f, 0.0f);
    aftertouchDestDisplay.value = 0.0f;
    aftertouchDestDisplay.fontHeightFactor = 0.42f;

    addCaptions (aftertouchSection, { { &aftertouchTitleLabel, "AFTERTOUCH" }, { &aftertouchAmountLabel, "AMOUNT" },
                                      { &aftertouchDestLabel, "DEST" } });
    addControls (aftertouchSection, { &aftertouchAmountKnob, &aftertouchDestDisplay });
}

KwJuce_ULKA_TAVORearPanel::~KwJuce_ULKA_TAVORearPanel()
{
    // The listeners are detached first, so no parameter change calls back into a panel being torn
    // down.
    vco3ModeListener.attachToParameter (nullptr);
    pressureDestListener.attachToParameter (nullptr);
    rearZoomButton.removeActionListener (this);
    // The wave attachment is held here rather than in the base's lists, so it is released
    // explicitly next to the base's attachments.
    lfo1WaveAttachment.reset();
    destroyAttachments();
}

// One row per velocity knob: knob, caption, optional left and right end labels (the two ends of
// its scale), then column and row as fractions of the velocity box. The rows hold 3, 2, 3 and 3
// knobs, 11 in all; MOD1 and MOD2 carry FQ and PW ends, the VCO mix knobs SAW and PUL or WAV and
// NOI.
std::array<KwJuce_ULKA_TAVORearPanel::VelocityKnob, 11> KwJuce_ULKA_TAVORearPanel::velocityKnobGrid() noexcept
{
    return { {
        { &velocityCutoffKnob, &velocityCutoffLabel, nullptr, nullptr, 0.225f, 0.24f },
        { &velocityModeKnob, &velocityModeLabel, nullptr, nullptr, 0.5f, 0.24f },
        { &velocityResKnob, &velocityResLabel, nullptr, nullptr, 0.775f, 0.24f },
        { &velocityMod1Knob, &velocityMod1Label, &velocityMod1FqLabel, &velocityMod1PwLabel, 0.225f, 0.4325f },
        { &velocityMod2Knob, &velocityMod2Label, &velocityMod2FqLabel, &velocityMod2PwLabel, 0.5f, 0.4325f },
        { &velocityEnv1Knob, &velocityEnv1Label, nullptr, nullptr, 0.225f, 0.675f },
        { &velocityEnv2Knob, &velocityEnv2Label, nullptr, nullptr, 0.5f, 0.675f },
        { &velocityAmpKnob, &velocityAmpLabel, nullptr, nullptr, 0.775f, 0.675f },
        { &velocityVco1Knob, &velocityVco1Label, &velocityVco1SawLabel, &velocityVco1PulLabel, 0.225f, 0.88f },
        { &velocityVco2Knob, &velocityVco2Label, &velocityVco2SawLabel, &velocityVco2PulLabel, 0.5f, 0.88f },
        { &velocityVco3Knob, &velocityVco3Label, &velocityVco3WavLabel, &velocityVco3NoiLabel, 0.775f, 0.88f },
    } };
}

//==============================================================================
void KwJuce_ULKA_TAVORearPanel::setComponentIDs()
{
    // The LFO wave screen and the WAVE knob share LFOWV, so both show and edit the same parameter.
    const std::pair<KwJuce_View*, const juce::String*> ids[] {
        { &vco3FrequencyKnob, &S::VCO3FQ },
        { &vco3WaveShapeSwitch, &S::VCO3WAVEOUT },
        { &vco3ModSourceSwitch, &S::VCO3EXT },
        { &vco3ModEnvSwitch, &S::VCO3ENVSOURCE },
        { &vco3LfoRateSwitch, &S::VCO3LFOMODE },
        { &vco3RetriggerSwitch, &S::VCO3Retrigger },
        { &vco3IntroKnob, &S::VCO3Intro },
        { &lfo1WaveDisplay, &S::LFOWV },
        { &lfo1WaveKnob, &S::LFOWV },
        { &lfo1RetriggerSwitch, &S::LFORetrigger },
        { &lfo1IntroKnob, &S::LFOINT },
        { &velocityCutoffKnob, &S::vcfvelocity },
        { &velocityModeKnob, &S::VCFMODEVEL },
        { &velocityResKnob, &S::VCFRESVEL },
        { &velocityMod1Knob, &S::VCO1MODVEL },
        { &velocityMod2Knob, &S::VCO2MODVEL },
        { &velocityAmpKnob, &S::AmpVelocity },
        { &velocityEnv1Knob, &S::ENV1VEL },
        { &velocityEnv2Knob, &S::ENV2VEL },
        { &velocityVco1Knob, &S::VCO1V },
        { &velocityVco2Knob, &S::VCO2V },
        { &velocityVco3Knob, &S::VCO3V },
        { &filterTrackAmountKnob, &S::vcfkeyscale },
        { &filterTrackCentreDisplay, &S::vcfkeyscalecentre },
        { &filterTrackCurveSwitch, &S::vcfkeyscalecurve },
        { &aftertouchAmountKnob, &S::PRESSUREAMOUNT },
        { &aftertouchDestDisplay, &S::PRESSUREDEST },
    };

    // Every ID is the module's prefix followed by the suffix.
    for (const auto& [control, suffix] : ids)
        control->parameterID = idPrefix + *suffix;
}

void KwJuce_ULKA_TAVORearPanel::createComponentLists()
{
    // Both screens sit among the knobs; the DEST screen sits among the switches below.
    knobs = { &vco3FrequencyKnob, &vco3IntroKnob, &lfo1WaveKnob, &lfo1IntroKnob, &velocityAmpKnob,
              &velocityResKnob, &velocityMod1Knob, &velocityMod2Knob, &velocityModeKnob, &velocityCutoffKnob,
              &velocityEnv1Knob, &velocityEnv2Knob, &velocityVco1Knob, &velocityVco2Knob, &velocityVco3Knob,
              &filterTrackAmountKnob, &filterTrackCentreDisplay, &aftertouchAmountKnob, &lfo1WaveDisplay };

    // The knobs list minus exactly the four knobs that get several bindings in
    // createOneToManyAttachments: VCO 3 frequency and intro, LFO 1 intro and aftertouch amount.
    singleParameterKnobs = { &lfo1WaveKnob, &velocityAmpKnob, &velocityResKnob, &velocityMod1Knob,
                             &velocityMod2Knob, &velocityModeKnob, &velocityCutoffKnob, &velocityEnv1Knob,
                             &velocityEnv2Knob, &velocityVco1Knob, &velocityVco2Knob, &velocityVco3Knob,
                             &filterTrackAmountKnob, &lfo1WaveDisplay, &filterTrackCentreDisplay };

    // The DEST screen is edited, mirrored and locked as a switch.
    switches = { &vco3WaveShapeSwitch, &vco3ModSourceSwitch, &vco3ModEnvSwitch, &vco3LfoRateSwitch,
                 &vco3RetriggerSwitch, &lfo1RetriggerSwitch, &aftertouchDestDisplay, &filterTrackCurveSwitch };
}

//==============================================================================
GroupAndOffsetAttachment* KwJuce_ULKA_TAVORearPanel::oneToMany (const juce::String& suffix) const
{
    // Null when no attachment was made for the suffix, for example before
    // createOneToManyAttachments, so activating or deactivating it then does nothing.
    const auto found = oneToManyAttachments.find (suffix);
    return found == oneToManyAttachments.end() ? nullptr : found->second.get();
}

void KwJuce_ULKA_TAVORearPanel::activateOneToMany (const juce::String& suffix)
{
    if (auto* attachment = oneToMany (suffix))
        attachment->setActive (true);
}

void KwJuce_ULKA_TAVORearPanel::deactivateOneToMany (const juce::String& suffix)
{
    if (auto* attachment = oneToMany (suffix))
        attachment->setActive (false);
}

// Converts the parameter's normalised value into its own range; an unknown ID reads 0, which
// selects free LFO intro, VCO 3 mode 0 or destination 0 in refreshComponents.
float KwJuce_ULKA_TAVORearPanel::currentPlainValue (const juce::String& id) const
{
    // The parameter itself, as the module's own listeners read it: the
    // parameter state's cache misses what the engine's links set silently.
    if (const auto* parameter = parameterState.getParameter (id))
        return parameter->convertFrom0to1 (parameter->getValue());

    return 0.0f;
}

// Each knob gets one binding per parameter it can edit; the toggles that follow leave one of each
// group active. The starting choices (free intro, mode 0, destination 0) are corrected from the
// parameters in refreshComponents.
void KwJuce_ULKA_TAVORearPanel::createOneToManyAttachments()
{
    addOneToManyAttachment (lfo1IntroKnob, S::LFOSYNCINTRO, false);
    addOneToManyAttachment (lfo1IntroKnob, S::LFOINT, false);
    toggleLfoIntroAttachment (false);

    // VCO 3's frequency knob can edit three parameters and its intro knob two; only the first is
    // added with true.
    addOneToManyAttachment (vco3FrequencyKnob, S::VCO3FQ, true);
    addOneToManyAttachment (vco3FrequencyKnob, S::VCO3LFOFREQ, false);
    addOneToManyAttachment (vco3FrequencyKnob, S::VCO3SYNCFREQ, false);
    addOneToManyAttachment (vco3IntroKnob, S::VCO3Intro, false);
    addOneToManyAttachment (vco3IntroKnob, S::VCO3SYNCINTRO, false);
    toggleVco3ModeAttachments (0);

    for (const auto& suffix : pressureAmountSuffixes)
        addOneToManyAttachment (aftertouchAmountKnob, suffix, false);
    updatePolyPressureAmountAttachment (0);

    // Cleared first, so calling this again replaces the wave binding instead of leaving the old
    // one alive.
    lfo1WaveAttachment.reset();

    // Without an LFOWV parameter the screen stays unbound and refreshComponents skips it.
    if (auto* wave = parameterState.getParameter (idPrefix + S::LFOWV))
        lfo1WaveAttachment = std::make_unique<GUIAttachment> (wave, lfo1WaveDisplay, undoManager, textDisplay, false);
}

// All five bindings go off first, then mode picks two: 0 gives VCO3FQ with VCO3Intro, 1 gives
// VCO3LFOFREQ with VCO3Intro, 2 gives VCO3SYNCFREQ with VCO3SYNCINTRO. Any other value leaves both
// knobs unbound.
void KwJuce_ULKA_TAVORearPanel::toggleVco3ModeAttachments (int mode)
{
    for (const auto* suffix : { &S::VCO3FQ, &S::VCO3LFOFREQ, &S::VCO3SYNCFREQ, &S::VCO3Intro, &S::VCO3SYNCINTRO })
        deactivateOneToMany (*suffix);

    // The synced rates and intro times are numbered divisions. Set before
    // the activation, which shows the new parameter's value: a knob coming
    // back from whole steps must not round a free value.
    vco3FrequencyKnob.continuous = mode != 2;
    vco3IntroKnob.continuous = mode != 2;

    switch (mode)
    {
        case 0:
            activateOneToMany (S::VCO3FQ);
            activateOneToMany (S::VCO3Intro);
            break;
        case 1:
            activateOneToMany (S::VCO3LFOFREQ);
            activateOneToMany (S::VCO3Intro);
            break;
        case 2:
            activateOneToMany (S::VCO3SYNCFREQ);
            activateOneToMany (S::VCO3SYNCINTRO);
            break;
        default:
            break;
    }
}

// The same order as for VCO 3: the stepping mode is set before the new binding shows its value,
// and the old binding goes off before the new one comes on.
void KwJuce_ULKA_TAVORearPanel::toggleLfoIntroAttachment (bool synced)
{
    lfo1IntroKnob.continuous = ! synced;
    deactivateOneToMany (synced ? S::LFOINT : S::LFOSYNCINTRO);
    activateOneToMany (synced ? S::LFOSYNCINTRO : S::LFOINT);
}

// Returning before the deactivation keeps the previous binding when the value is out of range.
void KwJuce_ULKA_TAVORearPanel::updatePolyPressureAmountAttachment (int destination)
{
    // "PRESSUREDEST" runs 0 to 4; nothing else names a destination.
    if (destination < 0 || destination >= (int) pressureAmountSuffixes.size())
        return;

    for (const auto& suffix : pressureAmountSuffixes)
        deactivateOneToMany (suffix);

    // The knob that shows this destination's aftertouch ring, taken from the same index as the
    // pressure amount's suffix.
    pressureCoronaTarget = pressureTargetKnobs[(size_t) destination];
    activateOneToMany (pressureAmountSuffixes[(size_t) destination]);
}

// Draws the AMOUNT knob's current value as the aftertouch ring on the chosen destination knob;
// nothing is drawn while the AMOUNT knob is locked or no target is set.
void KwJuce_ULKA_TAVORearPanel::showCoronaOnTarget()
{
    if (! aftertouchAmountKnob.locked && pressureCoronaTarget != nullptr)
        pressureCoronaTarget->setAftertouchRingAmount (aftertouchAmountKnob.getEffectiveValue());
}

// Binds the AMOUNT knob to each of the five pressure amounts in turn so that each target knob gets
// its own ring, relying on activation to show the new parameter's value. It then goes back to the
// destination DEST names; a locked panel skips all of it.
void KwJuce_ULKA_TAVORearPanel::refreshPolyPressureCoronas()
{
    if (locked)
        return;

    for (int destination = 0; destination < (int) pressureAmountSuffixes.size(); ++destination)
    {
        updatePolyPressureAmountAttachment (destination);
        showCoronaOnTarget();
    }

    // Read from the parameter itself and truncated, so 3.0 selects the fourth suffix.
    updatePolyPressureAmountAttachment ((int) currentPlainValue (aftertouchDestDisplay.parameterID));
    showCoronaOnTarget();
}

void KwJuce_ULKA_TAVORearPanel::refreshComponents()
{
    // The base's refresh first; then the bindings are chosen again from the parameters, since the
    // base alone does not know which one of each group should be active.
    KwJuce_ULKA_Panel::refreshComponents();

    // Any nonzero LFOSYNC counts as synced and puts the intro knob on LFOSYNCINTRO.
    toggleLfoIntroAttachment (currentPlainValue (idPrefix + S::LFOSYNC) != 0.0f);
    toggleVco3ModeAttachments ((int) currentPlainValue (vco3LfoRateSwitch.parameterID));

    if (lfo1WaveAttachment != nullptr)
        lfo1WaveAttachment->refreshComponent();

    // Each velocity knob's value is drawn as a velocity ring on its linked knob; knobs without one
    // are skipped.
    for (auto* knob : { &velocityAmpKnob, &velocityResKnob, &velocityMod1Knob, &velocityMod2Knob, &velocityModeKnob,
                        &velocityCutoffKnob, &velocityVco1Knob, &velocityVco2Knob, &velocityVco3Knob,
                        &velocityEnv1Knob, &velocityEnv2Knob })
        if (knob->linkedView != nullptr)
            knob->linkedView->setVelocityRingAmount (knob->getEffectiveValue());

    refreshPolyPressureCoronas();
}

// After the base's lock, these three get their locked flag set here and are repainted so the new
// state shows at once.
void KwJuce_ULKA_TAVORearPanel::toggleTAVOLock (bool shouldBeLocked)
{
    KwJuce_ULKA_Panel::toggleTAVOLock (shouldBeLocked);

    for (auto* control : std::initializer_list<KwJuce_View*> { &lfo1WaveDisplay, &aftertouchDestDisplay, &aftertouchAmountKnob })
    {
        control->locked = shouldBeLocked;
        control->repaint();
    }
}

//==============================================================================
void KwJuce_ULKA_TAVORearPanel::resized()
{
    // Taken from the ZOOM button on every resize; it sets the caption font, the velocity filter
    // captions and the bottom row.
    zoomed = rearZoomButton.getEffectiveValue() != 0.0f;

    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    // Title, caption and end-label fonts, in that order. At a height of 600 they are 27, 16.2 (15
    // when zoomed) and 15 high.
    const Fonts fonts { getOptimaFont().withHeight (0.045f * H),
                        getOptimaFont().withHeight ((zoomed ? 0.025f : 0.027f) * H),
                        getOptimaFont().withHeight (0.025f * H) };

    rearTitleLabel.setFont (fonts.title);
    // The title spans the panel's width, 0.2 of its height tall, at 0.036 of the height.
    placeAll ({ { &rearTitleLabel, 0.5f, 0.036f, getWidth(), (int) (0.2f * H) } }, inside (*this));

    for (auto* section : { &vco3Section, &lfo1Section, &velocitySection, &filterTrackSection, &aftertouchSection })
    {
        section->dashLength = (int) (0.015f * W);
        section->dashThickness = 0.0008f * W;
        section->dashGap = (int) (0.009f * W);
        section->cornerSize = (int) (0.03f * W);
    }

    lfo1WaveDisplay.glowRadius = 0.005f * W;
    aftertouchDestDisplay.glowRadius = 0.005f * W;

    // Boxes as fractions of the panel: VCO 3 is the full-height column on the left; LFO 1 and
    // VELOCITY share its top and are 0.61 high; FILTER TRACK and AFTERTOUCH fill the strip from
    // 0.705 to 0.9 under them.
    vco3Section.setBoundsRelative (0.04f, 0.08f, 0.2f, 0.825f);
    lfo1Section.setBoundsRelative (0.28f, 0.08f, 0.2f, 0.61f);
    velocitySection.setBoundsRelative (0.52f, 0.08f, 0.44f, 0.61f);
    filterTrackSection.setBoundsRelative (0.28f, 0.705f, 0.32f, 0.195f);
    aftertouchSection.setBoundsRelative (0.64f, 0.705f, 0.32f, 0.195f);

    // These must follow the box bounds above, and each places its controls before their captions,
    // because inside() and on() read the current bounds.
    layOutColumns (fonts);
    layOutVelocity (fonts);
    layOutFilterTrack (fonts);
    layOutAftertouch (fonts);
    layOutBottomRow (fonts);
}

// The standard sizes of the rear panel, from its width and height.
struct KwJuce_ULKA_TAVORearPanel::Sizes
{
    // At 1000 by 600: knob 138, threeWide 120, twoWide 80, switchHigh 40, screen 111 by 83,
    // captions 250 by 21, titles 625 by 25. The int casts truncate.
    Sizes (float W, float H)
        : k (0.1388f * W), U (0.125f * W), V (0.035f * H),
          knob ((int) k),
          threeWide ((int) (0.12f * W)),
          twoWide ((int) (2.0f * (0.12f * W) / 3.0f)),
          switchHigh ((int) (0.04f * W)),
          screenWide ((int) (0.8f * k)),
          screenHigh ((int) (0.6f * k)),
          captionWide ((int) (2.0f * U)),
          captionHigh ((int) V),
          titleWide ((int) (5.0f * U)),
          titleHigh ((int) (1.2f * V))
    {
    }

    float k, U, V;
    int knob, threeWide, twoWide, switchHigh, screenWide, screenHigh;
    // Most captions, and the section titles.
    int captionWide, captionHigh, titleWide, titleHigh;
};

void KwJuce_ULKA_TAVORearPanel::layOutColumns (const Fonts& fonts)
{
    // With the LFO 1 box 0.61 of the panel high, row 1.24 falls at about 0.756 of the panel's
    // height below the boxes' shared top, inside VCO 3's 0.825.
    const Sizes s ((float) getWidth(), (float) getHeight());
    const auto knob = s.knob;
    const auto three = s.threeWide;
    const auto two = s.twoWide;
    const auto high = s.switchHigh;
    const auto wide = s.captionWide;
    const auto line = s.captionHigh;
    const auto U = (int) s.U;

    // Both columns are placed by the LFO 1 box. The VCO 3 box has the same
    // width; its column runs down to 1.24 of the LFO 1 box's height, inside
    // the taller VCO 3 box. LFO 1's title box is one caption high, VCO 3's a
    // little higher.
    placeAll ({ { &vco3FrequencyKnob, 0.5f, 0.24f, knob, knob },
                { &vco3WaveShapeSwitch, 0.5f, 0.47f, three, high },
                { &vco3ModSourceSwitch, 0.5f, 0.6f, two, high },
                { &vco3ModEnvSwitch, 0.5f, 0.77f, three, high },
                { &vco3LfoRateSwitch, 0.5f, 0.945f, three, high },
                { &vco3RetriggerSwitch, 0.5f, 1.08f, two, high },
                { &vco3IntroKnob, 0.5f, 1.24f, knob, knob },
                { &vco3TitleLabel, 0.5f, 0.055f, s.titleWide, s.titleHigh },
                { &lfo1WaveDisplay, 0.5f, 0.24f, s.screenWide, s.screenHigh },
                { &lfo1WaveKnob, 0.5f, 0.5f, knob, knob },
                { &lfo1RetriggerSwitch, 0.5f, 0.67f, two, high },
                { &lfo1IntroKnob, 0.5f, 0.88f, knob, knob },
                { &lfo1TitleLabel, 0.5f, 0.055f, s.titleWide, line } },
              inside (lfo1Section));

    // Three-position switches: a heading above, a name over each position;
    // two-position RETRIGGER switches: a heading above, "ON" beside the right end.
    placeAll ({ { &vco3FrequencyLabel, 0.5f, -0.025f, (int) (3.0f * s.U), line } }, on (vco3FrequencyKnob));
    // Negative fractions place labels above the switch: the heading 0.8 of the switch's height up,
    // and SAW, SIN and SQR over its left end, middle and right end.
    placeAll ({ { &vco3WaveShapeLabel, 0.5f, -0.8f, wide, (int) (1.1f * s.V) },
                { &vco3SawLabel, 0.0f, -0.2f, U, line },
                { &vco3SinLabel, 0.5f, -0.2f, U, line },
                { &vco3SqrLabel, 1.0f, -0.2f, U, line } },
              on (vco3WaveShapeSwitch));
    // A two-position switch: WAV and NOI sit outside its left and right ends at mid-height.
    placeAll ({ { &vco3ModSourceLabel, 0.5f, -0.3f, wide, line },
                { &vco3WavLabel, -0.325f, 0.5f, wide, line },
                { &vco3NoiLabel, 1.3f, 0.5f, wide, line } },
              on (vco3ModSourceSwitch));
    // ENV 1 and ENV 2 are two lines, so two captions high, and sit level with the switch's ends;
    // NIL sits over its middle.
    placeAll ({ { &vco3ModEnvLabel, 0.5f, -0.8f, wide, line },
                { &vco3Env1Label, 0.0f, 0.1f, U, (int) (2.0f * s.V) },
                { &vco3NilLabel, 0.5f, -0.2f, U, (int) (2.0f * s.V) },
                { &vco3Env2Label, 1.0f, 0.1f, U, (int) (2.0f * s.V) } },
              on (vco3ModEnvSwitch));
    placeAll ({ { &vco3LfoRateLabel, 0.5f, -0.8f, wide, line },
                { &vco3OffLabel, 0.0f, -0.2f, U, line },
                { &vco3OnLabel, 0.5f, -0.2f, U, line },
                { &vco3SyncLabel, 1.0f, -0.2f, U, line } },
              on (vco3LfoRateSwitch));
    // ON sits just past the switch's right end, at its mid-height.
    placeAll ({ { &vco3RetriggerLabel, 0.5f, -0.3f, wide, line }, { &vco3RetriggerOnLabel, 1.25f, 0.475f, wide, line } },
              on (vco3RetriggerSwitch));
    placeAll ({ { &vco3IntroLabel, 0.5f, 0.075f, wide, line } }, on (vco3IntroKnob));

    placeAll ({ { &lfo1WaveLabel, 0.5f, 0.05f, wide, line } }, on (lfo1WaveKnob));
    placeAll ({ { &lfo1RetriggerLabel, 0.5f, -0.3f, wide, line }, { &lfo1RetriggerOnLabel, 1.25f, 0.475f, wide, line } },
              on (lfo1RetriggerSwitch));
    placeAll ({ { &lfo1IntroLabel, 0.5f, 0.05f, wide, line } }, on (lfo1IntroKnob));

    setFont ({ &vco3TitleLabel, &lfo1TitleLabel }, fonts.title);
    setFont ({ &vco3FrequencyLabel, &vco3WaveShapeLabel, &vco3SawLabel, &vco3SinLabel, &vco3SqrLabel,
               &vco3ModSourceLabel, &vco3WavLabel, &vco3NoiLabel, &vco3ModEnvLabel, &vco3Env1Label, &vco3NilLabel,
               &vco3Env2Label, &vco3LfoRateLabel, &vco3OffLabel, &vco3OnLabel, &vco3SyncLabel, &vco3RetriggerLabel,
               &vco3RetriggerOnLabel, &vco3IntroLabel, &lfo1WaveLabel, &lfo1RetriggerLabel, &lfo1RetriggerOnLabel,
               &lfo1IntroLabel },
             fonts.caption);
}

// Each knob is placed before its captions, which are laid out from the knob's new bounds.
void KwJuce_ULKA_TAVORearPanel::layOutVelocity (const Fonts& fonts)
{
    const Sizes s ((float) getWidth(), (float) getHeight());
    const auto box = inside (velocitySection);
    const auto grid = velocityKnobGrid();

    for (const auto& v : grid)
        placeAll ({ { v.knob, v.column, v.row, s.knob, s.knob } }, box);

    placeAll ({ { &velocityTitleLabel, 0.5f, 0.055f, s.titleWide, s.titleHigh } }, box);
    velocityTitleLabel.setFont (fonts.title);

    // The filter captions name the front panel's knobs in full when there
    // is room for it.
    velocityCutoffLabel.setText (zoomed ? "FREQUENCY" : "CUTOFF", juce::dontSendNotification);
    velocityResLabel.setText (zoomed ? "RESONANCE" : "RES", juce::dontSendNotification);

    // Each knob's name over its top, the ends of its scale arc low at its sides.
    for (const auto& v : grid)
    {
        placeAll ({ { v.caption, 0.5f, 0.05f, s.captionWide, s.captionHigh } }, on (*v.knob));
        v.caption->setFont (fonts.caption);

        if (v.leftEnd != nullptr)
        {
            // The scale ends sit under the knob's left and right quarters, each one U wide and V
            // high.
            placeAll ({ { v.leftEnd, 0.25f, 0.85f, (int) s.U, (int) s.V }, { v.rightEnd, 0.75f, 0.85f, (int) s.U, (int) s.V } },
                      on (*v.knob));
            setFont ({ v.leftEnd, v.rightEnd }, fonts.endLabel);
        }
    }
}

// The rectangle starts at the box's origin and is the box's width by the LFO 1 box's height, so
// 0.055 gives the same pixel height as the titles of the taller boxes. The title must already be a
// child of its box.
void KwJuce_ULKA_TAVORearPanel::placeLowerTitle (juce::Label& title, const Fonts& fonts, const Sizes& s)
{
    // The lower boxes are short: their titles sit as high as those above.
    const auto* box = title.getParentComponent();
    placeAll ({ { &title, 0.5f, 0.055f, s.titleWide, s.titleHigh } },
              juce::Rectangle<float> ((float) box->getWidth(), (float) lfo1Section.getHeight()));
    title.setFont (fonts.title);
}

void KwJuce_ULKA_TAVORearPanel::layOutFilterTrack (const Fonts& fonts)
{
    const Sizes s ((float) getWidth(), (float) getHeight());
    const auto box = inside (filterTrackSection);
    const auto wide = s.captionWide;
    const auto line = s.captionHigh;

    // The CENTRE screen is sized from its own box; the knob and switch use the shared sizes.
    placeAll ({ { &filterTrackAmountKnob, 0.315f, 0.68f, s.knob, s.knob },
                { &filterTrackCentreDisplay, 0.705f, 0.5f, (int) (0.24f * box.getWidth()), (int) (0.2f * box.getHeight()) },
                { &filterTrackCurveSwitch, 0.705f, 0.75f, s.twoWide, s.switchHigh } },
              box);

    // LIN and EXP sit outside the switch's two ends at mid-height.
    placeAll ({ { &filterTrackLinLabel, -0.2f, 0.5f, wide, line }, { &filterTrackExpLabel, 1.2f, 0.5f, wide, line } },
              on (filterTrackCurveSwitch));
    placeAll ({ { &filterTrackAmountLabel, 0.5f, 0.05f, wide, line } }, on (filterTrackAmountKnob));
    placeAll ({ { &filterTrackCentreLabel, 0.5f, 0.05f, wide, line } },
              levelWith (filterTrackCentreDisplay, filterTrackAmountKnob));

    placeLowerTitle (filterTrackTitleLabel, fonts, s);
    setFont ({ &filterTrackLinLabel, &filterTrackExpLabel, &filterTrackAmountLabel, &filterTrackCentreLabel },
             fonts.caption);
}

void KwJuce_ULKA_TAVORearPanel::layOutAftertouch (const Fonts& fonts)
{
    const Sizes s ((float) getWidth(), (float) getHeight());

    // Knob and screen share one height, so DEST can be captioned level with AMOUNT.
    placeAll ({ { &aftertouchAmountKnob, 0.315f, 0.68f, s.knob, s.knob },
                { &aftertouchDestDisplay, 0.705f, 0.68f, s.screenWide, s.screenHigh } },
              inside (aftertouchSection));

    placeAll ({ { &aftertouchAmountLabel, 0.5f, 0.05f, s.captionWide, s.captionHigh } }, on (aftertouchAmountKnob));
    placeAll ({ { &aftertouchDestLabel, 0.5f, 0.05f, s.captionWide, s.captionHigh } },
              levelWith (aftertouchDestDisplay, aftertouchAmountKnob));

    placeLowerTitle (aftertouchTitleLabel, fonts, s);
    setFont ({ &aftertouchAmountLabel, &aftertouchDestLabel }, fonts.caption);
}

void KwJuce_ULKA_TAVORearPanel::layOutBottomRow (const Fonts& fonts)
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    const auto panel = inside (*this);
    // The same sizes as the Sizes struct's U and V.
    const auto captionWide = (int) (0.125f * W);
    const auto captionHigh = (int) (0.035f * H);

    // The caption under its button.
    const auto under = [&] (juce::Label& label, const juce::Component& b, float below)
    {
        placeAll ({ { &label, 0.5f, below, captionWide, captionHigh } }, on (b));
        label.setFont (fonts.caption);
    };

    // On the zoom page the module is zoomed out from there, and played from
    // the keyboard: no ZOOM button, no LED.
    rearZoomButton.setVisible (! zoomed);
    rearPlayLed.setVisible (! zoomed);
    rearZoomLabel.setVisible (! zoomed);
    rearLoadLabel.setText (zoomed ? "TAVO LOAD" : "LOAD", juce::dontSendNotification);
    rearSaveLabel.setText (zoomed ? "TAVO SAVE" : "SAVE", juce::dontSendNotification);

    // Zoomed: only LOAD and SAVE show, smaller and placed evenly on both sides of the panel's
    // middle, with their captions set further below.
    if (zoomed)
    {
        rearPlayLed.shadowSize = (int) (0.00575f * W);
        const auto button = (int) (0.045f * W);
        placeAll ({ { &rearLoadButton, 0.425f, 0.94f, button, button }, { &rearSaveButton, 0.575f, 0.94f, button, button } },
                  panel);
        under (rearLoadLabel, rearLoadButton, 1.3f);
        under (rearSaveLabel, rearSaveButton, 1.3f);
        return;
    }

    // Unzoomed at a width of 1000: LED 65, buttons 57, LED shadow 7.
    rearPlayLed.shadowSize = (int) (0.0075f * W);
    const auto led = (int) (0.065f * W);
    const auto button = (int) (0.0575f * W);

    // ZOOM under the LFO 1 box.
    placeAll ({ { &rearZoomButton, 0.5f, 0.94f, button, button } },
              juce::Rectangle<float> ((float) lfo1Section.getX(), 0.0f, (float) lfo1Section.getWidth(), H));
    placeAll ({ { &rearPlayLed, 0.5f, 0.94f, led, led },
                { &rearLoadButton, 0.625f, 0.94f, button, button },
                { &rearSaveButton, 0.735f, 0.94f, button, button } },
              panel);

    // The same caption offset for all three buttons, closer than the zoomed 1.3.
    under (rearZoomLabel, rearZoomButton, 1.175f);
    under (rearLoadLabel, rearLoadButton, 1.175f);
    under (rearSaveLabel, rearSaveButton, 1.175f);
}
