/*
 * Builds and lays out the front panel of a voice module: five dashed boxes (both VCOs, the VCF
 * with its mixer, both envelopes) holding knobs, switches and captions, and a row of panel buttons
 * beneath. The constructor creates everything, fills the knob and switch lists and gives each
 * control its parameter ID from idPrefix and a suffix; binding to parameters goes through the base
 * panel's attachment lists. The LFO rate knob carries two attachments, free and synced, and
 * toggleLfoRateAttachment keeps one of them active. resized derives a Sizes set from width, height
 * and the zoom flag, places each box's controls at fractions of the box, then places captions at
 * fractions of their controls.
 */
#include "modules/KwJuce_ULKA_TAVOFrontPanel.h"

#include "controls/LayoutTable.h"
#include "engine/voice/SimpleVoice.h"
#include "modules/UndoFreeAttachment.h"
#include "params/ParameterSuffix.h"

namespace
{
namespace PS = ParameterSuffix;

const auto black = juce::Colour (0xff000000);

// Captions are centred black text, set without notifying the label's listeners.
void setUpCaption (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, black);
}

// Each label is set up and added in list order; later children are drawn in front of earlier ones,
// so the order of calls decides which overlaps show.
void addCaptions (juce::Component& parent, std::initializer_list<std::pair<juce::Label*, juce::String>> captions)
{
    for (const auto& [label, text] : captions)
    {
        setUpCaption (*label, text);
        parent.addAndMakeVisible (label);
    }
}

// Adds in list order, which is also the stacking order.
void addChildren (juce::Component& parent, std::initializer_list<juce::Component*> children)
{
    for (auto* child : children)
        parent.addAndMakeVisible (child);
}

void setFont (std::initializer_list<juce::Label*> labels, const juce::Font& font)
{
    for (auto* label : labels)
        label->setFont (font);
}

using CentredPlacement::px;

// A box's own area, for the controls in it.
juce::Rectangle<double> inside (const juce::Component& c) { return c.getLocalBounds().toDouble(); }

// Captions placed on a control, as fractions of its bounds.
void placeOn (const juce::Component& c, std::initializer_list<LayoutRow<double>> captions)
{
    // Uses the control's bounds in its parent's coordinates, so the captions must be children of
    // that same parent; fractions outside 0 to 1 put a caption beyond the control's edges.
    placeAll (captions, c.getBounds().toDouble());
}

// The three captions of a modulation source switch, on its top edge: at its
// left end, its middle and its right end.
void placeSourceCaptions (const juce::Component& s, juce::Label& left, juce::Label& middle, juce::Label& right,
                          double U, int height)
{
    // The left caption sits just past the left end at -0.0225, and the widths shrink from U to 0.9
    // U to 0.8 U across the three.
    placeOn (s, { { &left, -0.0225, 0.0, px (U), height },
                  { &middle, 0.5, 0.0, px (0.9 * U), height },
                  { &right, 1.0, 0.0, px (0.8 * U), height } });
}

// Sets the top value before the starting value, so the starting value is given against the new
// range.
void makeSwitch (KwJuce_ULKA_Switch& s, float maximum, float value)
{
    s.maximum = maximum;
    s.setValue (value);
}

// VCO 1 and VCO 2: knobs, captions, then the switch.
void setUpOscillator (KwJuce_View& section, int number, KwJuce_ULKA_LargeKnob& frequency, KwJuce_ULKA_SmallKnob& mod,
                      KwJuce_ULKA_SmallKnob& pulseWidth, KwJuce_ULKA_Switch& source,
                      KwJuce_ULKA_TAVOFrontPanel::OscillatorCaptions& c)
{
    // Knobs go in before captions, so a caption that overlaps a knob is drawn over it; the switch
    // goes in last, in front of its captions.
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

    // The frequency knob spans -24 to 24, centred on zero.
    frequency.minimum = -24.0f;
    frequency.maximum = 24.0f;
    frequency.stepOnRightOrCtrlDrag = true;
    frequency.centreClickIsFine = true;
    mod.arrows = true;
    pulseWidth.arrows = true;
    // The source switch runs 0 to 2 and starts at 1, under the middle of its three captions.
    makeSwitch (source, 2.0f, 1.0f);
}
}

