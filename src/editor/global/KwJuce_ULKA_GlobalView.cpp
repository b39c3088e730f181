/*
 * Builds and lays out the panel of global controls: oscillator frequencies, portamento, vibrato,
 * tuning, bend range, master tune, a reference-tone button, and a strip of undo, redo, flip, group
 * and offset buttons. The constructor styles the sections, adds captions and sets ranges.
 * attachParameters then binds each control to a global parameter by index, and the learnable
 * controls take the first IDs in the same order. The group and offset buttons write the EditMode
 * parameter, and its listener sets both buttons from the value it holds. resized places everything
 * in proportion to the panel's width and height, and paint draws the frame and the vibrato
 * bracket.
 */
#include "editor/global/KwJuce_ULKA_GlobalView.h"

#include "controls/CentredPlacement.h"
#include "controls/KwJuce_TextDisplay.h"
#include "controls/LayoutTable.h"
#include "params/ParameterSuffix.h"
#include "processor/PluginProcessor.h"

#include <BinaryData.h>

#include <cmath>
#include <tuple>
#include <utility>

namespace
{
namespace Global = ParameterSuffix::Global;

// Used for the panel's own frame and as the edit strip's background.
const juce::Colour panelOutline { 0xff31322d };

// The plain values of the EditMode parameter, as setEditMode writes them and showEditMode reads
// them.
enum EditMode
{
    group = 0,
    single = 1,
    offset = 2
};
}

// Captions are added before the controls, so within a section the controls lie on top of any
// caption they overlap.
KwJuce_ULKA_GlobalView::KwJuce_ULKA_GlobalView (UlkaAudioProcessor& p)
    : processor (p),
      parameters (p.getParameterState())
{
    // The panel's frame is solid and square; the sections inside it are dashed and rounded.
    backgroundColour = juce::Colour (0xffeae2d6);
    outlineColour = panelOutline;
    dashedOutline = false;
    cornerSize = 0;

    // Four sections share the panel's cream background. The vibrato section is styled separately
    // below.
    for (auto* section : { &vco1Section, &vco2Section, &portamentoSection, &tuneSection })
    {
        section->backgroundColour = backgroundColour;
        section->outlineColour = juce::Colours::black;
        section->dashedOutline = true;
        section->cornerSize = 10;
        section->dashLength = 2;
    }

    // Transparent, so that the bracket painted by the panel shows through.
    vibratoSection.backgroundColour = juce::Colours::transparentBlack;
    vibratoSection.outlineColour = juce::Colours::black;
    vibratoSection.dashedOutline = true;
    vibratoSection.cornerSize = 10;
    vibratoSection.dashLength = 2;

    editStrip.backgroundColour = panelOutline;
    editStrip.dashedOutline = false;
    editStrip.cornerSize = 0;

    for (auto* section : { &vibratoSection, &tuneSection, &editStrip, &vco1Section, &vco2Section, &portamentoSection })
        addAndMakeVisible (section);

    // Ranges are set here, before attachParameters builds the attachments that use them.
    setUpCaptions();
    setUpRanges();

    // Learnable controls first, in binding order; the reference-tone button
    // is added after the display whose corner it sits on, or the display
    // hides it.
    for (const auto& [control, parent, learnable] :
         { std::tuple<KwJuce_View*, KwJuce_View*, bool> { &vco1FrequencyKnob, &vco1Section, true },
           { &vco2FrequencyKnob, &vco2Section, true },
           { &portamentoKnob, &portamentoSection, true },
           { &portamentoSplitSwitch, &portamentoSection, true },
           { &vibratoRateKnob, &vibratoSection, true },
           { &vibratoAmountKnob, &vibratoSection, true },
           { &vibratoSplitSwitch, &vibratoSection, true },
           { &detuneKnob, &tuneSection, true },
           { &vintageKnob, &tuneSection, true },
           { &octaveSwitch, &tuneSection, true },
           { &bendRangeDisplay, &tuneSection, false },
           { &masterTuneDisplay, &tuneSection, false },
           { &referenceToneButton, &tuneSection, false } })
    {
        // Each control becomes a child of its own section, so its bounds are in that section's
        // coordinates.
        parent->addAndMakeVisible (control);

        // The order of this list must match the first entries of boundParameterIDs, because
        // attachParameters pairs them by index.
        if (learnable)
            learnableControls.push_back (control);
    }

    // The cast gives the initializer list a single element type, since flipButton is declared as a
    // different type from the other four buttons.
    for (auto* button : { &undoButton, &redoButton, static_cast<KwJuce_ULKA_ImageButton*> (&flipButton), &groupButton, &offsetButton })
    {
        button->shadowSize = 1;
        editStrip.addAndMakeVisible (button);
    }

    // Group lights green and offset orange, each with its own unlit colour.
    groupButton.litColour = juce::Colour (0xff56be48);
    groupButton.foregroundColour = juce::Colour (0xff717c60);
    offsetButton.litColour = juce::Colour (0xffd47e2d);
    offsetButton.foregroundColour = juce::Colour (0xff745c4e);

    // The flip button's messages are passed on through actionListenerCallback.
    flipButton.addActionListener (this);

    // Loaded through the image cache from the embedded binary data.
    logo.setImage (juce::ImageCache::getFromMemory (BinaryData::Kw_Ulka_Logo_png, BinaryData::Kw_Ulka_Logo_pngSize));
    tuneSection.addAndMakeVisible (logo);
}

