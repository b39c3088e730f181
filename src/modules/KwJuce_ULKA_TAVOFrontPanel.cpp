#include "modules/KwJuce_ULKA_TAVOFrontPanel.h"

#include "engine/voice/SimpleVoice.h"
#include "modules/UndoFreeAttachment.h"
#include "params/ParameterSuffix.h"

namespace
{
namespace PS = ParameterSuffix;

const auto black = juce::Colour (0xff000000);

void setUpCaption (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, black);
}

void addCaptions (juce::Component& parent, std::initializer_list<std::pair<juce::Label*, juce::String>> captions)
{
    for (const auto& [label, text] : captions)
    {
        setUpCaption (*label, text);
        parent.addAndMakeVisible (label);
    }
}

void addChildren (juce::Component& parent, std::initializer_list<juce::Component*> children)
{
    for (auto* child : children)
        parent.addAndMakeVisible (child);
}

// Every layout size and coordinate: worked out in floating point, truncated.
int px (double v) { return static_cast<int> (v); }

double width (const juce::Component& c) { return c.getWidth(); }
double height (const juce::Component& c) { return c.getHeight(); }

// A component of the given size with its centre at (x, y) of its parent.
void place (juce::Component& c, int w, int h, int x, int y)
{
    c.setSize (w, h);
    c.setCentrePosition (x, y);
}

// The point at the fractions (fx, fy) of a component's bounds.
juce::Point<int> at (const juce::Component& c, double fx, double fy)
{
    return { px (c.getX() + fx * width (c)), px (c.getY() + fy * height (c)) };
}

void place (juce::Component& c, int w, int h, juce::Point<int> centre) { place (c, w, h, centre.x, centre.y); }

void makeSwitch (KwJuce_ULKA_Switch& s, float maximum, float value)
{
    s.maximum = maximum;
    s.setValue (value);
}
}

