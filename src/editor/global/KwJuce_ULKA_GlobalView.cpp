#include "editor/global/KwJuce_ULKA_GlobalView.h"

#include "controls/KwJuce_TextDisplay.h"
#include "params/ParameterSuffix.h"
#include "processor/PluginProcessor.h"

#include <BinaryData.h>

#include <cmath>
#include <tuple>
#include <utility>

namespace
{
namespace Global = ParameterSuffix::Global;

const juce::Colour panelOutline { 0xff31322d };

enum EditMode
{
    group = 0,
    single = 1,
    offset = 2
};

// Places a component's centre on a point given in fractions of its parent.
void centreAt (juce::Component& component, float x, float y)
{
    component.setCentrePosition ((int) x, (int) y);
}
}

KwJuce_ULKA_GlobalView::KwJuce_ULKA_GlobalView (UlkaAudioProcessor& p)
    : processor (p),
      parameters (p.parameters)
{
    backgroundColour = juce::Colour (0xffeae2d6);
    outlineColour = panelOutline;
    dashedOutline = false;
    cornerSize = 0;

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

    const auto addControl = [this] (KwJuce_View& control, juce::Component& parent, bool learnable) {
        parent.addAndMakeVisible (control);

        if (learnable)
            learnableControls.push_back (&control);
    };

    // The two oscillators' global frequencies: whole steps up to 12.
    for (const auto& [section, title, caption, knob, name] :
         { std::tuple (&vco1Section, &vco1Title, &vco1FrequencyCaption, &vco1FrequencyKnob, "VCO1"),
           std::tuple (&vco2Section, &vco2Title, &vco2FrequencyCaption, &vco2FrequencyKnob, "VCO2") })
    {
        setUpCaption (*title, name, *section);
        setUpCaption (*caption, "FREQUENCY", *section);
        knob->maximum = 12.0f;
        knob->defaultValue = 0.0f;
        knob->continuous = false;
        addControl (*knob, *section, true);
    }

    setUpCaption (portamentoTitle, "PORTAMENTO", portamentoSection);
    setUpCaption (portamentoUpperCaption, "UPPER", portamentoSection, juce::Justification::left);
    setUpCaption (portamentoBothCaption, "BOTH", portamentoSection, juce::Justification::left);
    setUpCaption (portamentoLowerCaption, "LOWER", portamentoSection, juce::Justification::left);
    portamentoKnob.maximum = 5.0f;
    portamentoKnob.defaultValue = 0.0f;
    portamentoKnob.skewed = true;
    addControl (portamentoKnob, portamentoSection, true);
    portamentoSplitSwitch.maximum = 2.0f;
    portamentoSplitSwitch.defaultValue = 1.0f;
    addControl (portamentoSplitSwitch, portamentoSection, true);

    setUpCaption (vibratoTitle, "VIBRATO", vibratoSection);
    setUpCaption (vibratoUpperCaption, "UPPER", vibratoSection, juce::Justification::left);
    setUpCaption (vibratoBothCaption, "BOTH", vibratoSection, juce::Justification::left);
    setUpCaption (vibratoLowerCaption, "LOWER", vibratoSection, juce::Justification::left);
    setUpCaption (vibratoRateCaption, "RATE", vibratoSection);
    setUpCaption (vibratoAmountCaption, "AMOUNT", vibratoSection);
    vibratoRateKnob.minimum = 0.1f;
    vibratoRateKnob.maximum = 12.0f;
    vibratoRateKnob.defaultValue = 2.0f;
    addControl (vibratoRateKnob, vibratoSection, true);
    addControl (vibratoAmountKnob, vibratoSection, true);
    vibratoSplitSwitch.maximum = 2.0f;
    vibratoSplitSwitch.defaultValue = 1.0f;
    addControl (vibratoSplitSwitch, vibratoSection, true);

    setUpCaption (tuneTitle, "TUNE", tuneSection);
    setUpCaption (detuneCaption, "DETUNE", tuneSection);
    setUpCaption (vintageCaption, "VINTAGE", tuneSection);
    setUpCaption (octaveUpCaption, "UP OCT", tuneSection);
    setUpCaption (octaveDownCaption, "DOWN OCT", tuneSection);
    // A 17-pixel button with no word on it tells the user nothing. One line:
    // two would lie on the VINTAGE knob.
    setUpCaption (referenceToneCaption, "REFERENCE TONE", tuneSection);
    setUpCaption (bendRangeCaption, "BEND RANGE", tuneSection);
    setUpCaption (masterTuneCaption, "GLOBAL", tuneSection);
    addControl (detuneKnob, tuneSection, true);
    vintageKnob.defaultValue = 0.0f;
    addControl (vintageKnob, tuneSection, true);
    octaveSwitch.minimum = -1.0f;
    octaveSwitch.maximum = 1.0f;
    octaveSwitch.defaultValue = 0.0f;
    addControl (octaveSwitch, tuneSection, true);
    bendRangeDisplay.maximum = 48.0f;
    bendRangeDisplay.defaultValue = 0.0f;
    bendRangeDisplay.setValue (2.0f);
    addControl (bendRangeDisplay, tuneSection, false);
    masterTuneDisplay.minimum = 430.0f;
    masterTuneDisplay.maximum = 450.0f;
    masterTuneDisplay.defaultValue = 440.0f;
    masterTuneDisplay.setValue (440.0f);
    addControl (masterTuneDisplay, tuneSection, false);
    // Added after the display whose corner it sits on, or the display hides it.
    addControl (referenceToneButton, tuneSection, false);

    // Below the strip, so children of the panel.
    setUpCaption (undoCaption, "UNDO", *this);
    setUpCaption (redoCaption, "REDO", *this);
    setUpCaption (flipCaption, "FLIP", *this);
    setUpCaption (groupCaption, "GROUP", *this);
    setUpCaption (offsetCaption, "OFFSET", *this);

    for (auto* button : { &undoButton, &redoButton, static_cast<KwJuce_ULKA_ImageButton*> (&flipButton), &groupButton, &offsetButton })
    {
        button->shadowSize = 1;
        addControl (*button, editStrip, false);
    }

    groupButton.litColour = juce::Colour (0xff56be48);
    groupButton.foregroundColour = juce::Colour (0xff717c60);
    offsetButton.litColour = juce::Colour (0xffd47e2d);
    offsetButton.foregroundColour = juce::Colour (0xff745c4e);

    flipButton.addActionListener (this);

    logo.setImage (juce::ImageCache::getFromMemory (BinaryData::Kw_Ulka_Logo_png, BinaryData::Kw_Ulka_Logo_pngSize));
    tuneSection.addAndMakeVisible (logo);
}