KwJuce_ULKA_GlobalView::~KwJuce_ULKA_GlobalView()
{
    // Without this, the flip button could call back into a destroyed view.
    flipButton.removeActionListener (this);
}

void KwJuce_ULKA_GlobalView::setUpCaptions()
{
    // The split-position captions are left-justified so their words start level beside the lever.
    // All other captions are centred.
    const auto centred = juce::Justification::centred;
    const auto left = juce::Justification::left;

    // The edit buttons' captions lie below the strip, so they are children
    // of the panel. The reference tone's caption is one line: a 17-pixel
    // button with no word on it tells the user nothing, and two lines would
    // lie on the VINTAGE knob.
    for (const auto& [caption, words, parent, justification] :
         { std::tuple<juce::Label*, const char*, juce::Component*, juce::Justification> { &vco1Title, "VCO1", &vco1Section, centred },
           { &vco1FrequencyCaption, "FREQUENCY", &vco1Section, centred },
           { &vco2Title, "VCO2", &vco2Section, centred },
           { &vco2FrequencyCaption, "FREQUENCY", &vco2Section, centred },
           { &portamentoTitle, "PORTAMENTO", &portamentoSection, centred },
           { &portamentoUpperCaption, "UPPER", &portamentoSection, left },
           { &portamentoBothCaption, "BOTH", &portamentoSection, left },
           { &portamentoLowerCaption, "LOWER", &portamentoSection, left },
           { &vibratoTitle, "VIBRATO", &vibratoSection, centred },
           { &vibratoUpperCaption, "UPPER", &vibratoSection, left },
           { &vibratoBothCaption, "BOTH", &vibratoSection, left },
           { &vibratoLowerCaption, "LOWER", &vibratoSection, left },
           { &vibratoRateCaption, "RATE", &vibratoSection, centred },
           { &vibratoAmountCaption, "AMOUNT", &vibratoSection, centred },
           { &tuneTitle, "TUNE", &tuneSection, centred },
           { &detuneCaption, "DETUNE", &tuneSection, centred },
           { &vintageCaption, "VINTAGE", &tuneSection, centred },
           { &octaveUpCaption, "UP OCT", &tuneSection, centred },
           { &octaveDownCaption, "DOWN OCT", &tuneSection, centred },
           { &referenceToneCaption, "REFERENCE TONE", &tuneSection, centred },
           { &bendRangeCaption, "BEND RANGE", &tuneSection, centred },
           { &masterTuneCaption, "GLOBAL", &tuneSection, centred },
           { &undoCaption, "UNDO", this, centred },
           { &redoCaption, "REDO", this, centred },
           { &flipCaption, "FLIP", this, centred },
           { &groupCaption, "GROUP", this, centred },
           { &offsetCaption, "OFFSET", this, centred } })
        setUpCaption (*caption, words, *parent, justification);
}