KwJuce_ULKA_TAVOFrontPanel::KwJuce_ULKA_TAVOFrontPanel (int module, UlkaAudioProcessor& owner,
                                                        juce::AudioProcessorValueTreeState& state)
    : KwJuce_ULKA_Panel (module, owner, state)
{
    // Application-wide, as the panel's look asks; the panel's own captions
    // get the Optima face in resized() whatever this resolves to.
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName (defaultSansSerifTypefaceName);

    // The title carries the module number, e.g. "TAVO 3".
    setUpCaption (frontTitleLabel, "TAVO " + juce::String (moduleNumber));
    addAndMakeVisible (frontTitleLabel);

    // The five boxes share one dashed style; resized rescales dash length, gap, thickness and
    // corners to the panel's width.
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

    // Both oscillators are built the same way, differing only in number, controls and caption set.
    setUpOscillator (vco1Section, 1, vco1FrequencyKnob, vco1ModKnob, vco1PulseWidthKnob, vco1ModSourceSwitch, vco1Captions);
    setUpOscillator (vco2Section, 2, vco2FrequencyKnob, vco2ModKnob, vco2PulseWidthKnob, vco2ModSourceSwitch, vco2Captions);
    setUpFilter();

    // ENV1 (the amplifier's): knobs, then captions; ENV2 the other way round.
    addChildren (env1Section, { &env1AttackKnob, &env1DecayKnob, &env1SustainKnob });
    // ENV1's captions are drawn in front of its knobs, while ENV2's knobs are drawn in front of
    // its captions.
    addCaptions (env1Section, { { &env1Captions.title, "ENV1" }, { &vcaLabel, "(VCA)" }, { &env1Captions.attack, "ATTACK" },
                                { &env1Captions.decay, "DECAY" }, { &env1Captions.sustain, "SUSTAIN" } });
    addCaptions (env2Section, { { &env2Captions.title, "ENV2" }, { &env2Captions.attack, "ATTACK" },
                                { &env2Captions.decay, "DECAY" }, { &env2Captions.sustain, "SUSTAIN" } });
    addChildren (env2Section, { &env2AttackKnob, &env2DecayKnob, &env2SustainKnob });

    setUpPanelControls();

    // PLAY passes its value, cut to an int, on to playPad.
    frontPlayLed.valueCallback = [this] (float v) { playPad (v); };

    frontZoomButton.addActionListener (this);
    frontLockButton.addActionListener (this);

    // Lists and IDs are made in the constructor, so they exist when the owning module reads
    // parameterID for host indexes right after building its panels.
    createComponentLists();
    setComponentIDs();

    // Only the attack and decay knobs are skewed; the sustain knobs are left as they are.
    for (auto* knob : { &env1AttackKnob, &env2AttackKnob, &env1DecayKnob, &env2DecayKnob })
        knob->skewed = true;

    // resized swaps in the zoom logo while the panel is zoomed.
    logoImage.setImage (images.logoGraphic);
    addAndMakeVisible (logoImage);
}

