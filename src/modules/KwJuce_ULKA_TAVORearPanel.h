#pragma once

#include "controls/AsyncAudioParameterListener.h"
#include "controls/KwJuce_Display.h"
#include "controls/KwJuce_ULKA_AftertouchDisplay.h"
#include "controls/KwJuce_ULKA_Button.h"
#include "controls/KwJuce_ULKA_LED.h"
#include "controls/KwJuce_ULKA_LargeKnob.h"
#include "controls/KwJuce_ULKA_SmallKnob.h"
#include "controls/KwJuce_ULKA_Switch.h"
#include "controls/KwJuce_ULKA_WaveDisplay.h"
#include "controls/KwJuce_ULKA_ZoomButton.h"
#include "modules/KwJuce_ULKA_Panel.h"

#include <array>
#include <memory>

// The "Rear Panel" page of one voice module: the third oscillator (VCO 3),
// LFO 1's wave, retrigger and intro, eleven velocity amounts, filter
// tracking, and the aftertouch amount with its destination; a play LED, a
// ZOOM button and the LOAD and SAVE requests for module preset files.
//
// Four knobs edit one of several parameters, chosen by other parameters:
//   - VCO 3 FREQUENCY and INTRO follow "VCO3LFOMODE" (0 key-tracking
//     oscillator, 1 free LFO, 2 tempo-synced LFO, whole steps);
//   - LFO 1 INTRO follows the module's LFO sync (free or synced, whole steps);
//   - AFTERTOUCH AMOUNT edits the pressure amount of the destination that
//     the DEST screen chooses. Each pressure amount is drawn as a corona on
//     the knob whose sound it modulates (pressureTargetKnobs, set by the
//     module and the editor); refreshPolyPressureCoronas draws all five.
// Each velocity knob shows its amount as the velocity ring of the knob it
// scales (its linkedView, set by the module and the editor).
//
// Wiring, by the module and the editor (message thread): construction, then
// related controls, undo manager and read-out, createAttachments (which
// makes the one-to-many bindings), velocity links and pressure targets, then
// refreshComponents once. Unset links and targets are passed over.
//
// LOAD and SAVE send "loadTavoPreset,<N>" and "saveTavoPreset,<N>" on every
// click; the panel passes the ZOOM button's "zoom," messages up.
class KwJuce_ULKA_TAVORearPanel : public KwJuce_ULKA_Panel
{
public:
    // The pressure amount of each destination ("PRESSUREDEST" 0 to 4).
    static const std::array<juce::String, 5> pressureAmountSuffixes;

    KwJuce_ULKA_TAVORearPanel (int moduleNumber, UlkaAudioProcessor& processor,
                               juce::AudioProcessorValueTreeState& parameterState);
    ~KwJuce_ULKA_TAVORearPanel() override;

    void resized() override;

    void setComponentIDs() override;
    void createComponentLists() override;
    // The base's refresh, then the parameters' own choices of the
    // one-to-many knobs, the velocity rings and the pressure coronas.
    void refreshComponents() override;
    // Also locks the wave screen, the DEST screen and the AMOUNT knob.
    void toggleTAVOLock (bool locked) override;
    // The twelve one-to-many bindings and the wave screen's second binding.
    void createOneToManyAttachments() override;

    // 0 oscillator, 1 free LFO, 2 synced LFO; any other value leaves both
    // knobs without an active binding.
    void toggleVco3ModeAttachments (int mode);
    void toggleLfoIntroAttachment (bool synced);
    // The AMOUNT knob onto destination 0 to 4; other values are ignored.
    void updatePolyPressureAmountAttachment (int destination);
    // Draws every pressure amount on its target knob, then puts the AMOUNT
    // knob back on the chosen destination. Nothing while the panel is locked.
    void refreshPolyPressureCoronas();

    // Section boxes.
    KwJuce_View vco3Section, lfo1Section, velocitySection, filterTrackSection, aftertouchSection;
    juce::Label rearTitleLabel;

    // VCO 3.
    KwJuce_ULKA_LargeKnob vco3FrequencyKnob;
    KwJuce_ULKA_Switch vco3WaveShapeSwitch, vco3ModSourceSwitch, vco3ModEnvSwitch, vco3LfoRateSwitch,
        vco3RetriggerSwitch;
    KwJuce_ULKA_SmallKnob vco3IntroKnob;
    juce::Label vco3TitleLabel, vco3FrequencyLabel, vco3WaveShapeLabel, vco3SawLabel, vco3SinLabel, vco3SqrLabel,
        vco3ModSourceLabel, vco3WavLabel, vco3NoiLabel, vco3ModEnvLabel, vco3Env1Label, vco3NilLabel, vco3Env2Label,
        vco3LfoRateLabel, vco3OffLabel, vco3OnLabel, vco3SyncLabel, vco3RetriggerLabel, vco3RetriggerOnLabel,
        vco3IntroLabel;