// The controls' ranges and defaults, where they differ from a view's.
void KwJuce_ULKA_GlobalView::setUpRanges()
{
    // The two oscillators' global frequencies: whole steps up to 12.
    for (auto* knob : { &vco1FrequencyKnob, &vco2FrequencyKnob })
    {
        // Whole steps from the view's minimum up to 12, resetting to 0.
        knob->maximum = 12.0f;
        knob->defaultValue = 0.0f;
        knob->continuous = false;
    }

    // Skewed so that the low end of the 0 to 5 range gets more of the knob's travel.
    portamentoKnob.maximum = 5.0f;
    portamentoKnob.defaultValue = 0.0f;
    portamentoKnob.skewed = true;

    for (auto* lever : { &portamentoSplitSwitch, &vibratoSplitSwitch })
    {
        // Three lever positions, reset to the middle one (1). placeSplitCaptions puts UPPER, BOTH
        // and LOWER beside them.
        lever->maximum = 2.0f;
        lever->defaultValue = 1.0f;
    }

    // 0.1 to 12, resetting to 2.
    vibratoRateKnob.minimum = 0.1f;
    vibratoRateKnob.maximum = 12.0f;
    vibratoRateKnob.defaultValue = 2.0f;
    vintageKnob.defaultValue = 0.0f;
    // One octave down, none, or one up, resetting to none.
    octaveSwitch.minimum = -1.0f;
    octaveSwitch.maximum = 1.0f;
    octaveSwitch.defaultValue = 0.0f;
    // Shows 2 until an attachment supplies the parameter's value; a reset still goes to 0.
    bendRangeDisplay.maximum = 48.0f;
    bendRangeDisplay.defaultValue = 0.0f;
    bendRangeDisplay.setValue (2.0f);
    // 430 to 450, showing and resetting to 440.
    masterTuneDisplay.minimum = 430.0f;
    masterTuneDisplay.maximum = 450.0f;
    masterTuneDisplay.defaultValue = 440.0f;
    masterTuneDisplay.setValue (440.0f);
}

void KwJuce_ULKA_GlobalView::setUpCaption (juce::Label& caption, const juce::String& captionText, juce::Component& parent,
                                           juce::Justification justification)
{
    // Set without notification, so no listener hears about a caption's text.
    caption.setText (captionText, juce::dontSendNotification);
    caption.setJustificationType (justification);
    caption.setColour (juce::Label::textColourId, juce::Colours::black);
    // Captions overlap the controls' corners; clicks belong to the controls.
    caption.setInterceptsMouseClicks (false, false);
    // Captions of the edit buttons are given the panel as parent. All others go to their section.
    parent.addAndMakeVisible (caption);
}

//==============================================================================
const std::array<juce::String, KwJuce_ULKA_GlobalView::numBindings>& KwJuce_ULKA_GlobalView::boundParameterIDs()
{
    // Index i names the parameter of boundControls()[i]. The first ten entries are the learnable
    // controls in the constructor's order; the reference tone, bend range and tune follow.
    static const std::array<juce::String, numBindings> ids {
        Global::VCO1GlobalFrequency, Global::VCO2GlobalFrequency, Global::GlobalPortamento,
        Global::GlobalPortamentoSplit, Global::GlobalVibratoRate, Global::GlobalVibratoAmount,
        Global::GlobalVibratoSplit, Global::GlobalDetune, Global::GlobalVintage,
        Global::GlobalOctaveShift, Global::GlobalReferenceTone, Global::GlobalBendRange,
        Global::GlobalTune
    };
    return ids;
}