KwJuce_ULKA_TAVOFrontPanel::KwJuce_ULKA_TAVOFrontPanel (int module, UlkaAudioProcessor& owner,
                                                        juce::AudioProcessorValueTreeState& state)
    : KwJuce_ULKA_Panel (module, owner, state)
{
    // Application-wide, as the panel's look asks; the panel's own captions
    // get the Optima face in resized() whatever this resolves to.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName (defaultSansSerifTypefaceName);

    setUpCaption (frontTitleLabel, "TAVO " + juce::String (moduleNumber));
    addAndMakeVisible (frontTitleLabel);

    for (auto* section : { &vco1Section, &vco2Section, &vcfSection, &env1Section, &env2Section })
    {
        addAndMakeVisible (section);
        section->dashedOutline = true;
        section->cornerSize = 10;
        section->dashLength = 2;
        section->outlineColour = black;
        section->backgroundColour = getColourFromHex ("EAE2D6");
    }

    // The filter box lets the panel's face show through.
    vcfSection.backgroundColour = juce::Colour (0x00ffffff);

    // VCO 1 and VCO 2: knobs, captions, then the switch.
    const auto buildOscillator = [] (KwJuce_View& section, int number, KwJuce_ULKA_LargeKnob& frequency,
                                     KwJuce_ULKA_SmallKnob& mod, KwJuce_ULKA_SmallKnob& pulseWidth,
                                     KwJuce_ULKA_Switch& source, OscillatorCaptions& c)
    {
        addChildren (section, { &frequency, &mod, &pulseWidth });
        const juce::String n (number);
        addCaptions (section, { { &c.title, "VCO " + n },
                                { &c.frequency, "FREQUENCY" },
                                { &c.mod, "MOD" + n },
                                { &c.fq, "FQ" },
                                { &c.pw, "PW" },
                                { &c.envelope, "ENV\n" + n },
                                { &c.vco3, "VCO3\n." },
                                { &c.lfo, "LFO\n1" },
                                { &c.pulseWidth, "PULSE WIDTH" },
                                { &c.low, "10%" },
                                { &c.high, "90%" } });
        section.addAndMakeVisible (source);

        frequency.minimum = -24.0f;
        frequency.maximum = 24.0f;
        frequency.stepOnRightOrCtrlDrag = true;
        frequency.centreClickIsFine = true;
        mod.arrows = true;
        pulseWidth.arrows = true;
        makeSwitch (source, 2.0f, 1.0f);
    };

    buildOscillator (vco1Section, 1, vco1FrequencyKnob, vco1ModKnob, vco1PulseWidthKnob, vco1ModSourceSwitch, vco1Captions);
    buildOscillator (vco2Section, 2, vco2FrequencyKnob, vco2ModKnob, vco2PulseWidthKnob, vco2ModSourceSwitch, vco2Captions);

    // VCF: seven knobs, the filter captions, two switches, the mixer captions.
    addChildren (vcfSection, { &vcfFrequencyKnob, &vcfResonanceKnob, &vcfModKnob, &vcfModeKnob,
                               &vco1MixKnob, &vco2MixKnob, &vco3MixKnob });
    auto& f = vcfCaptions;
    addCaptions (vcfSection, { { &f.title, "VCF" }, { &f.frequency, "FREQUENCY" }, { &f.mod, "MOD" },
                               { &f.minus, "-" }, { &f.plus, "+" }, { &f.envelope, "ENV\n2" },
                               { &f.vco3, "VCO3\n." }, { &f.lfo, "LFO\n1" }, { &f.resonance, "RESONANCE" },
                               { &f.notch, "NOTCH" }, { &f.lp, "LP" }, { &f.hp, "HP" }, { &f.bp, "BP" } });
    addChildren (vcfSection, { &vcfModSourceSwitch, &bandpassSwitch });
    addCaptions (vcfSection, { { &f.vco1, "VCO1" }, { &f.vco1Saw, "SAW" }, { &f.vco1Pulse, "PUL" },
                               { &f.vco2, "VCO2" }, { &f.vco2Saw, "SAW" }, { &f.vco2Pulse, "PUL" },
                               { &f.vco3Mix, "VCO3" }, { &f.vco3Wave, "WAV" }, { &f.vco3Noise, "NOI" } });

    for (auto* knob : { &vcfModKnob, &vcfModeKnob, &vco1MixKnob, &vco2MixKnob, &vco3MixKnob })
        knob->arrows = true;

    for (auto* knob : { &vco1MixKnob, &vco2MixKnob, &vco3MixKnob })
        knob->defaultValue = 0.5f;

    makeSwitch (vcfModSourceSwitch, 2.0f, 1.0f);
    makeSwitch (bandpassSwitch, 1.0f, 0.0f);

    // ENV1 (the amplifier's): knobs, then captions; ENV2 the other way round.
    addChildren (env1Section, { &env1AttackKnob, &env1DecayKnob, &env1SustainKnob });
    addCaptions (env1Section, { { &env1Captions.title, "ENV1" }, { &vcaLabel, "(VCA)" }, { &env1Captions.attack, "ATTACK" },
                                { &env1Captions.decay, "DECAY" }, { &env1Captions.sustain, "SUSTAIN" } });
    addCaptions (env2Section, { { &env2Captions.title, "ENV2" }, { &env2Captions.attack, "ATTACK" },
                                { &env2Captions.decay, "DECAY" }, { &env2Captions.sustain, "SUSTAIN" } });
    addChildren (env2Section, { &env2AttackKnob, &env2DecayKnob, &env2SustainKnob });

    // Panel level. The oscillator sync caption sits across the gap between
    // the two VCO boxes and hides their dashed edges there.
    addCaptions (*this, { { &oscSyncLabel, "SYNC" }, { &oscSyncOnLabel, "ON" }, { &lfoSyncLabel, "SYNC" },
                          { &lfoRateLabel, "LFO1\nRATE" } });
    oscSyncLabel.setColour (juce::Label::backgroundColourId, getColourFromHex ("EAE2D6"));
    addChildren (*this, { &lfoRateKnob, &oscSyncSwitch, &copyButton, &pasteButton, &frontZoomButton, &frontPlayLed,
                          &lfoSyncSwitch, &frontLockButton, &soloButton, &muteButton });
    addCaptions (*this, { { &copyLabel, "COPY" }, { &pasteLabel, "PASTE" }, { &zoomLabel, "ZOOM" },
                          { &lockLabel, "LOCK" }, { &soloLabel, "SOLO" }, { &muteLabel, "MUTE" } });

    for (auto* button : std::initializer_list<KwJuce_ULKA_Button*> { &copyButton, &pasteButton, &frontZoomButton,
                                                                      &frontLockButton, &soloButton, &muteButton })
        button->shadowSize = 2;

    // COPY and PASTE are commands, not states: they never stay lit.
    copyButton.toggle = false;
    pasteButton.toggle = false;

    const std::pair<KwJuce_ULKA_Button*, juce::Colour> lamps[] { { &frontLockButton, juce::Colour (0xffffffff) },
                                                                { &soloButton, getColourFromHex ("56BE48") },
                                                                { &muteButton, getColourFromHex ("2E6DDA") } };
    for (const auto& [button, colour] : lamps)
    {
        button->onColour = colour;
        button->litColour = colour;
    }

    frontPlayLed.valueCallback = [this] (float v) { playPad (v); };

    frontZoomButton.addActionListener (this);
    frontLockButton.addActionListener (this);

    createComponentLists();
    setComponentIDs();

    for (auto* knob : { &env1AttackKnob, &env2AttackKnob, &env1DecayKnob, &env2DecayKnob })
        knob->skewed = true;

    logoImage.setImage (images.logoGraphic);
    addAndMakeVisible (logoImage);
}