KwJuce_ULKA_GlobalView::~KwJuce_ULKA_GlobalView()
{
    flipButton.removeActionListener (this);
}

void KwJuce_ULKA_GlobalView::setUpCaption (juce::Label& caption, const juce::String& captionText, juce::Component& parent,
                                           juce::Justification justification)
{
    caption.setText (captionText, juce::dontSendNotification);
    caption.setJustificationType (justification);
    caption.setColour (juce::Label::textColourId, juce::Colours::black);
    // Captions overlap the controls' corners; clicks belong to the controls.
    caption.setInterceptsMouseClicks (false, false);
    parent.addAndMakeVisible (caption);
}

//==============================================================================
const std::array<juce::String, KwJuce_ULKA_GlobalView::numBindings>& KwJuce_ULKA_GlobalView::boundParameterIDs()
{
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
    return { &vco1FrequencyKnob, &vco2FrequencyKnob, &portamentoKnob, &portamentoSplitSwitch,
             &vibratoRateKnob, &vibratoAmountKnob, &vibratoSplitSwitch, &detuneKnob, &vintageKnob,
             &octaveSwitch, &referenceToneButton, &bendRangeDisplay, &masterTuneDisplay };
}

void KwJuce_ULKA_GlobalView::attachParameters (juce::AudioProcessorValueTreeState& state)
{
    jassert (undoManager != nullptr && textDisplay != nullptr);

    groupButton.valueCallback = [this] (float v) {
        setEditMode (v == 1.0f ? group : single);

        if (offsetButton.value == 1.0f)
            offsetButton.setValue (0.0f);
    };

    offsetButton.valueCallback = [this] (float v) {
        setEditMode (v == 1.0f ? offset : single);

        if (groupButton.value == 1.0f)
            groupButton.setValue (0.0f);
    };

    // Seeded with the current value; from here on every change of "EditMode",
    // from any thread, reaches the two buttons on the message thread only.
    editModeListener.attachToParameter (state.getParameter (Global::EditMode));
    editModeListener.setCallback ([this] { showEditMode(); });

    const auto& ids = boundParameterIDs();
    const auto controls = boundControls();

    // The learnable controls lead the binding order.
    for (size_t i = 0; i < learnableControls.size(); ++i)
        learnableControls[i]->parameterID = ids[i];

    for (size_t i = 0; i < attachments.size(); ++i)
        attachments[i] = std::make_unique<GUIAttachment> (state.getParameter (ids[i]), *controls[i], undoManager, textDisplay, true);
}