void KwJuce_ULKA_TAVOFrontPanel::setUpFilter()
{
    // Seven knobs, the filter captions, two switches, the mixer captions.
    addChildren (vcfSection, { &vcfFrequencyKnob, &vcfResonanceKnob, &vcfModKnob, &vcfModeKnob,
                               &vco1MixKnob, &vco2MixKnob, &vco3MixKnob });
    auto& f = vcfCaptions;
    addCaptions (vcfSection, { { &f.title, "VCF" }, { &f.frequency, "FREQUENCY" }, { &f.mod, "MOD" },
                               { &f.minus, "-" }, { &f.plus, "+" }, { &f.envelope, "ENV\n2" },
                               { &f.vco3, "VCO3\n." }, { &f.lfo, "LFO\n1" }, { &f.resonance, "RESONANCE" },
                               { &f.notch, "NOTCH" }, { &f.lp, "LP" }, { &f.hp, "HP" }, { &f.bp, "BP" } });
    // The two switches go in after the filter captions and before the mixer captions, so they
    // stack between the two.
    addChildren (vcfSection, { &vcfModSourceSwitch, &bandpassSwitch });
    addCaptions (vcfSection, { { &f.vco1, "VCO1" }, { &f.vco1Saw, "SAW" }, { &f.vco1Pulse, "PUL" },
                               { &f.vco2, "VCO2" }, { &f.vco2Saw, "SAW" }, { &f.vco2Pulse, "PUL" },
                               { &f.vco3Mix, "VCO3" }, { &f.vco3Wave, "WAV" }, { &f.vco3Noise, "NOI" } });

    // These knobs show arrows, as the oscillators' mod and pulse width knobs do.
    for (auto* knob : { &vcfModKnob, &vcfModeKnob, &vco1MixKnob, &vco2MixKnob, &vco3MixKnob })
        knob->arrows = true;

    // Mixer knobs default to halfway between the two waves named at the ends of their scales.
    for (auto* knob : { &vco1MixKnob, &vco2MixKnob, &vco3MixKnob })
        knob->defaultValue = 0.5f;

    // The mod source switch has the oscillators' 0 to 2 range and middle start; the band-pass
    // switch runs 0 to 1 and starts at 0.
    makeSwitch (vcfModSourceSwitch, 2.0f, 1.0f);
    makeSwitch (bandpassSwitch, 1.0f, 0.0f);
}

// Builds the controls that sit on the panel itself rather than in a box.
void KwJuce_ULKA_TAVOFrontPanel::setUpPanelControls()
{
    // The oscillator sync caption sits across the gap between the two VCO
    // boxes and hides their dashed edges there.
    addCaptions (*this, { { &oscSyncLabel, "SYNC" }, { &oscSyncOnLabel, "ON" }, { &lfoSyncLabel, "SYNC" },
                          { &lfoRateLabel, "LFO1\nRATE" } });
    oscSyncLabel.setColour (juce::Label::backgroundColourId, getColourFromHex ("EAE2D6"));
    // These are placed in resized against the panel's own bounds or against the boxes' bounds.
    addChildren (*this, { &lfoRateKnob, &oscSyncSwitch, &copyButton, &pasteButton, &frontZoomButton, &frontPlayLed,
                          &lfoSyncSwitch, &frontLockButton, &soloButton, &muteButton });
    addCaptions (*this, { { &copyLabel, "COPY" }, { &pasteLabel, "PASTE" }, { &zoomLabel, "ZOOM" },
                          { &lockLabel, "LOCK" }, { &soloLabel, "SOLO" }, { &muteLabel, "MUTE" } });

    // All six panel buttons get the same small shadow.
    for (auto* button : std::initializer_list<KwJuce_ULKA_Button*> { &copyButton, &pasteButton, &frontZoomButton,
                                                                      &frontLockButton, &soloButton, &muteButton })
        button->shadowSize = 2;

    // COPY and PASTE are commands, not states: they never stay lit.
    copyButton.toggle = false;
    pasteButton.toggle = false;

    // Each lamp uses one colour for both its on and its lit state.
    const std::pair<KwJuce_ULKA_Button*, juce::Colour> lamps[] { { &frontLockButton, juce::Colour (0xffffffff) },
                                                                { &soloButton, getColourFromHex ("56BE48") },
                                                                { &muteButton, getColourFromHex ("2E6DDA") } };
    for (const auto& [button, colour] : lamps)
    {
        button->onColour = colour;
        button->litColour = colour;
    }
}

KwJuce_ULKA_TAVOFrontPanel::~KwJuce_ULKA_TAVOFrontPanel()
{
    // Listeners are removed before the attachments go, and the mute listener is detached so its
    // callback no longer touches ampKnob.
    frontZoomButton.removeActionListener (this);
    frontLockButton.removeActionListener (this);
    muteListener.attachToParameter (nullptr);
    destroyAttachments();
}