KwJuce_ULKA_TAVOFrontPanel::~KwJuce_ULKA_TAVOFrontPanel()
{
    frontZoomButton.removeActionListener (this);
    frontLockButton.removeActionListener (this);
    muteListener.attachToParameter (nullptr);
    destroyAttachments();
}

//==============================================================================
void KwJuce_ULKA_TAVOFrontPanel::setComponentIDs()
{
    const std::pair<KwJuce_View*, const juce::String&> ids[] {
        { &vco1FrequencyKnob, PS::TAVO::vco1freq },
        { &vco2FrequencyKnob, PS::TAVO::vco2freq },
        { &vco1PulseWidthKnob, PS::TAVO::vco1pulse },
        { &vco2PulseWidthKnob, PS::TAVO::vco2pulse },
        { &vco1ModKnob, PS::TAVO::vco1mod },
        { &vco2ModKnob, PS::TAVO::vco2mod },
        { &vcfFrequencyKnob, PS::TAVO::vcfcutoff },
        { &vcfResonanceKnob, PS::TAVO::vcfresonance },
        { &vcfModKnob, PS::TAVO::vcfmoddepth },
        { &vcfModeKnob, PS::TAVO::vcfmode },
        { &vco1MixKnob, PS::TAVO::vco1mix },
        { &vco2MixKnob, PS::TAVO::vco2mix },
        { &vco3MixKnob, PS::TAVO::VCO3MX },
        { &env1AttackKnob, PS::TAVO::env1attack },
        { &env1DecayKnob, PS::TAVO::env1decay },
        { &env1SustainKnob, PS::TAVO::env1sustain },
        { &env2AttackKnob, PS::TAVO::env2attack },
        { &env2DecayKnob, PS::TAVO::env2decay },
        { &env2SustainKnob, PS::TAVO::env2sustain },
        { &lfoRateKnob, PS::TAVO::lforate },
        { &vco1ModSourceSwitch, PS::TAVO::vco1modsource },
        { &vco2ModSourceSwitch, PS::TAVO::vco2modsource },
        { &vcfModSourceSwitch, PS::TAVO::vcfmodsource },
        { &bandpassSwitch, PS::TAVO::Bandpass },
        { &lfoSyncSwitch, PS::TAVO::LFOSYNC },
        { &oscSyncSwitch, PS::TAVO::oscsync },
        { &soloButton, PS::TAVO::Solo },
        { &muteButton, PS::TAVO::Mute },
        { &frontLockButton, PS::TAVO::lock },
    };

    for (const auto& [control, suffix] : ids)
        control->parameterID = idPrefix + suffix;
}

void KwJuce_ULKA_TAVOFrontPanel::createComponentLists()
{
    singleParameterKnobs = { &vco1FrequencyKnob, &vco2FrequencyKnob, &vco1PulseWidthKnob, &vco2PulseWidthKnob,
                             &vco1ModKnob,       &vco2ModKnob,       &vcfFrequencyKnob,   &vcfResonanceKnob,
                             &vcfModKnob,        &vcfModeKnob,       &vco1MixKnob,        &vco2MixKnob,
                             &vco3MixKnob,       &env1AttackKnob,    &env1DecayKnob,      &env1SustainKnob,
                             &env2AttackKnob,    &env2DecayKnob,     &env2SustainKnob };
    knobs = singleParameterKnobs;
    knobs.push_back (&lfoRateKnob);
    switches = { &vco1ModSourceSwitch, &vco2ModSourceSwitch, &vcfModSourceSwitch,
                 &bandpassSwitch,      &lfoSyncSwitch,       &oscSyncSwitch };
}