std::array<KwJuce_View*, KwJuce_ULKA_GlobalView::numBindings> KwJuce_ULKA_GlobalView::boundControls()
{
    // Same order as boundParameterIDs. A new binding must be added at the same index in both.
    return { &vco1FrequencyKnob, &vco2FrequencyKnob, &portamentoKnob, &portamentoSplitSwitch,
             &vibratoRateKnob, &vibratoAmountKnob, &vibratoSplitSwitch, &detuneKnob, &vintageKnob,
             &octaveSwitch, &referenceToneButton, &bendRangeDisplay, &masterTuneDisplay };
}

void KwJuce_ULKA_GlobalView::attachParameters (juce::AudioProcessorValueTreeState& state)
{
    // The undo manager and text display must be set before this call, because every attachment is
    // handed both.
    jassert (undoManager != nullptr && textDisplay != nullptr);

    // Turning group on leaves offset off, so at most one of the two buttons is lit. Turning it off
    // returns to single mode.
    groupButton.valueCallback = [this] (float v) {
        setEditMode (v == 1.0f ? group : single);

        if (offsetButton.value == 1.0f)
            offsetButton.setValue (0.0f);
    };

    // Mirror of the group callback: offset on clears group, offset off returns to single.
    offsetButton.valueCallback = [this] (float v) {
        setEditMode (v == 1.0f ? offset : single);

        if (groupButton.value == 1.0f)
            groupButton.setValue (0.0f);
    };

    // Seeded with the current value; from here on every change of "EditMode",
    // from any thread, reaches the two buttons on the message thread only.
    editModeListener.attachToParameter (state.getParameter (Global::EditMode));
    // The buttons are only redrawn from the parameter, so changes from a host, a patch or the
    // other button all show the same way.
    editModeListener.setCallback ([this] { showEditMode(); });

    const auto& ids = boundParameterIDs();
    const auto controls = boundControls();

    // The learnable controls lead the binding order.
    for (size_t i = 0; i < learnableControls.size(); ++i)
        learnableControls[i]->parameterID = ids[i];

    // One attachment per control-parameter pair, at matching indices.
    for (size_t i = 0; i < attachments.size(); ++i)
        attachments[i] = std::make_unique<GUIAttachment> (state.getParameter (ids[i]), *controls[i], undoManager, textDisplay, true);
}

void KwJuce_ULKA_GlobalView::setEditMode (int mode)
{
    // Starts a new transaction so that whatever is recorded next is kept apart from the previous
    // undo step.
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();

    // The plain mode (0, 1 or 2) is converted into the parameter's normalised range before the
    // host is notified. Nothing happens if the parameter is missing.
    if (auto* parameter = parameters.getParameter (Global::EditMode))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) mode));
}

void KwJuce_ULKA_GlobalView::showEditMode()
{
    // The value is truncated to an int. A value outside 0 to 2 leaves both buttons as they are.
    switch ((int) editModeListener.getValue())
    {
        case group:
            offsetButton.setValue (0.0f);
            groupButton.setValue (1.0f);
            break;
        case offset:
            offsetButton.setValue (1.0f);
            groupButton.setValue (0.0f);
            break;
        case single:
            groupButton.setValue (0.0f);
            offsetButton.setValue (0.0f);
            break;
        default:
            break;
    }
}

void KwJuce_ULKA_GlobalView::setMIDILearn (bool learn, juce::AudioProcessorValueTreeState& state)
{
    // Only the learnable controls take part. The displays and the reference-tone button are never
    // put in learn mode.
    for (auto* control : learnableControls)
        control->setMIDILearn (learn, state);
}

void KwJuce_ULKA_GlobalView::actionListenerCallback (const juce::String& message)
{
    // Relays the flip button's message unchanged to this view's own listeners.
    sendActionMessage (message);
}