void KwJuce_ULKA_GlobalView::setEditMode (int mode)
{
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();

    if (auto* parameter = parameters.getParameter (Global::EditMode))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) mode));
}

void KwJuce_ULKA_GlobalView::showEditMode()
{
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
    for (auto* control : learnableControls)
        control->setMIDILearn (learn, state);
}

void KwJuce_ULKA_GlobalView::actionListenerCallback (const juce::String& message)
{
    sendActionMessage (message);
}

//==============================================================================
void KwJuce_ULKA_GlobalView::paint (juce::Graphics& g)
{
    g.fillAll (backgroundColour);
    g.setColour (outlineColour);
    g.drawRect (getLocalBounds(), 1);

    // Joins the two vibrato knobs above their centres; the RATE knob's top
    // and height serve for both legs.
    const auto rate = vibratoRateKnob.getBounds().toFloat();
    const auto amount = vibratoAmountKnob.getBounds().toFloat();
    const auto origin = vibratoSection.getPosition().toFloat();
    const auto foot = origin.y + rate.getY() + 0.125f * rate.getHeight();
    const auto top = origin.y + rate.getY() + 0.065f * rate.getHeight();

    vibratoBracket.clear();
    vibratoBracket.startNewSubPath (origin.x + rate.getCentreX(), foot);
    vibratoBracket.lineTo (origin.x + rate.getCentreX(), top);
    vibratoBracket.lineTo (origin.x + amount.getCentreX(), top);
    vibratoBracket.lineTo (origin.x + amount.getCentreX(), foot);
    g.strokePath (vibratoBracket, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void KwJuce_ULKA_GlobalView::resized()
{
    const auto W = (float) getWidth();
    const auto H = (float) getHeight();

    // The top row's y follows the width, not the height.
    vco1Section.setBounds ((int) (0.05f * W), (int) (0.03f * W), (int) (0.235f * W), (int) (0.34f * H));
    vco2Section.setBounds ((int) (0.325f * W), (int) (0.03f * W), (int) (0.235f * W), (int) (0.34f * H));
    portamentoSection.setBounds ((int) (0.62f * W), (int) (0.03f * W), (int) (0.3375f * W), (int) (0.34f * H));
    vibratoSection.setBounds ((int) (0.05f * W), (int) (0.425f * H), (int) (0.45f * W), (int) (0.34f * H));
    tuneSection.setBounds ((int) (0.535f * W), (int) (0.425f * H), (int) (0.42f * W), (int) (0.5f * H));
    editStrip.setBounds ((int) (0.06f * W), (int) (0.785f * H), (int) (0.43f * W), (int) (0.135f * H));

    for (auto* section : { &vco1Section, &vco2Section, &portamentoSection, &vibratoSection, &tuneSection, &editStrip })
    {
        section->dashLength = (int) (0.01023f * W);
        section->dashGap = (int) (0.006138f * W);
        section->dashThickness = 0.000425f * W;
        section->cornerSize = (int) (0.01593f * W);
        section->repaint();
    }

    const float s = 0.152f * W;
    const auto knobSide = (int) s;
    const auto switchWidth = (int) (0.05f * W);
    const auto switchHeight = (int) (0.135f * W);
    const auto captionWidth = (int) (0.2f * W);
    const auto captionHeight = (int) (0.04f * H);
    const auto splitCaptionWidth = (int) (0.1f * W);
    const auto captionFont = getOptimaFont().withHeight (0.0375f * H);
    const auto titleFont = getOptimaFont().withHeight (0.06f * H);
    const auto titleWidth = vco1Section.getWidth();
    const auto titleHeight = (int) (0.2f * (float) vco1Section.getHeight());
    const auto titleY = 0.11f * (float) vco1Section.getHeight();
    const auto editButtonSide = (int) ((float) (int) (s * 0.35f) * 1.2f);
    const auto referenceToneSide = (int) ((float) (int) (s * 0.35f) * 0.4f);

    for (auto* knob : std::initializer_list<KwJuce_View*> { &vco1FrequencyKnob, &vco2FrequencyKnob, &portamentoKnob,
                                                           &vibratoRateKnob, &vibratoAmountKnob, &detuneKnob, &vintageKnob })
        knob->setSize (knobSide, knobSide);

    for (auto* lever : { &portamentoSplitSwitch, &vibratoSplitSwitch, &octaveSwitch })
        lever->setSize (switchWidth, switchHeight);

    for (auto* caption : { &vco1FrequencyCaption, &vco2FrequencyCaption, &vibratoRateCaption, &vibratoAmountCaption,
                           &detuneCaption, &vintageCaption, &octaveUpCaption, &octaveDownCaption, &bendRangeCaption,
                           &masterTuneCaption, &undoCaption, &redoCaption, &flipCaption, &groupCaption, &offsetCaption })
    {
        caption->setSize (captionWidth, captionHeight);
        caption->setFont (captionFont);
    }

    for (auto* caption : { &portamentoUpperCaption, &portamentoBothCaption, &portamentoLowerCaption,
                           &vibratoUpperCaption, &vibratoBothCaption, &vibratoLowerCaption })
    {
        caption->setSize (splitCaptionWidth, captionHeight);
        caption->setFont (captionFont);
    }

    const std::pair<juce::Label*, KwJuce_View*> titles[] { { &vco1Title, &vco1Section }, { &vco2Title, &vco2Section },
                                                          { &portamentoTitle, &portamentoSection },
                                                          { &vibratoTitle, &vibratoSection }, { &tuneTitle, &tuneSection } };

    for (const auto& [title, section] : titles)
    {
        title->setSize (titleWidth, titleHeight);
        title->setFont (titleFont);
        // The box is the VCO1 section's width: "PORTAMENTO" needs all of it.
        title->setBorderSize ({ 1, 0, 1, 0 });
        centreAt (*title, 0.5f * (float) section->getWidth(), titleY);
    }

    // Oscillator frequencies: the caption sits on the knob's top edge.
    for (const auto& [section, knob, caption] : { std::tuple (&vco1Section, &vco1FrequencyKnob, &vco1FrequencyCaption),
                                                  std::tuple (&vco2Section, &vco2FrequencyKnob, &vco2FrequencyCaption) })
    {
        const auto w = (float) section->getWidth();
        const auto h = (float) section->getHeight();
        centreAt (*knob, 0.5f * w, 0.62f * h);
        caption->setCentrePosition ((int) (0.5f * w), knob->getY());
    }

    const auto placeSplitCaptions = [] (const KwJuce_View& lever, juce::Label& upper, juce::Label& both, juce::Label& lower) {
        const auto x = (float) lever.getX() + 1.85f * (float) lever.getWidth();
        const auto y = (float) lever.getY();
        const auto h = (float) lever.getHeight();
        centreAt (upper, x, y + 0.2f * h);
        centreAt (both, x, y + 0.5f * h);
        centreAt (lower, x, y + 0.82f * h);
    };

    // A knob's caption on its centre line, at a fraction of its height.
    const auto placeKnobCaptions = [] (std::initializer_list<std::pair<KwJuce_View*, juce::Label*>> pairs, float fraction) {
        for (const auto& [knob, caption] : pairs)
            centreAt (*caption, (float) knob->getBounds().getCentreX(), (float) knob->getY() + fraction * (float) knob->getHeight());
    };

    // Centres each component at fractions of its section's width and height.
    const auto placeInSection = [] (const KwJuce_View& section, std::initializer_list<std::tuple<juce::Component*, float, float>> places) {
        for (const auto& [component, fx, fy] : places)
            centreAt (*component, fx * (float) section.getWidth(), fy * (float) section.getHeight());
    };

    placeInSection (portamentoSection, { { &portamentoKnob, 0.3f, 0.6f }, { &portamentoSplitSwitch, 0.65f, 0.6f } });
    placeSplitCaptions (portamentoSplitSwitch, portamentoUpperCaption, portamentoBothCaption, portamentoLowerCaption);

    placeInSection (vibratoSection, { { &vibratoRateKnob, 0.15f, 0.635f }, { &vibratoAmountKnob, 0.45f, 0.635f },
                                      { &vibratoSplitSwitch, 0.7f, 0.635f } });
    placeKnobCaptions ({ { &vibratoRateKnob, &vibratoRateCaption }, { &vibratoAmountKnob, &vibratoAmountCaption } }, 0.85f);
    placeSplitCaptions (vibratoSplitSwitch, vibratoUpperCaption, vibratoBothCaption, vibratoLowerCaption);

    {
        const auto w = (float) tuneSection.getWidth();
        const auto h = (float) tuneSection.getHeight();
        placeInSection (tuneSection, { { &detuneKnob, 0.2f, 0.43f }, { &vintageKnob, 0.8f, 0.43f }, { &octaveSwitch, 0.5f, 0.43f } });
        placeKnobCaptions ({ { &detuneKnob, &detuneCaption }, { &vintageKnob, &vintageCaption } }, 0.09f);

        // Above the switch, not on its top edge: the lever's frame hid the
        // lower half of the words.
        octaveUpCaption.setTopLeftPosition (octaveSwitch.getBounds().getCentreX() - captionWidth / 2, octaveSwitch.getY() - captionHeight);
        octaveDownCaption.setCentrePosition (octaveSwitch.getBounds().getCentreX(), octaveSwitch.getBottom());

        const auto displayWidth = (int) (0.24f * w);
        const auto displayHeight = (int) (0.2f * h);

        for (const auto& [display, x, caption] : { std::tuple (&bendRangeDisplay, 0.2f, &bendRangeCaption),
                                                   std::tuple (&masterTuneDisplay, 0.8f, &masterTuneCaption) })
        {
            display->setSize (displayWidth, displayHeight);
            centreAt (*display, x * w, 0.8f * h);
            centreAt (*caption, (float) display->getBounds().getCentreX(), (float) display->getY() + 1.25f * (float) displayHeight);
        }

        referenceToneButton.setBounds (masterTuneDisplay.getRight() - referenceToneSide, masterTuneDisplay.getY(),
                                       referenceToneSide, referenceToneSide);

        logo.setSize ((int) (0.27f * w), (int) (0.23f * h));
        centreAt (logo, 0.5f * w, 0.8f * h);
        layOutReferenceToneCaption (W, H);
    }

    {
        const auto x = (float) editStrip.getX();
        const auto y = (float) editStrip.getY();
        const auto w = (float) editStrip.getWidth();
        const auto h = (float) editStrip.getHeight();
        const std::pair<KwJuce_ULKA_ImageButton*, juce::Label*> strip[] { { &undoButton, &undoCaption }, { &redoButton, &redoCaption },
                                                                          { &flipButton, &flipCaption }, { &groupButton, &groupCaption },
                                                                          { &offsetButton, &offsetCaption } };
        auto fraction = 0.1f;

        for (const auto& [button, caption] : strip)
        {
            button->setSize (editButtonSide, editButtonSide);
            centreAt (*button, fraction * w, 0.5f * h);
            centreAt (*caption, x + fraction * w, y + 1.2f * h);
            fraction += 0.2f;
        }

        // Lit only while pressed.
        undoButton.toggle = false;
        redoButton.toggle = false;
    }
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
    const auto top = (int) std::ceil (knob.getCentreY() + 0.4f * knob.getWidth());
    const auto downOctWords = (float) octaveDownCaption.getBounds().getCentreX()
                            + 0.5f * octaveDownCaption.getFont().getStringWidthFloat (octaveDownCaption.getText());
    const auto gap = juce::jmax (2, (int) (0.01f * W));
    const auto left = juce::jmax (logo.getRight(), (int) std::ceil (downOctWords)) + gap;
    const auto right = tuneSection.getWidth() - tuneSection.cornerSize / 2;
    const auto height = juce::jmax (0, display.getY() - top);
    const auto roomWidth = (float) (right - left - border.getLeftAndRight());

    auto captionFont = getOptimaFont().withHeight (juce::jmin (0.0375f * H, (float) (height - border.getTopAndBottom())));
    const auto needed = captionFont.getStringWidthFloat (caption.getText());

    if (needed > roomWidth && needed > 0.0f)
        captionFont = captionFont.withHeight (captionFont.getHeight() * juce::jmax (0.0f, roomWidth) / needed);

    caption.setFont (captionFont.withHeight (juce::jmax (1.0f, captionFont.getHeight())));
    caption.setJustificationType (juce::Justification::centredRight);

    const auto width = juce::jmin (right - left, (int) std::ceil (caption.getFont().getStringWidthFloat (caption.getText()))
                                                 + border.getLeftAndRight());
    caption.setBounds (juce::jmax (0, right - width), display.getY() - height, juce::jmax (0, width), height);
}
