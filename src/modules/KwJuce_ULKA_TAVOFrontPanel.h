#pragma once

#include "controls/AsyncAudioParameterListener.h"
#include "controls/KwJuce_Knob.h"
#include "controls/KwJuce_ULKA_Button.h"
#include "controls/KwJuce_ULKA_LED.h"
#include "controls/KwJuce_ULKA_LargeKnob.h"
#include "controls/KwJuce_ULKA_SmallKnob.h"
#include "controls/KwJuce_ULKA_Switch.h"
#include "controls/KwJuce_ULKA_ZoomButton.h"
#include "modules/KwJuce_ULKA_Panel.h"
#include "resources/Images.h"

// The front page of one voice module: VCO 1 and VCO 2, the filter with its
// mixer, the two envelopes in dashed boxes, the LFO rate knob with its sync
// switch, oscillator sync, and a bottom row of COPY, PASTE, ZOOM, the play
// pad, LOCK, SOLO and MUTE.
//
// Besides what the base does for its knobs and switches:
//   - the LFO rate knob edits the free rate or, while the module's LFO sync
//     is on, the synced rate (one binding each, one active);
//   - MUTE, SOLO, COPY and PASTE are bound plainly: no mirroring on the
//     other modules and no undo;
//   - the module's LEVEL knob (on its group volume panel) looks muted while
//     the module is muted or its group's amplitude is 0;
//   - the play pad plays the module's note and, when the keyboard cycles
//     polyphonically without continuous cycling, lets the allocator go on
//     cycling from this module.
//
// The editor wires it: textDisplay and undo manager, attachGlobalParameters,
// createAttachments, setAmpKnob, then refreshComponents. Everything is laid
// out in proportion to the panel's size; the ZOOM button's state switches
// the bottom row, the caption size and the picture. Message thread only.
class KwJuce_ULKA_TAVOFrontPanel : public KwJuce_ULKA_Panel
{
public:
    KwJuce_ULKA_TAVOFrontPanel (int moduleNumber, UlkaAudioProcessor& processor,
                                juce::AudioProcessorValueTreeState& parameterState);
    ~KwJuce_ULKA_TAVOFrontPanel() override;

    void resized() override;

    void setComponentIDs() override;
    void createComponentLists() override;
    // The base's refresh, then the LFO rate knob on the rate that the
    // module's LFO sync selects.
    void refreshComponents() override;
    // The free and the synced LFO rate bindings; the free one active.
    void createOneToManyAttachments() override;

    // The LFO rate knob edits the synced rate in whole tempo divisions, or
    // the free rate continuously.
    void toggleLfoRateAttachment (bool synced);

    // Binds MUTE, SOLO, COPY and PASTE (plain, without undo). Once, after
    // textDisplay is set.
    void attachGlobalParameters();

    // The module's LEVEL knob, which shows this module's muted state from
    // now on (changes on any thread reach it on the message thread).
    void setAmpKnob (KwJuce_Knob* knob);

    // The face every default-font text of the application is asked for.
    static constexpr const char* defaultSansSerifTypefaceName = "Oriya Mn";

    // The two modulation sections share their layout.
    struct OscillatorCaptions
    {
        juce::Label title, frequency, mod, fq, pw, envelope, vco3, lfo, pulseWidth, low, high;
    };

    struct EnvelopeCaptions
    {
        juce::Label title, attack, decay, sustain;
    };

    struct FilterCaptions
    {
        juce::Label title, frequency, mod, minus, plus, envelope, vco3, lfo, resonance, notch, lp, hp, bp;
        juce::Label vco1, vco1Saw, vco1Pulse, vco2, vco2Saw, vco2Pulse, vco3Mix, vco3Wave, vco3Noise;
    };

    KwJuce_View vco1Section, vco2Section, vcfSection, env1Section, env2Section;
    juce::Label frontTitleLabel;

    KwJuce_ULKA_LargeKnob vco1FrequencyKnob;
    KwJuce_ULKA_SmallKnob vco1ModKnob;
    KwJuce_ULKA_Switch vco1ModSourceSwitch;
    KwJuce_ULKA_SmallKnob vco1PulseWidthKnob;
    KwJuce_ULKA_LargeKnob vco2FrequencyKnob;
    KwJuce_ULKA_SmallKnob vco2ModKnob;
    KwJuce_ULKA_Switch vco2ModSourceSwitch;
    KwJuce_ULKA_SmallKnob vco2PulseWidthKnob;
    KwJuce_ULKA_LargeKnob vcfFrequencyKnob, vcfResonanceKnob;
    KwJuce_ULKA_SmallKnob vcfModKnob, vcfModeKnob;
    KwJuce_ULKA_Switch vcfModSourceSwitch, bandpassSwitch;
    KwJuce_ULKA_SmallKnob vco1MixKnob, vco2MixKnob, vco3MixKnob;
    KwJuce_ULKA_SmallKnob env1AttackKnob, env1DecayKnob, env1SustainKnob;
    KwJuce_ULKA_SmallKnob env2AttackKnob, env2DecayKnob, env2SustainKnob;
    KwJuce_ULKA_SmallKnob lfoRateKnob;
    KwJuce_ULKA_Switch lfoSyncSwitch, oscSyncSwitch;
    KwJuce_ULKA_Button copyButton, pasteButton;
    KwJuce_ULKA_ZoomButton frontZoomButton;
    KwJuce_ULKA_LED frontPlayLed;
    KwJuce_ULKA_Button frontLockButton, soloButton, muteButton;

    OscillatorCaptions vco1Captions, vco2Captions;
    FilterCaptions vcfCaptions;
    EnvelopeCaptions env1Captions, env2Captions;
    juce::Label vcaLabel;
    juce::Label oscSyncLabel, oscSyncOnLabel, lfoRateLabel, lfoSyncLabel;
    juce::Label copyLabel, pasteLabel, zoomLabel, lockLabel, soloLabel, muteLabel;

    // The module's LEVEL knob; not owned, null until setAmpKnob.
    KwJuce_Knob* ampKnob = nullptr;
    Kestrow::AsyncAudioParameterListener muteListener;
    juce::ImageComponent logoImage;
    Images images;

private:
    // The layout's standard sizes and fonts, from the panel's size.
    struct Sizes;

    void setUpFilter();
    // The LFO rate, the two sync switches and the bottom row.
    void setUpPanelControls();

    void layOutOscillator (KwJuce_View& box, KwJuce_ULKA_LargeKnob& frequency, KwJuce_ULKA_SmallKnob& mod,
                           KwJuce_ULKA_Switch& source, KwJuce_ULKA_SmallKnob& pulseWidth, OscillatorCaptions& captions,
                           const Sizes& sizes);
    void layOutFilter (const Sizes& sizes);
    // The knobs' centres at the given fractions of the box's height.
    void layOutEnvelope (KwJuce_View& box, KwJuce_ULKA_SmallKnob& attack, KwJuce_ULKA_SmallKnob& decay,
                         KwJuce_ULKA_SmallKnob& sustain, EnvelopeCaptions& captions, double row, double sustainRow,
                         const Sizes& sizes);
    void layOutLfoAndSync (const Sizes& sizes);
    void layOutBottomRow (const Sizes& sizes);

    // The play pad: the note, and the allocator's cycle position.
    void playPad (float value);
    // The LEVEL knob's muted look: the module muted, or its group silent.
    bool isShownMuted() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ULKA_TAVOFrontPanel)
};