//==============================================================================
void KwJuce_ULKA_GlobalView::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
    g.setColour (outlineColour);
    // A one-pixel frame in the panel outline colour.
    g.drawRect (getLocalBounds(), 1);

    // Joins the two vibrato knobs above their centres; the RATE knob's top
    // and height serve for both legs.
    const auto rate = vibratoRateKnob.getBounds().toFloat();
    // The knobs' bounds are relative to the vibrato section, so the section's origin is added to
    // reach panel coordinates.
    const auto amount = vibratoAmountKnob.getBounds().toFloat();
    const auto origin = vibratoSection.getPosition().toFloat();
    // With the section at y 200, the rate knob at y 10 and height 100, the feet end at 222.5 and
    // the bar runs at 216.5.
    const auto foot = origin.y + rate.getY() + 0.125f * rate.getHeight();
    const auto top = origin.y + rate.getY() + 0.065f * rate.getHeight();

    // Rebuilt on every paint, because the knobs move with each resize.
    vibratoBracket.clear();
    vibratoBracket.startNewSubPath (origin.x + rate.getCentreX(), foot);
    vibratoBracket.lineTo (origin.x + rate.getCentreX(), top);
    vibratoBracket.lineTo (origin.x + amount.getCentreX(), top);
    vibratoBracket.lineTo (origin.x + amount.getCentreX(), foot);
    // Butt caps keep the legs from reaching past the foot; mitered joins keep the corners square.
    g.strokePath (vibratoBracket, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void KwJuce_ULKA_GlobalView::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    // The top row's y follows the width, not the height.
    for (const auto& [section, x, y, w, h] : { std::tuple { &vco1Section, 0.05f * W, 0.03f * W, 0.235f * W, 0.34f * H },
                                               std::tuple { &vco2Section, 0.325f * W, 0.03f * W, 0.235f * W, 0.34f * H },
                                               std::tuple { &portamentoSection, 0.62f * W, 0.03f * W, 0.3375f * W, 0.34f * H },
                                               std::tuple { &vibratoSection, 0.05f * W, 0.425f * H, 0.45f * W, 0.34f * H },
                                               std::tuple { &tuneSection, 0.535f * W, 0.425f * H, 0.42f * W, 0.5f * H },
                                               std::tuple { &editStrip, 0.06f * W, 0.785f * H, 0.43f * W, 0.135f * H } })
    {
        // Truncated to whole pixels. With W = 1000 and H = 500, VCO1 lands at (50, 30, 235, 170).
        section->setBounds ((int) x, (int) y, (int) w, (int) h);
        // Dash metrics follow the width. At W = 1000 they give dash 10, gap 6, thickness 0.425 and
        // corner 15. This also replaces the edit strip's corner of 0 and the sections' corner of
        // 10 set in the constructor.
        section->dashLength = (int) (0.01023f * W);
        section->dashGap = (int) (0.006138f * W);
        section->dashThickness = 0.000425f * W;
        section->cornerSize = (int) (0.01593f * W);
        section->repaint();
    }

    // 18.75 points at H = 500. The reference-tone caption is left out here and sized later by
    // layOutReferenceToneCaption.
    const auto captionFont = getOptimaFont().withHeight (0.0375f * H);

    // These fonts must be set before layOutTuneSection, which measures the DOWN OCT words in this
    // font.
    for (auto* caption : { &vco1FrequencyCaption, &vco2FrequencyCaption, &vibratoRateCaption, &vibratoAmountCaption,
                           &detuneCaption, &vintageCaption, &octaveUpCaption, &octaveDownCaption, &bendRangeCaption,
                           &masterTuneCaption, &undoCaption, &redoCaption, &flipCaption, &groupCaption, &offsetCaption,
                           &portamentoUpperCaption, &portamentoBothCaption, &portamentoLowerCaption,
                           &vibratoUpperCaption, &vibratoBothCaption, &vibratoLowerCaption })
        caption->setFont (captionFont);

    const auto titleFont = getOptimaFont().withHeight (0.06f * H);
    // The box is the VCO1 section's width: "PORTAMENTO" needs all of it.
    const auto titleWidth = vco1Section.getWidth();
    // Height and y come from the VCO1 section for every title. The taller tune section therefore
    // gets its title at the same offset from its top as the others.
    const auto titleHeight = (int) (0.2f * (float) vco1Section.getHeight());
    const auto titleY = 0.11f * (float) vco1Section.getHeight();

    for (const auto& [title, section] : { std::pair { &vco1Title, &vco1Section }, std::pair { &vco2Title, &vco2Section },
                                          std::pair { &portamentoTitle, &portamentoSection },
                                          std::pair { &vibratoTitle, &vibratoSection }, std::pair { &tuneTitle, &tuneSection } })
    {
        title->setFont (titleFont);
        title->setBorderSize ({ 1, 0, 1, 0 });
        // Centred on the section's middle, in that section's coordinates.
        CentredPlacement::place (*title, titleWidth, titleHeight, (int) (0.5f * (float) section->getWidth()), (int) titleY);
    }

    // All sizes follow W except one, which follows H; the last is 0.35 of the first. At W = 1000
    // and H = 500 they are 152, 50, 135, 200, 20, 100 and 53.
    const Sizes sizes {
        (int) (0.152f * W), (int) (0.05f * W), (int) (0.135f * W), (int) (0.2f * W), (int) (0.04f * H), (int) (0.1f * W),
        (int) (0.152f * W * 0.35f),
    };

    // The upper sections and the tune section must be placed before the edit strip, and the tune
    // section lays out its reference-tone caption last.
    layOutUpperSections (sizes);
    layOutTuneSection (sizes, W, H);
    layOutEditStrip (sizes);
}