//==============================================================================
void KwJuce_ULKA_TAVOFrontPanel::createOneToManyAttachments()
{
    addOneToManyAttachment (lfoRateKnob, PS::TAVO::LFOSYNCRATE, false);
    addOneToManyAttachment (lfoRateKnob, PS::TAVO::lforate, true);
    // The free rate until refreshComponents looks at the sync switch.
    toggleLfoRateAttachment (false);
}

void KwJuce_ULKA_TAVOFrontPanel::toggleLfoRateAttachment (bool synced)
{
    const auto synchronised = oneToManyAttachments.find (PS::TAVO::LFOSYNCRATE);
    const auto free = oneToManyAttachments.find (PS::TAVO::lforate);

    if (synchronised == oneToManyAttachments.end() || free == oneToManyAttachments.end())
        return;

    auto& chosen = synced ? *synchronised->second : *free->second;
    auto& other = synced ? *free->second : *synchronised->second;

    // The knob rounds what it shows while it is not continuous: the flag is
    // set before the chosen rate's value reaches it.
    other.setActive (false);
    lfoRateKnob.continuous = ! synced;
    chosen.setActive (true);
}

void KwJuce_ULKA_TAVOFrontPanel::refreshComponents()
{
    KwJuce_ULKA_Panel::refreshComponents();

    // The parameter itself, not the parameter state's cache, which misses
    // what the engine's links set silently.
    if (const auto* sync = parameterState.getParameter (lfoSyncSwitch.parameterID))
        toggleLfoRateAttachment (sync->convertFrom0to1 (sync->getValue()) != 0.0f);
}

void KwJuce_ULKA_TAVOFrontPanel::attachGlobalParameters()
{
    const std::pair<const juce::String&, KwJuce_View*> buttons[] { { PS::TAVO::Mute, &muteButton },
                                                                  { PS::TAVO::Solo, &soloButton },
                                                                  { PS::TAVO::copy, &copyButton },
                                                                  { PS::TAVO::paste, &pasteButton } };

    for (const auto& [suffix, button] : buttons)
        if (auto* parameter = parameterState.getParameter (idPrefix + suffix))
            plainAttachments.push_back (std::make_unique<UndoFreeAttachment> (parameter, *button, textDisplay, parameterState));
}

//==============================================================================
bool KwJuce_ULKA_TAVOFrontPanel::isShownMuted() const
{
    const auto& groupAmp = moduleNumber <= 4 ? PS::Global::LowerModuleAmp : PS::Global::UpperModuleAmp;
    const auto* amp = parameterState.getRawParameterValue (groupAmp);
    return muteListener.getValue() != 0.0f || (amp != nullptr && amp->load() == 0.0f);
}

void KwJuce_ULKA_TAVOFrontPanel::setAmpKnob (KwJuce_Knob* knob)
{
    ampKnob = knob;
    muteListener.attachToParameter (parameterState.getParameter (idPrefix + PS::TAVO::Mute));
    muteListener.setCallback ([this]
    {
        if (ampKnob == nullptr)
            return;

        ampKnob->mutedHighlight = isShownMuted();
        ampKnob->repaint();
    });

    if (ampKnob != nullptr)
    {
        ampKnob->mutedHighlight = isShownMuted();
        ampKnob->repaint();
    }
}

void KwJuce_ULKA_TAVOFrontPanel::playPad (float v)
{
    sendNoteOnToProcesor (static_cast<int> (v));

    const auto plain = [this] (const juce::String& id)
    {
        const auto* raw = parameterState.getRawParameterValue (id);
        return raw != nullptr ? static_cast<int> (raw->load()) : -1;
    };

    // Only polyphonic cycling without continuous cycling goes on from the
    // module that was played by hand.
    if (plain (PS::Keyboard::KeyboardPolyCycle) != 0 || plain (PS::Keyboard::KeyboardVoiceMode) != 1)
        return;

    // The allocator belongs to the audio thread: it takes the request at the
    // start of its next block, before that block's notes.
    if (auto* allocator = processor.getVoiceAllocator())
        allocator->requestCyclePosition (moduleNumber - 1);
}

