#pragma once

#include "controls/AsyncAudioParameterListener.h"
#include "controls/GUIAttachment.h"
#include "controls/KwJuce_Display.h"
#include "controls/KwJuce_ULKA_GlobalFlipImageButton.h"
#include "controls/KwJuce_ULKA_ImageButton.h"
#include "controls/KwJuce_ULKA_LargeKnob.h"
#include "controls/KwJuce_ULKA_SmallKnob.h"
#include "controls/KwJuce_ULKA_Switch.h"
#include "controls/KwJuce_View.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

class KwJuce_TextDisplay;
class UlkaAudioProcessor;

// The panel in the editor's lower left corner with every instrument-wide
// control that belongs to no module: global oscillator frequencies,
// portamento and vibrato with their keyboard-split routing, detune, Vintage,
// octave shift, reference tone, bend range and master tune, and the edit
// strip (UNDO, REDO, FLIP, GROUP, OFFSET).
//
// The owner sets undoManager and textDisplay, then calls attachParameters
// once. GROUP and OFFSET are not bound: they set "EditMode" themselves and
// show it through a listener, whoever changes it. UNDO and REDO get their
// callbacks from the owner. FLIP's messages leave through this panel's own
// broadcaster.
class KwJuce_ULKA_GlobalView : public KwJuce_View,
                               public juce::ActionListener
{
public:
    explicit KwJuce_ULKA_GlobalView (UlkaAudioProcessor& processor);
    ~KwJuce_ULKA_GlobalView() override;

    void attachParameters (juce::AudioProcessorValueTreeState& state);
    // Learn mode for the ten learnable controls; the panel's own stays.
    void setMIDILearn (bool learn, juce::AudioProcessorValueTreeState& state) override;
    void actionListenerCallback (const juce::String& message) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int numBindings = 13;

    // Sections: painted frames and parents of the controls.
    KwJuce_View vco1Section, vco2Section, portamentoSection, vibratoSection, tuneSection, editStrip;

    juce::Label vco1Title, vco1FrequencyCaption;
    KwJuce_ULKA_LargeKnob vco1FrequencyKnob;

    juce::Label vco2Title, vco2FrequencyCaption;
    KwJuce_ULKA_LargeKnob vco2FrequencyKnob;

    juce::Label portamentoTitle, portamentoUpperCaption, portamentoBothCaption, portamentoLowerCaption;
    KwJuce_ULKA_LargeKnob portamentoKnob;
    KwJuce_ULKA_Switch portamentoSplitSwitch;

    juce::Label vibratoTitle, vibratoUpperCaption, vibratoBothCaption, vibratoLowerCaption, vibratoRateCaption, vibratoAmountCaption;
    juce::Path vibratoBracket;
    KwJuce_ULKA_SmallKnob vibratoRateKnob, vibratoAmountKnob;
    KwJuce_ULKA_Switch vibratoSplitSwitch;

    juce::Label tuneTitle, detuneCaption, vintageCaption, octaveUpCaption, octaveDownCaption, referenceToneCaption,
        bendRangeCaption, masterTuneCaption;
    KwJuce_ULKA_SmallKnob detuneKnob, vintageKnob;
    KwJuce_ULKA_Switch octaveSwitch;
    KwJuce_ULKA_ImageButton referenceToneButton;
    KwJuce_Display bendRangeDisplay, masterTuneDisplay;

    juce::Label undoCaption, redoCaption, flipCaption, groupCaption, offsetCaption;
    KwJuce_ULKA_ImageButton undoButton, redoButton;
    KwJuce_ULKA_GlobalFlipImageButton flipButton;
    KwJuce_ULKA_ImageButton groupButton, offsetButton;

    std::vector<KwJuce_View*> learnableControls;
    std::array<std::unique_ptr<GUIAttachment>, numBindings> attachments;
    KwJuce_TextDisplay* textDisplay = nullptr;

    UlkaAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& parameters;

    Kestrow::AsyncAudioParameterListener editModeListener;
    juce::ImageComponent logo;

    // The bound controls in binding order, with their parameter IDs.
    std::array<KwJuce_View*, numBindings> boundControls();
    static const std::array<juce::String, numBindings>& boundParameterIDs();

private:
    void setUpCaptions();
    void setUpRanges();
    void setUpCaption (juce::Label& caption, const juce::String& captionText, juce::Component& parent,
                       juce::Justification justification = juce::Justification::centred);
    // Sets "EditMode" inside a transaction of its own: the press undoes alone.
    void setEditMode (int mode);
    // Shows "EditMode" on GROUP and OFFSET, changing nothing else.
    void showEditMode();
    // The sizes the panel's controls take, from its width and height; the
    // edit and reference-tone buttons are multiples of buttonUnit.
    struct Sizes
    {
        int knob, leverWidth, leverHeight, captionWidth, captionHeight, splitCaptionWidth, buttonUnit;
    };

    void layOutUpperSections (const Sizes& s);
    void layOutTuneSection (const Sizes& s, float panelWidth, float panelHeight);
    void layOutEditStrip (const Sizes& s);
    static void placeSplitCaptions (const KwJuce_View& lever, std::array<juce::Label*, 3> captions, const Sizes& s);
    void layOutReferenceToneCaption (float panelWidth, float panelHeight);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KwJuce_ULKA_GlobalView)
};