void KwJuce_ULKA_GlobalView::layOutUpperSections (const Sizes& s)
{
    const auto K = s.knob;

    // Oscillator frequencies: the caption sits on the knob's top edge.
    for (const auto& [section, knob, caption] : { std::tuple (&vco1Section, &vco1FrequencyKnob, &vco1FrequencyCaption),
                                                  std::tuple (&vco2Section, &vco2FrequencyKnob, &vco2FrequencyCaption) })
    {
        const auto area = section->getLocalBounds().toFloat();
        // Placing the knob first gives the caption below the knob's top edge to sit on.
        placeAll ({ { knob, 0.5f, 0.62f, K, K } }, area);
        CentredPlacement::place (*caption, s.captionWidth, s.captionHeight, (int) (0.5f * area.getWidth()), knob->getY());
    }

    placeAll ({ { &portamentoKnob, 0.3f, 0.6f, K, K }, { &portamentoSplitSwitch, 0.65f, 0.6f, s.leverWidth, s.leverHeight } },
              portamentoSection.getLocalBounds().toFloat());
    // Must follow placeAll, because the captions are placed from the lever's new bounds.
    placeSplitCaptions (portamentoSplitSwitch, { &portamentoUpperCaption, &portamentoBothCaption, &portamentoLowerCaption }, s);

    placeAll ({ { &vibratoRateKnob, 0.15f, 0.635f, K, K }, { &vibratoAmountKnob, 0.45f, 0.635f, K, K },
                { &vibratoSplitSwitch, 0.7f, 0.635f, s.leverWidth, s.leverHeight } },
              vibratoSection.getLocalBounds().toFloat());
    // Knob and caption are both children of the vibrato section, so the knob's bounds can serve
    // directly as the caption's area.
    placeAll ({ { &vibratoRateCaption, 0.5f, 0.85f, s.captionWidth, s.captionHeight } }, vibratoRateKnob.getBounds().toFloat());
    placeAll ({ { &vibratoAmountCaption, 0.5f, 0.85f, s.captionWidth, s.captionHeight } }, vibratoAmountKnob.getBounds().toFloat());
    placeSplitCaptions (vibratoSplitSwitch, { &vibratoUpperCaption, &vibratoBothCaption, &vibratoLowerCaption }, s);
}

// UPPER, BOTH and LOWER right of a split lever, level with its three
// positions.
void KwJuce_ULKA_GlobalView::placeSplitCaptions (const KwJuce_View& lever, std::array<juce::Label*, 3> captions, const Sizes& s)
{
    // The lever's bounds are in its section's coordinates, where its captions also live.
    const auto area = lever.getBounds().toFloat();
    // An x fraction of 1.85 of the lever's width puts the words to its right. The y fractions 0.2,
    // 0.5 and 0.82 match the lever's top, middle and bottom positions.
    placeAll ({ { captions[0], 1.85f, 0.2f, s.splitCaptionWidth, s.captionHeight },
                { captions[1], 1.85f, 0.5f, s.splitCaptionWidth, s.captionHeight },
                { captions[2], 1.85f, 0.82f, s.splitCaptionWidth, s.captionHeight } },
              area);
}