//==============================================================================
void KwJuce_ULKA_TAVOFrontPanel::resized()
{
    zoomed = frontZoomButton.getEffectiveValue() != 0.0f;

    const double W = getWidth();
    const double H = getHeight();
    const double k = 0.1388 * W;
    const double U = 0.125 * W;
    const double V = 0.035 * H;

    const auto optima = [] (double h) { return KwJuce_View::getOptimaFont().withHeight (static_cast<float> (h)); };
    const auto titleFont = optima (0.045 * H);
    const auto endFont = optima (0.025 * H);

    place (frontTitleLabel, getWidth(), px (0.2 * H), px (0.5 * W), px (0.036 * H));
    frontTitleLabel.setFont (titleFont);

    const auto setOutline = [&] (KwJuce_View& box)
    {
        box.dashLength = px (0.015 * W);
        box.dashThickness = static_cast<float> (0.0008 * W);
        box.dashGap = px (0.009 * W);
        box.cornerSize = px (0.03 * W);
    };

    for (auto* box : { &vco1Section, &vco2Section, &vcfSection, &env1Section, &env2Section })
        setOutline (*box);

    vco1Section.setBoundsRelative (0.04f, 0.08f, 0.2f, 0.61f);
    vco2Section.setBoundsRelative (0.28f, 0.08f, 0.2f, 0.61f);
    vcfSection.setBoundsRelative (0.52f, 0.08f, 0.44f, 0.61f);
    env1Section.setBoundsRelative (0.06f, 0.705f, 0.36f, 0.195f);
    env2Section.setBoundsRelative (0.54f, 0.705f, 0.36f, 0.195f);
    env1Section.setCentrePosition (px (0.26 * W), px (env1Section.getHeight() / 2 + 0.705 * H));
    env2Section.setCentrePosition (px (0.74 * W), px (env2Section.getHeight() / 2 + 0.705 * H));

    place (logoImage, px (0.08 * W), px (0.08 * W), px (0.7375 * W), px (0.265 * H));

    const auto captionFont = optima (zoomed ? 0.025 * H : 0.027 * H);
    logoImage.setImage (zoomed ? images.zoomLogoGraphic : images.logoGraphic);

    const int knob = px (k);
    const int switchWidth = px (0.12 * W);
    const int switchHeight = px (0.04 * W);
    const int oneLineWidth = px (U);
    const int oneLineHeight = px (V);
    const int twoLineHeight = px (V + V);

    const auto caption = [&] (juce::Label& label, int w, int h, juce::Point<int> centre, const juce::Font& labelFont)
    {
        place (label, w, h, centre);
        label.setFont (labelFont);
    };

    const auto sectionTitle = [&] (juce::Label& label, int x, int y)
    {
        place (label, px (5 * U), px (1.2 * V), x, y);
        label.setFont (titleFont);
    };

    // The three captions of a modulation source switch, on its top edge: at
    // its left end, its middle and its right end.
    const auto sourceCaptions = [&] (const KwJuce_ULKA_Switch& s, juce::Label& left, juce::Label& middle, juce::Label& right)
    {
        caption (left, oneLineWidth, twoLineHeight, { px (s.getX() - 0.0225 * width (s)), s.getY() }, captionFont);
        caption (middle, px (0.9 * U), twoLineHeight, { s.getX() + s.getWidth() / 2, s.getY() }, captionFont);
        caption (right, px (0.8 * U), twoLineHeight, { s.getRight(), s.getY() }, captionFont);
    };

    // Captions on a knob: its name near its top, its two ends low at its sides.
    const auto knobCaptions = [&] (const juce::Component& knobControl, juce::Label& name, int nameWidth, double nameX,
                                   juce::Label& low, juce::Label& high, int endWidth, double lowX, double highX,
                                   const juce::Font& endsFont)
    {
        caption (name, nameWidth, oneLineHeight, at (knobControl, nameX, 0.05), captionFont);
        caption (low, endWidth, oneLineHeight, at (knobControl, lowX, 0.85), endsFont);
        caption (high, endWidth, oneLineHeight, at (knobControl, highX, 0.85), endsFont);
    };

    // VCO 1 and VCO 2.
    const auto layOutOscillator = [&] (KwJuce_View& s, KwJuce_ULKA_LargeKnob& frequency, KwJuce_ULKA_SmallKnob& mod,
                                       KwJuce_ULKA_Switch& source, KwJuce_ULKA_SmallKnob& pulseWidth, OscillatorCaptions& c)
    {
        const double w = s.getWidth(), h = s.getHeight();
        place (frequency, knob, knob, px (0.5 * w), px (0.24 * h));
        place (mod, knob, knob, px (0.5 * w), px (0.5 * h));
        place (source, switchWidth, switchHeight, px (0.5 * w), px (0.7 * h));
        place (pulseWidth, knob, knob, px (0.5 * w), px (0.88 * h));

        sectionTitle (c.title, s.getWidth() / 2, px (0.055 * h));
        caption (c.frequency, px (3 * U), oneLineHeight, at (frequency, 0.5, -0.025), captionFont);
        knobCaptions (mod, c.mod, oneLineWidth, 0.5, c.fq, c.pw, oneLineWidth, 0.2, 0.8, captionFont);
        sourceCaptions (source, c.envelope, c.vco3, c.lfo);
        knobCaptions (pulseWidth, c.pulseWidth, px (U + U), 0.5, c.low, c.high, px (U + U), 0.2, 0.8, captionFont);
    };

    layOutOscillator (vco1Section, vco1FrequencyKnob, vco1ModKnob, vco1ModSourceSwitch, vco1PulseWidthKnob, vco1Captions);
    layOutOscillator (vco2Section, vco2FrequencyKnob, vco2ModKnob, vco2ModSourceSwitch, vco2PulseWidthKnob, vco2Captions);

    // VCF: filter on the left and right columns, the mixer across the bottom.
    {
        const double w = vcfSection.getWidth(), h = vcfSection.getHeight();
        auto& c = vcfCaptions;

        place (vcfFrequencyKnob, knob, knob, px (0.225 * w), px (0.24 * h));
        place (vcfModKnob, knob, knob, px (0.225 * w), px (0.5 * h));
        place (vcfModSourceSwitch, switchWidth, switchHeight, px (0.225 * w), px (0.7 * h));
        sectionTitle (c.title, px (0.5 * w), px (0.055 * h));
        caption (c.frequency, px (3 * U), oneLineHeight, at (vcfFrequencyKnob, 0.5, -0.025), captionFont);
        knobCaptions (vcfModKnob, c.mod, oneLineWidth, 0.49, c.minus, c.plus, oneLineWidth, 0.2, 0.8, endFont);
        sourceCaptions (vcfModSourceSwitch, c.envelope, c.vco3, c.lfo);

        place (vcfResonanceKnob, knob, knob, px (0.775 * w), px (0.24 * h));
        place (vcfModeKnob, knob, knob, px (0.775 * w), px (0.5 * h));
        place (bandpassSwitch, px (0.12 * W / 3 + 0.12 * W / 3), switchHeight, px (0.775 * w), px (0.7 * h));
        caption (c.resonance, px (3 * U), oneLineHeight, at (vcfResonanceKnob, 0.5, -0.025), captionFont);
        knobCaptions (vcfModeKnob, c.notch, oneLineWidth, 0.5, c.lp, c.hp, oneLineWidth, 0.2, 0.8, captionFont);
        caption (c.bp, oneLineWidth, oneLineHeight, at (bandpassSwitch, 1.15, 0.5), captionFont);

        const std::tuple<KwJuce_ULKA_SmallKnob*, double, juce::Label*, juce::Label*, juce::Label*> mixers[] {
            { &vco1MixKnob, 0.225, &c.vco1, &c.vco1Saw, &c.vco1Pulse },
            { &vco2MixKnob, 0.5, &c.vco2, &c.vco2Saw, &c.vco2Pulse },
            { &vco3MixKnob, 0.775, &c.vco3Mix, &c.vco3Wave, &c.vco3Noise },
        };

        for (const auto& [mixKnob, fx, name, low, high] : mixers)
        {
            place (*mixKnob, knob, knob, px (fx * w), px (0.88 * h));
            knobCaptions (*mixKnob, *name, oneLineWidth, 0.5, *low, *high, oneLineWidth, 0.25, 0.75, endFont);
        }
    }

    // ENV1 and ENV2.
    const auto layOutEnvelope = [&] (KwJuce_View& s, KwJuce_ULKA_SmallKnob& attack, KwJuce_ULKA_SmallKnob& decay,
                                     KwJuce_ULKA_SmallKnob& sustain, EnvelopeCaptions& c, double r, double rSustain)
    {
        const double w = s.getWidth(), h = s.getHeight();
        place (attack, knob, knob, px (0.17 * w), px (r * h));
        place (decay, knob, knob, px (0.5 * w), px (r * h));
        place (sustain, knob, knob, px (0.83 * w), px (rSustain * h));
        sectionTitle (c.title, s.getWidth() / 2, px (0.15 * h));

        for (const auto& [k2, label] : { std::pair<KwJuce_View*, juce::Label*> { &attack, &c.attack },
                                         { &decay, &c.decay }, { &sustain, &c.sustain } })
            caption (*label, px (1.5 * U), oneLineHeight, at (*k2, 0.5, 0.05), captionFont);
    };

    layOutEnvelope (env1Section, env1AttackKnob, env1DecayKnob, env1SustainKnob, env1Captions, 0.68, 0.68);
    caption (vcaLabel, oneLineWidth, oneLineHeight,
             { px (0.71 * env1Section.getWidth()), px (0.155 * env1Section.getHeight()) }, optima (0.026 * H));
    layOutEnvelope (env2Section, env2AttackKnob, env2DecayKnob, env2SustainKnob, env2Captions, 0.675, 0.67);

    // The LFO rate between the envelopes, the oscillator sync across the gap
    // between the VCO boxes.
    place (lfoRateKnob, knob, knob, getWidth() / 2, px (0.78 * H));
    lfoSyncSwitch.setBoundsRelative (0.47f, 0.855f, 0.06f, 0.04f);
    oscSyncSwitch.setBoundsRelative (0.2325f, 0.265f, 0.06f, 0.04f);
    caption (oscSyncLabel, px (0.8 * U), oneLineHeight, at (oscSyncSwitch, 0.5, -0.3), captionFont);
    caption (oscSyncOnLabel, oneLineWidth, oneLineHeight, at (oscSyncSwitch, 1.25, 0.5), captionFont);
    caption (lfoRateLabel, px (1.5 * U), px (3 * V),
             { px (lfoRateKnob.getX() + 0.5 * width (lfoRateKnob)),
               px (lfoRateKnob.getY() + 0.05 * height (lfoSyncSwitch)) },
             captionFont);
    caption (lfoSyncLabel, oneLineWidth, oneLineHeight, at (lfoSyncSwitch, 0.5, -0.3), captionFont);

    // The bottom row.
    const int b = px ((zoomed ? 0.045 : 0.0575) * W);
    const int d = px ((zoomed ? 0.0525 : 0.065) * W);
    const double f = zoomed ? 1.3 : 1.175;
    const int y = px (0.94 * H);

    place (copyButton, b, b, vco1Section.getX() + vco1Section.getWidth() / 2, y);
    place (frontZoomButton, b, b, vco2Section.getX() + vco2Section.getWidth() / 2, y);
    place (pasteButton, b, b, px (0.26 * W), y);
    place (frontPlayLed, d, d, getWidth() / 2, y);
    place (frontLockButton, b, b, px (W / 2 + copyButton.getX() + 0.125 * width (copyButton)), y);
    place (soloButton, b, b, px (0.74 * W), y);
    place (muteButton, b, b, px (W / 2 + frontZoomButton.getX() + 0.125 * width (frontZoomButton)), y);

    const std::tuple<juce::Label*, const juce::Component*, double> buttonCaptions[] {
        { &copyLabel, &copyButton, 0.5 },        { &pasteLabel, &pasteButton, 0.55 },
        { &zoomLabel, &frontZoomButton, 0.5 },   { &lockLabel, &frontLockButton, 0.5 },
        { &soloLabel, &soloButton, 0.5 },        { &muteLabel, &muteButton, 0.5 },
    };

    for (const auto& [label, button, fx] : buttonCaptions)
        caption (*label, oneLineWidth, oneLineHeight, at (*button, fx, f), captionFont);
}