    // LFO 1.
    KwJuce_ULKA_WaveDisplay lfo1WaveDisplay;
    KwJuce_ULKA_SmallKnob lfo1WaveKnob;
    KwJuce_ULKA_Switch lfo1RetriggerSwitch;
    KwJuce_ULKA_SmallKnob lfo1IntroKnob;
    juce::Label lfo1TitleLabel, lfo1WaveLabel, lfo1RetriggerLabel, lfo1RetriggerOnLabel, lfo1IntroLabel;

    // VELOCITY.
    KwJuce_ULKA_SmallKnob velocityCutoffKnob, velocityModeKnob, velocityResKnob, velocityMod1Knob, velocityMod2Knob,
        velocityAmpKnob, velocityEnv1Knob, velocityEnv2Knob, velocityVco1Knob, velocityVco2Knob, velocityVco3Knob;
    juce::Label velocityTitleLabel, velocityCutoffLabel, velocityModeLabel, velocityResLabel, velocityMod1Label,
        velocityMod1FqLabel, velocityMod1PwLabel, velocityMod2Label, velocityMod2FqLabel, velocityMod2PwLabel,
        velocityAmpLabel, velocityEnv1Label, velocityEnv2Label, velocityVco1Label, velocityVco1SawLabel,
        velocityVco1PulLabel, velocityVco2Label, velocityVco2SawLabel, velocityVco2PulLabel, velocityVco3Label,
        velocityVco3WavLabel, velocityVco3NoiLabel;

    // FILTER TRACK.
    KwJuce_ULKA_SmallKnob filterTrackAmountKnob;
    KwJuce_Display filterTrackCentreDisplay;
    KwJuce_ULKA_Switch filterTrackCurveSwitch;
    juce::Label filterTrackTitleLabel, filterTrackAmountLabel, filterTrackCentreLabel, filterTrackExpLabel,
        filterTrackLinLabel;

    // AFTERTOUCH.
    KwJuce_ULKA_SmallKnob aftertouchAmountKnob;
    KwJuce_ULKA_AftertouchDisplay aftertouchDestDisplay;
    juce::Label aftertouchTitleLabel, aftertouchAmountLabel, aftertouchDestLabel;

    // Bottom row.
    KwJuce_ULKA_ZoomButton rearZoomButton;
    KwJuce_ULKA_LED rearPlayLed;
    KwJuce_ULKA_Button rearLoadButton, rearSaveButton;
    juce::Label rearZoomLabel, rearLoadLabel, rearSaveLabel;

    // The wave screen's second binding to "LFOWV", without cross-module
    // behaviour; its first is among the base's knob bindings.
    std::unique_ptr<GUIAttachment> lfo1WaveAttachment;

    // Indexed by pressure destination: the knob that shows that amount as
    // its corona. Filled by the module and the editor; null until then.
    std::array<KwJuce_Knob*, 5> pressureTargetKnobs {};
    // The target of the destination chosen last.
    KwJuce_Knob* pressureCoronaTarget = nullptr;

    // Declared last: they call into the panel and go first.
    Kestrow::AsyncAudioParameterListener vco3ModeListener, pressureDestListener;

private:
    struct VelocityKnob
    {
        KwJuce_ULKA_SmallKnob* knob;
        juce::Label* caption;
        juce::Label* leftEnd;  // null when the knob has no end captions
        juce::Label* rightEnd;
        float column, row;     // centre, as fractions of the VELOCITY box
    };

    // In placing order: CUTOFF, MODE, RES, MOD1, MOD2, ENV1 AT, ENV2 AT,
    // AMP, VCO1, VCO2, VCO3.
    std::array<VelocityKnob, 11> velocityKnobGrid() noexcept;

    void setUpVco3();
    void setUpLfo1();
    void setUpVelocity();
    void setUpFilterTrackAndAftertouch();

    GroupAndOffsetAttachment* oneToMany (const juce::String& suffix) const;
    void activateOneToMany (const juce::String& suffix);
    void deactivateOneToMany (const juce::String& suffix);
    float currentPlainValue (const juce::String& id) const;
    // The AMOUNT knob's shown value as the corona of the current target.
    void showCoronaOnTarget();
    struct Fonts
    {
        juce::Font title, caption, endLabel;
    };

    struct Sizes;

    void placeLowerTitle (juce::Label& title, const Fonts& fonts, const Sizes& sizes);
    // VCO 3 and LFO 1.
    void layOutColumns (const Fonts& fonts);
    void layOutVelocity (const Fonts& fonts);
    void layOutFilterTrack (const Fonts& fonts);
    void layOutAftertouch (const Fonts& fonts);
    void layOutBottomRow (const Fonts& fonts);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ULKA_TAVORearPanel)
};