void KwJuce_ULKA_GlobalView::layOutTuneSection (const Sizes& s, float W, float H)
{
    const auto K = s.knob;
    const auto area = tuneSection.getLocalBounds().toFloat();
    const auto w = (float) tuneSection.getWidth();
    const auto h = (float) tuneSection.getHeight();

    // Detune at left, octave lever in the middle, vintage at right, all at 0.43 of the section's
    // height.
    placeAll ({ { &detuneKnob, 0.2f, 0.43f, K, K }, { &vintageKnob, 0.8f, 0.43f, K, K },
                { &octaveSwitch, 0.5f, 0.43f, s.leverWidth, s.leverHeight } },
              area);
    // At 0.09 of the knob's height, near its top.
    placeAll ({ { &detuneCaption, 0.5f, 0.09f, s.captionWidth, s.captionHeight } }, detuneKnob.getBounds().toFloat());
    placeAll ({ { &vintageCaption, 0.5f, 0.09f, s.captionWidth, s.captionHeight } }, vintageKnob.getBounds().toFloat());

    // Above the switch, not on its top edge: the lever's frame hid the
    // lower half of the words.
    const auto octave = octaveSwitch.getBounds();
    // The caption's bottom edge meets the switch's top.
    octaveUpCaption.setBounds (octave.getCentreX() - s.captionWidth / 2, octave.getY() - s.captionHeight, s.captionWidth, s.captionHeight);
    // Centred on the switch's bottom edge.
    CentredPlacement::place (octaveDownCaption, s.captionWidth, s.captionHeight, octave.getCentreX(), octave.getBottom());

    // Both displays take their size from the tune section, not the panel.
    const auto displayWidth = (int) (0.24f * w);
    const auto displayHeight = (int) (0.2f * h);

    placeAll ({ { &bendRangeDisplay, 0.2f, 0.8f, displayWidth, displayHeight }, { &masterTuneDisplay, 0.8f, 0.8f, displayWidth, displayHeight },
                { &logo, 0.5f, 0.8f, (int) (0.27f * w), (int) (0.23f * h) } },
              area);

    // A y fraction of 1.25 of the display's height puts each caption below its display.
    for (const auto& [display, caption] : { std::pair { &bendRangeDisplay, &bendRangeCaption }, std::pair { &masterTuneDisplay, &masterTuneCaption } })
        placeAll ({ { caption, 0.5f, 1.25f, s.captionWidth, s.captionHeight } }, display->getBounds().toFloat());

    // At W = 1000 the button unit is 53, so the button is a 21-pixel square.
    const auto referenceToneSide = (int) ((float) s.buttonUnit * 0.4f);
    // In the master tune display's top-right corner.
    referenceToneButton.setBounds (masterTuneDisplay.getRight() - referenceToneSide, masterTuneDisplay.getY(),
                                   referenceToneSide, referenceToneSide);
    // Runs last, because it reads the positions of the logo, the DOWN OCT caption, the VINTAGE
    // knob and the master tune display.
    layOutReferenceToneCaption (W, H);
}