//==============================================================================
void KwJuce_ULKA_TAVOFrontPanel::setComponentIDs()
{
    // Pairs of control and suffix; the loop below sets each control's parameterID to idPrefix
    // followed by the suffix. COPY, PASTE, ZOOM and PLAY get no ID here.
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
    // Knobs bound to one parameter each; lfoRateKnob is left out because it has two attachments,
    // and it joins only the full knobs list.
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
    // Both attachments are stored in oneToManyAttachments under their suffixes, which is how
    // toggleLfoRateAttachment finds them; only the third argument differs between the calls.
    addOneToManyAttachment (lfoRateKnob, PS::TAVO::LFOSYNCRATE, false);
    addOneToManyAttachment (lfoRateKnob, PS::TAVO::lforate, true);
    // The free rate until refreshComponents looks at the sync switch.
    toggleLfoRateAttachment (false);
}

void KwJuce_ULKA_TAVOFrontPanel::toggleLfoRateAttachment (bool synced)
{
    // If either attachment is missing, e.g. before createOneToManyAttachments has run, nothing
    // changes.
    const auto synchronised = oneToManyAttachments.find (PS::TAVO::LFOSYNCRATE);
    const auto free = oneToManyAttachments.find (PS::TAVO::lforate);

    if (synchronised == oneToManyAttachments.end() || free == oneToManyAttachments.end())
        return;

    // Example: with synced true, the free rate is deactivated, the knob stops being continuous,
    // and then the synced rate is activated.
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
    // The base refresh runs first; the LFO rate attachment is then chosen again from the sync
    // parameter, where any plain value other than 0 means synced.
    KwJuce_ULKA_Panel::refreshComponents();

    // The parameter itself, not the parameter state's cache, which misses
    // what the engine's links set silently.
    if (const auto* sync = parameterState.getParameter (lfoSyncSwitch.parameterID))
        toggleLfoRateAttachment (sync->convertFrom0to1 (sync->getValue()) != 0.0f);
}

void KwJuce_ULKA_TAVOFrontPanel::attachGlobalParameters()
{
    // Four panel buttons bound through UndoFreeAttachment; a button whose parameter does not exist
    // is left unbound.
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
    // Modules 1 to 4 use the lower group's amp, modules 5 to 8 the upper group's.
    const auto& groupAmp = moduleNumber <= 4 ? PS::Global::LowerModuleAmp : PS::Global::UpperModuleAmp;
    const auto* amp = parameterState.getRawParameterValue (groupAmp);
    // Shown as muted when MUTE is on or the group amp is exactly 0; without a group amp parameter
    // only MUTE counts.
    return muteListener.getValue() != 0.0f || (amp != nullptr && amp->load() == 0.0f);
}

void KwJuce_ULKA_TAVOFrontPanel::setAmpKnob (KwJuce_Knob* knob)
{
    // knob may be null: the mute listener is still attached, but its callback then highlights
    // nothing. Each call re-attaches the listener and replaces its callback.
    ampKnob = knob;
    muteListener.attachToParameter (parameterState.getParameter (idPrefix + PS::TAVO::Mute));
    muteListener.setCallback ([this]
    {
        if (ampKnob == nullptr)
            return;

        ampKnob->mutedHighlight = isShownMuted();
        ampKnob->repaint();
    });

    // Shows the current state at once instead of waiting for the next change.
    if (ampKnob != nullptr)
    {
        ampKnob->mutedHighlight = isShownMuted();
        ampKnob->repaint();
    }
}