// The edit buttons in a row on the strip, each captioned below the strip.
void KwJuce_ULKA_GlobalView::layOutEditStrip (const Sizes& s)
{
    // At W = 1000 each button is a 63-pixel square.
    const auto side = (int) ((float) s.buttonUnit * 1.2f);
    // The buttons are children of the strip and use its local bounds. Their captions belong to the
    // panel and use the strip's bounds in panel coordinates.
    const auto strip = editStrip.getBounds().toFloat();
    const auto within = editStrip.getLocalBounds().toFloat();
    const std::pair<KwJuce_ULKA_ImageButton*, juce::Label*> buttons[] { { &undoButton, &undoCaption }, { &redoButton, &redoCaption },
                                                                         { &flipButton, &flipCaption }, { &groupButton, &groupCaption },
                                                                         { &offsetButton, &offsetCaption } };
    // The five buttons sit at 0.1, 0.3, 0.5, 0.7 and 0.9 of the strip's width.
    auto fraction = 0.1f;

    for (const auto& [button, caption] : buttons)
    {
        placeAll ({ { button, fraction, 0.5f, side, side } }, within);
        // A y fraction of 1.2 of the strip's height puts each caption below the strip.
        placeAll ({ { caption, fraction, 1.2f, s.captionWidth, s.captionHeight } }, strip);
        fraction += 0.2f;
    }

    // Lit only while pressed.
    undoButton.toggle = false;
    redoButton.toggle = false;
}

void KwJuce_ULKA_GlobalView::layOutReferenceToneCaption (float W, float H)
{
    // One line in the strip between the VINTAGE knob's drawing (its pointer
    // and rim reach 0.4 of its side from its centre) and the master-tune
    // display, from right of the logo and the "DOWN OCT" words to the
    // section's frame; two lines above the button would lie on the knob.
    // The caption font, shrunk to the strip where it must be.
    auto& caption = referenceToneCaption;
    const auto border = caption.getBorderSize();
    const auto display = masterTuneDisplay.getBounds();
    const auto knob = vintageKnob.getBounds().toFloat();
    // Rounded up so that the caption starts clear of the knob's pointer and rim.
    const auto top = (int) std::ceil (knob.getCentreY() + 0.4f * knob.getWidth());
    // The right end of the DOWN OCT words: the caption's centre plus half the text width in its
    // current font.
    const auto downOctWords = (float) octaveDownCaption.getBounds().getCentreX()
                            + 0.5f * octaveDownCaption.getFont().getStringWidthFloat (octaveDownCaption.getText());
    // The gap is at least 2 pixels, even on a narrow panel.
    const auto gap = juce::jmax (2, (int) (0.01f * W));
    // Starts past whichever reaches further right, the logo or the words.
    const auto left = juce::jmax (logo.getRight(), (int) std::ceil (downOctWords)) + gap;
    // Stops half a corner short of the section's right side, clear of the rounded frame.
    const auto right = tuneSection.getWidth() - tuneSection.cornerSize / 2;
    // Clamped to 0 when the display's top is above the knob's reach.
    const auto height = juce::jmax (0, display.getY() - top);
    const auto roomWidth = (float) (right - left - border.getLeftAndRight());

    // Normally the caption height (18.75 at H = 500). It shrinks when the strip is lower: a
    // 16-pixel strip with a 1-pixel top and bottom border allows 14.
    auto captionFont = getOptimaFont().withHeight (juce::jmin (0.0375f * H, (float) (height - border.getTopAndBottom())));
    const auto needed = captionFont.getStringWidthFloat (caption.getText());

    // Scaled in proportion to the room. If the text needs 120 pixels and 90 are free, the height
    // is multiplied by 0.75. The needed > 0 test avoids dividing by zero, and a negative room
    // gives height 0.
    if (needed > roomWidth && needed > 0.0f)
        captionFont = captionFont.withHeight (captionFont.getHeight() * juce::jmax (0.0f, roomWidth) / needed);

    // Never below 1, even when the room is 0.
    caption.setFont (captionFont.withHeight (juce::jmax (1.0f, captionFont.getHeight())));
    // Right-justified so that the text ends against the section's right side.
    caption.setJustificationType (juce::Justification::centredRight);

    // The text's width plus borders, capped at the room between left and right.
    const auto width = juce::jmin (right - left, (int) std::ceil (caption.getFont().getStringWidthFloat (caption.getText()))
                                                 + border.getLeftAndRight());
    // Right-aligned at right, with its bottom edge on the master tune display's top.
    caption.setBounds (juce::jmax (0, right - width), display.getY() - height, juce::jmax (0, width), height);
}