void KwJuce_ULKA_TAVOFrontPanel::playPad (float v)
{
    // The note goes out before the checks below, so the cycling mode never stops the pad from
    // playing.
    sendNoteOnToProcesor (static_cast<int> (v));

    // Reads a parameter's plain value as an int; a missing parameter reads as -1, which fails both
    // tests below and skips the cycle request. When both tests pass, module 3 asks the allocator
    // for position 2, as positions count from 0; with no allocator nothing is requested.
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
// The layout's standard sizes and fonts, from the panel's width and height.
struct KwJuce_ULKA_TAVOFrontPanel::Sizes
{
    // Example at 800 by 600: U is 100, V is 21, a knob is about 111, a switch is 96 by 32, a
    // two-way switch 64 wide, the title font 27 high and captions 16.2, or 15 when zoomed.
    Sizes (double W, double H, bool zoomed)
        : U (0.125 * W), V (0.035 * H),
          knob (px (0.1388 * W)),
          switchWidth (px (0.12 * W)),
          twoWayWidth (px (0.12 * W / 3 + 0.12 * W / 3)),
          switchHeight (px (0.04 * W)),
          oneLineWidth (px (U)),
          oneLineHeight (px (V)),
          twoLineHeight (px (V + V)),
          titleWidth (px (5 * U)),
          titleHeight (px (1.2 * V)),
          title (optima (0.045 * H)),
          caption (optima (zoomed ? 0.025 * H : 0.027 * H)),
          ends (optima (0.025 * H))
    {
    }

    static juce::Font optima (double height)
    {
        return KwJuce_View::getOptimaFont().withHeight (static_cast<float> (height));
    }

    // A caption's width unit and its line height.
    double U, V;
    int knob, switchWidth, twoWayWidth, switchHeight;
    int oneLineWidth, oneLineHeight, twoLineHeight, titleWidth, titleHeight;
    juce::Font title, caption, ends;
};

void KwJuce_ULKA_TAVOFrontPanel::resized()
{
    // The zoom state is read from the zoom button at every layout, and it also sets the bottom
    // row's sizes.
    zoomed = frontZoomButton.getEffectiveValue() != 0.0f;

    const double W = getWidth();
    const double H = getHeight();
    const Sizes z (W, H, zoomed);

    // Dashes scale with width: at 800 wide they are 12 px long, with gaps of about 7 px, 0.64 px
    // thick and 24 px corners.
    for (auto* box : { &vco1Section, &vco2Section, &vcfSection, &env1Section, &env2Section })
    {
        box->dashLength = px (0.015 * W);
        box->dashThickness = static_cast<float> (0.0008 * W);
        box->dashGap = px (0.009 * W);
        box->cornerSize = px (0.03 * W);
    }

    // The VCO boxes span 4 to 24% and 28 to 48% of the width and the filter box 52 to 96%, all
    // from 8% down to 69% of the height.
    vco1Section.setBoundsRelative (0.04f, 0.08f, 0.2f, 0.61f);
    vco2Section.setBoundsRelative (0.28f, 0.08f, 0.2f, 0.61f);
    vcfSection.setBoundsRelative (0.52f, 0.08f, 0.44f, 0.61f);
    env1Section.setBoundsRelative (0.06f, 0.705f, 0.36f, 0.195f);
    env2Section.setBoundsRelative (0.54f, 0.705f, 0.36f, 0.195f);
    // Re-centring overrides the x given above: ENV1 is 0.36 W wide and centred at 0.26 W, so it
    // starts at 0.08 W; a vertical centre half its height below 0.705 H keeps its top at 0.705 H.
    env1Section.setCentrePosition (px (0.26 * W), px (env1Section.getHeight() / 2 + 0.705 * H));
    env2Section.setCentrePosition (px (0.74 * W), px (env2Section.getHeight() / 2 + 0.705 * H));

    frontTitleLabel.setFont (z.title);
    logoImage.setImage (zoomed ? images.zoomLogoGraphic : images.logoGraphic);
    // The title spans the whole width near the top; the logo is a square 8% of the width.
    placeAll ({ { &frontTitleLabel, 0.5, 0.036, getWidth(), px (0.2 * H) },
                { &logoImage, 0.7375, 0.265, px (0.08 * W), px (0.08 * W) } },
              inside (*this));

    layOutOscillator (vco1Section, vco1FrequencyKnob, vco1ModKnob, vco1ModSourceSwitch, vco1PulseWidthKnob, vco1Captions, z);
    layOutOscillator (vco2Section, vco2FrequencyKnob, vco2ModKnob, vco2ModSourceSwitch, vco2PulseWidthKnob, vco2Captions, z);
    layOutFilter (z);

    // ENV1 puts all three knobs at 0.68 of its box height; ENV2 puts attack and decay at 0.675 and
    // sustain at 0.67.
    layOutEnvelope (env1Section, env1AttackKnob, env1DecayKnob, env1SustainKnob, env1Captions, 0.68, 0.68, z);
    // (VCA) sits at ENV1's upper right with its own font height, 0.026 of the panel height,
    // instead of the caption font.
    placeAll ({ { &vcaLabel, 0.71, 0.155, z.oneLineWidth, z.oneLineHeight } }, inside (env1Section));
    vcaLabel.setFont (Sizes::optima (0.026 * H));
    layOutEnvelope (env2Section, env2AttackKnob, env2DecayKnob, env2SustainKnob, env2Captions, 0.675, 0.67, z);

    layOutLfoAndSync (z);
    // Runs after the boxes are placed, since the bottom row measures against the VCO boxes'
    // bounds.
    layOutBottomRow (z);
}

void KwJuce_ULKA_TAVOFrontPanel::layOutOscillator (KwJuce_View& box, KwJuce_ULKA_LargeKnob& frequency,
                                                   KwJuce_ULKA_SmallKnob& mod, KwJuce_ULKA_Switch& source,
                                                   KwJuce_ULKA_SmallKnob& pulseWidth, OscillatorCaptions& c,
                                                   const Sizes& z)
{
    const auto knob = z.knob;
    const auto one = z.oneLineWidth;
    const auto two = px (z.U + z.U);
    const auto line = z.oneLineHeight;

    // Fractions are of the box: frequency at 24% down, mod at 50%, the source switch at 70%, pulse
    // width at 88% and the title at 5.5%.
    placeAll ({ { &frequency, 0.5, 0.24, knob, knob },
                { &mod, 0.5, 0.5, knob, knob },
                { &source, 0.5, 0.7, z.switchWidth, z.switchHeight },
                { &pulseWidth, 0.5, 0.88, knob, knob },
                { &c.title, 0.5, 0.055, z.titleWidth, z.titleHeight } },
              inside (box));

    // A negative fraction puts the caption just above the knob's top edge.
    placeOn (frequency, { { &c.frequency, 0.5, -0.025, px (3 * z.U), line } });
    // MOD goes over the knob's top, and FQ and PW go at its lower left and right, the ends of its
    // scale.
    placeOn (mod, { { &c.mod, 0.5, 0.05, one, line }, { &c.fq, 0.2, 0.85, one, line }, { &c.pw, 0.8, 0.85, one, line } });
    placeSourceCaptions (source, c.envelope, c.vco3, c.lfo, z.U, z.twoLineHeight);
    placeOn (pulseWidth, { { &c.pulseWidth, 0.5, 0.05, two, line },
                           { &c.low, 0.2, 0.85, two, line },
                           { &c.high, 0.8, 0.85, two, line } });

    // Fonts are set at each layout, since Sizes changes with panel height and zoom.
    c.title.setFont (z.title);
    setFont ({ &c.frequency, &c.mod, &c.fq, &c.pw, &c.envelope, &c.vco3, &c.lfo, &c.pulseWidth, &c.low, &c.high },
             z.caption);
}

void KwJuce_ULKA_TAVOFrontPanel::layOutFilter (const Sizes& z)
{
    auto& c = vcfCaptions;
    const auto knob = z.knob;
    const auto one = z.oneLineWidth;
    const auto line = z.oneLineHeight;

    // The filter on the left and right columns, the mixer across the bottom.
    placeAll ({ { &vcfFrequencyKnob, 0.225, 0.24, knob, knob },
                { &vcfModKnob, 0.225, 0.5, knob, knob },
                { &vcfModSourceSwitch, 0.225, 0.7, z.switchWidth, z.switchHeight },
                { &vcfResonanceKnob, 0.775, 0.24, knob, knob },
                { &vcfModeKnob, 0.775, 0.5, knob, knob },
                { &bandpassSwitch, 0.775, 0.7, z.twoWayWidth, z.switchHeight },
                { &vco1MixKnob, 0.225, 0.88, knob, knob },
                { &vco2MixKnob, 0.5, 0.88, knob, knob },
                { &vco3MixKnob, 0.775, 0.88, knob, knob },
                { &c.title, 0.5, 0.055, z.titleWidth, z.titleHeight } },
              inside (vcfSection));

    placeOn (vcfFrequencyKnob, { { &c.frequency, 0.5, -0.025, px (3 * z.U), line } });
    placeOn (vcfModKnob, { { &c.mod, 0.49, 0.05, one, line }, { &c.minus, 0.2, 0.85, one, line },
                           { &c.plus, 0.8, 0.85, one, line } });
    placeSourceCaptions (vcfModSourceSwitch, c.envelope, c.vco3, c.lfo, z.U, z.twoLineHeight);
    placeOn (vcfResonanceKnob, { { &c.resonance, 0.5, -0.025, px (3 * z.U), line } });
    placeOn (vcfModeKnob, { { &c.notch, 0.5, 0.05, one, line }, { &c.lp, 0.2, 0.85, one, line },
                            { &c.hp, 0.8, 0.85, one, line } });
    // BP sits to the right of the band-pass switch, centred at 1.15 of its width.
    placeOn (bandpassSwitch, { { &c.bp, 1.15, 0.5, one, line } });

    // Each mixer knob: its source over it, the source's two waves at the ends of its scale.
    placeOn (vco1MixKnob, { { &c.vco1, 0.5, 0.05, one, line }, { &c.vco1Saw, 0.25, 0.85, one, line },
                            { &c.vco1Pulse, 0.75, 0.85, one, line } });
    placeOn (vco2MixKnob, { { &c.vco2, 0.5, 0.05, one, line }, { &c.vco2Saw, 0.25, 0.85, one, line },
                            { &c.vco2Pulse, 0.75, 0.85, one, line } });
    placeOn (vco3MixKnob, { { &c.vco3Mix, 0.5, 0.05, one, line }, { &c.vco3Wave, 0.25, 0.85, one, line },
                            { &c.vco3Noise, 0.75, 0.85, one, line } });

    c.title.setFont (z.title);
    setFont ({ &c.frequency, &c.mod, &c.envelope, &c.vco3, &c.lfo, &c.resonance, &c.notch, &c.lp, &c.hp, &c.bp,
               &c.vco1, &c.vco2, &c.vco3Mix },
             z.caption);
    // The scale-end captions take the ends font, whose height does not change with zoom.
    setFont ({ &c.minus, &c.plus, &c.vco1Saw, &c.vco1Pulse, &c.vco2Saw, &c.vco2Pulse, &c.vco3Wave, &c.vco3Noise },
             z.ends);
}

// row places attack and decay and sustainRow places sustain, both as fractions of the box's
// height.
void KwJuce_ULKA_TAVOFrontPanel::layOutEnvelope (KwJuce_View& box, KwJuce_ULKA_SmallKnob& attack,
                                                 KwJuce_ULKA_SmallKnob& decay, KwJuce_ULKA_SmallKnob& sustain,
                                                 EnvelopeCaptions& c, double row, double sustainRow, const Sizes& z)
{
    const auto knob = z.knob;
    const auto wide = px (1.5 * z.U);
    const auto line = z.oneLineHeight;

    placeAll ({ { &attack, 0.17, row, knob, knob },
                { &decay, 0.5, row, knob, knob },
                { &sustain, 0.83, sustainRow, knob, knob },
                { &c.title, 0.5, 0.15, z.titleWidth, z.titleHeight } },
              inside (box));

    placeOn (attack, { { &c.attack, 0.5, 0.05, wide, line } });
    placeOn (decay, { { &c.decay, 0.5, 0.05, wide, line } });
    placeOn (sustain, { { &c.sustain, 0.5, 0.05, wide, line } });

    c.title.setFont (z.title);
    setFont ({ &c.attack, &c.decay, &c.sustain }, z.caption);
}

void KwJuce_ULKA_TAVOFrontPanel::layOutLfoAndSync (const Sizes& z)
{
    const auto one = z.oneLineWidth;
    const auto line = z.oneLineHeight;

    // The LFO rate between the envelopes, the oscillator sync across the gap
    // between the VCO boxes.
    placeAll ({ { &lfoRateKnob, 0.5, 0.78, z.knob, z.knob } }, inside (*this));
    // These switches are placed straight from panel fractions: oscillator sync runs from 23.25% to
    // 29.25% of the width, across the gap between VCO 1, which ends at 24%, and VCO 2, which
    // starts at 28%.
    lfoSyncSwitch.setBoundsRelative (0.47f, 0.855f, 0.06f, 0.04f);
    oscSyncSwitch.setBoundsRelative (0.2325f, 0.265f, 0.06f, 0.04f);

    placeOn (oscSyncSwitch, { { &oscSyncLabel, 0.5, -0.3, px (0.8 * z.U), line },
                              { &oscSyncOnLabel, 1.25, 0.5, one, line } });
    placeOn (lfoSyncSwitch, { { &lfoSyncLabel, 0.5, -0.3, one, line } });

    // The rate caption hangs from the knob's top by a twentieth of the sync
    // switch's height.
    const auto& knob = lfoRateKnob;
    // Needs lfoSyncSwitch's bounds, so the switches must be placed first.
    CentredPlacement::place (lfoRateLabel, px (1.5 * z.U), px (3 * z.V), px (knob.getX() + 0.5 * knob.getWidth()),
                             px (knob.getY() + 0.05 * lfoSyncSwitch.getHeight()));

    setFont ({ &oscSyncLabel, &oscSyncOnLabel, &lfoRateLabel, &lfoSyncLabel }, z.caption);
}

void KwJuce_ULKA_TAVOFrontPanel::layOutBottomRow (const Sizes& z)
{
    const double W = getWidth();
    const double H = getHeight();
    // When zoomed, buttons shrink from 5.75% to 4.5% of the width and PLAY from 6.5% to 5.25%, and
    // captions sit further below, at 1.3 instead of 1.175 of the button's height.
    const int b = px ((zoomed ? 0.045 : 0.0575) * W);
    const int d = px ((zoomed ? 0.0525 : 0.065) * W);
    const double below = zoomed ? 1.3 : 1.175;

    // The panel's height, over the width of a box or a button.
    const auto column = [H] (const juce::Component& c) { return juce::Rectangle<double> (c.getX(), 0.0, c.getWidth(), H); };

    // COPY under VCO 1 and ZOOM under VCO 2; LOCK and MUTE as far right of
    // the middle as those two are right of the left edge, and an eighth of a
    // button further.
    placeAll ({ { &copyButton, 0.5, 0.94, b, b } }, column (vco1Section));
    // ZOOM uses the VCO 2 column, so both VCO boxes must already be placed in this layout.
    placeAll ({ { &frontZoomButton, 0.5, 0.94, b, b } }, column (vco2Section));
    // PASTE, PLAY and SOLO sit across the whole panel at 26%, 50% and 74% of its width.
    placeAll ({ { &pasteButton, 0.26, 0.94, b, b },
                { &frontPlayLed, 0.5, 0.94, d, d },
                { &soloButton, 0.74, 0.94, b, b } },
              inside (*this));
    // Uses COPY's new bounds, so COPY must be placed first. Example at 800 wide with 46 px
    // buttons: COPY is centred at 112 and starts at 89, so LOCK's column starts at 489 and LOCK is
    // centred near 489 + 0.125 × 46, about 495.
    placeAll ({ { &frontLockButton, 0.125, 0.94, b, b } }, column (copyButton).translated (W / 2, 0.0));
    placeAll ({ { &muteButton, 0.125, 0.94, b, b } }, column (frontZoomButton).translated (W / 2, 0.0));

    // PASTE's caption sits at 0.55 across its button; the other captions are centred.
    const std::tuple<juce::Label*, const juce::Component*, double> captions[] {
        { &copyLabel, &copyButton, 0.5 },        { &pasteLabel, &pasteButton, 0.55 },
        { &zoomLabel, &frontZoomButton, 0.5 },   { &lockLabel, &frontLockButton, 0.5 },
        { &soloLabel, &soloButton, 0.5 },        { &muteLabel, &muteButton, 0.5 },
    };

    // Each caption goes under its button and takes the caption font.
    for (const auto& [label, button, x] : captions)
    {
        placeOn (*button, { { label, x, below, z.oneLineWidth, z.oneLineHeight } });
        label->setFont (z.caption);
    }
}
