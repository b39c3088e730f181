#include "modules/KwJuce_ULKA_TAVOFrontPanel.h"

#include "controls/AsyncAudioParameterListener.h"
#include "editor/lookandfeel/KwJuce_ULKA_DefaultLookAndFeel.h"
#include "engine/voice/SimpleVoice.h"
#include "modules/FrontPanelTestSupport.h"
#include "modules/PassiveAttachment.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using FrontPanel = KwJuce_ULKA_TAVOFrontPanel;
using ulka::test::FrontPanels;
using ulka::test::mouseAt;
using ulka::test::near;
using ulka::test::pumpMessages;
using ulka::test::renderComponent;

std::vector<juce::String> suffixesOf (const std::vector<KwJuce_View*>& controls, int module)
{
    std::vector<juce::String> suffixes;

    for (auto* c : controls)
    {
        EXPECT_TRUE (c->parameterID.startsWith ("voice" + juce::String (module))) << c->parameterID;
        suffixes.push_back (c->parameterID.substring (6));
    }

    return suffixes;
}

//==============================================================================
TEST (ModuleFrontPanel, ListsCarryTheModulesParametersInTheSameOrderOnEveryModule)
{
    FrontPanels bank;
    auto& panel = bank.panel (3);

    const std::vector<juce::String> knobSuffixes {
        "vco1frequency", "vco2frequency", "vco1pulse",   "vco2pulse",   "vco1mod",     "vco2mod",  "vcfcutoff",
        "vcfresonance",  "vcfmoddepth",   "vcfmode",     "vco1mix",     "vco2mix",     "VCO3MX",   "env1attack",
        "env1decay",     "env1sustain",   "env2attack",  "env2decay",   "env2sustain", "lforate"
    };
    const std::vector<juce::String> switchSuffixes { "vco1modsource", "vco2modsource", "vcfmodsource",
                                                     "Bandpass",      "lfosync",       "oscsync" };

    EXPECT_EQ (suffixesOf (panel.knobs, 3), knobSuffixes);
    EXPECT_EQ (suffixesOf (panel.switches, 3), switchSuffixes);

    // The single-parameter knobs: all but the LFO rate knob, in the same order.
    const std::vector<KwJuce_View*> single (panel.knobs.begin(), panel.knobs.end() - 1);
    EXPECT_EQ (panel.singleParameterKnobs, single);
    EXPECT_EQ (panel.knobs.back(), &panel.lfoRateKnob);

    // Exactly the drifting knobs are passive; the LFO rate knob has no binding of its own there.
    ASSERT_EQ (panel.knobAttachments.size(), 19u);
    std::vector<juce::String> passive;
    for (auto& a : panel.knobAttachments)
    {
        EXPECT_NE (&a->getParameter(), &bank.parameter ("voice3lforate"));
        if (dynamic_cast<PassiveAttachment*> (a.get()) != nullptr)
            passive.push_back (a->getSuffix());
    }
    EXPECT_EQ (passive, (std::vector<juce::String> { "vco1frequency", "vco2frequency", "vcfmode", "VCO3MX" }));
    EXPECT_EQ (panel.switchAttachments.size(), 6u);
    EXPECT_EQ (panel.oneToManyAttachments.size(), 2u);

    // Buttons: solo, mute and lock carry IDs; the others none.
    EXPECT_EQ (panel.soloButton.parameterID, "voice3solo");
    EXPECT_EQ (panel.muteButton.parameterID, "voice3mute");
    EXPECT_EQ (panel.frontLockButton.parameterID, "voice3lock");
    for (auto* none : std::initializer_list<KwJuce_View*> { &panel.copyButton, &panel.pasteButton, &panel.frontZoomButton,
                                                            &panel.frontPlayLed })
        EXPECT_TRUE (none->parameterID.isEmpty());
    EXPECT_EQ (panel.frontTitleLabel.getText(), "TAVO 3");

    // Another module: lists of the same length, entry by entry on the same suffix.
    auto& other = bank.panel (7);
    EXPECT_EQ (suffixesOf (other.knobs, 7), knobSuffixes);
    EXPECT_EQ (suffixesOf (other.switches, 7), switchSuffixes);
    EXPECT_EQ (other.getAllComponents().size(), 26u);

    // Every caption of every box, in the order the boxes stack them.
    const auto captionsOf = [] (juce::Component& box)
    {
        juce::StringArray texts;
        for (auto* child : box.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                texts.add (label->getText());
        return texts;
    };
    const auto vco = [] (const juce::String& n)
    {
        return juce::StringArray { "VCO " + n, "FREQUENCY", "MOD" + n, "FQ", "PW", "ENV\n" + n,
                                   "VCO3\n.", "LFO\n1", "PULSE WIDTH", "10%", "90%" };
    };
    EXPECT_EQ (captionsOf (other.vco1Section), vco ("1"));
    EXPECT_EQ (captionsOf (other.vco2Section), vco ("2"));
    EXPECT_EQ (captionsOf (other.vcfSection),
               juce::StringArray ({ "VCF", "FREQUENCY", "MOD", "-", "+", "ENV\n2", "VCO3\n.", "LFO\n1", "RESONANCE",
                                    "NOTCH", "LP", "HP", "BP", "VCO1", "SAW", "PUL", "VCO2", "SAW", "PUL", "VCO3",
                                    "WAV", "NOI" }));
    EXPECT_EQ (captionsOf (other.env1Section), juce::StringArray ({ "ENV1", "(VCA)", "ATTACK", "DECAY", "SUSTAIN" }));
    EXPECT_EQ (captionsOf (other.env2Section), juce::StringArray ({ "ENV2", "ATTACK", "DECAY", "SUSTAIN" }));
    EXPECT_EQ (captionsOf (other),
               juce::StringArray ({ "TAVO 7", "SYNC", "ON", "SYNC", "LFO1\nRATE", "COPY", "PASTE", "ZOOM", "LOCK",
                                    "SOLO", "MUTE" }));

    // The envelope times turn with a cubic response; the others linearly.
    for (auto* knob : panel.knobs)
    {
        const bool time = knob->parameterID.contains ("attack") || knob->parameterID.contains ("decay");
        EXPECT_EQ (knob->skewed, time) << knob->parameterID;
    }
}

TEST (ModuleFrontPanel, LfoRateKnobFollowsTheSyncSwitch)
{
    FrontPanels bank;
    bank.setHost ("voice3lfosync", 1.0f);
    bank.setHost ("voice3lforate", 3.3f);
    pumpMessages();
    for (auto& p : bank.panels)
        p->refreshComponents();

    auto& panel = bank.panel (3);
    auto& knob = panel.lfoRateKnob;
    const auto freeRate = bank.host (3, "lforate");
    const auto syncedBefore = bank.host (3, "LFOSYNCRATE");

    EXPECT_EQ (knob.parameterID, "voice3LFOSYNCRATE");
    EXPECT_FALSE (knob.continuous);
    EXPECT_EQ (knob.maximum, 15.0f);

    FrontPanels::drag (knob, 40.0f);

    const auto synced = bank.host (3, "LFOSYNCRATE");
    EXPECT_GT (synced, syncedBefore);
    EXPECT_EQ (synced, std::floor (synced)); // whole tempo divisions
    EXPECT_EQ (knob.value, synced);
    EXPECT_EQ (bank.host (3, "lforate"), freeRate);

    // Sync off: at once the knob edits the free rate, continuously.
    bank.setHost ("voice3lfosync", 0.0f);
    EXPECT_EQ (knob.parameterID, "voice3lforate");
    EXPECT_TRUE (knob.continuous);
    EXPECT_NEAR (knob.value, freeRate, 1.0e-4f);

    FrontPanels::drag (knob, 3.0f);
    EXPECT_NE (bank.host (3, "lforate"), freeRate);
    EXPECT_NE (bank.host (3, "lforate"), std::floor (bank.host (3, "lforate")));
    EXPECT_EQ (bank.host (3, "LFOSYNCRATE"), synced);
}

TEST (ModuleFrontPanel, GroupModeMirrorsTheLfoRateOnlyBetweenKnobsOnTheSameRate)
{
    FrontPanels bank;
    for (int m = 1; m <= 8; ++m)
        bank.setHost (FrontPanels::id (m, "lfosync"), m == 4 ? 0.0f : 1.0f);
    bank.setEditMode (UlkaAudioProcessor::groupEditMode);
    const auto freeKnobBefore = bank.panel (4).lfoRateKnob.value;

    FrontPanels::drag (bank.panel (3).lfoRateKnob, 60.0f);

    const auto moved = bank.panel (3).lfoRateKnob.value;
    EXPECT_GT (moved, 0.0f);
    for (int m : { 1, 2, 5, 8 })
        EXPECT_EQ (bank.panel (m).lfoRateKnob.value, moved) << "module " << m;
    EXPECT_EQ (bank.panel (4).lfoRateKnob.value, freeKnobBefore);
    EXPECT_EQ (bank.panel (4).lfoRateKnob.parameterID, "voice4lforate");
}

//==============================================================================
// MUTE, SOLO, COPY and PASTE stay out of the undo history even when the state
// files its values while a knob drag's transaction is open; and the same
// buttons of the other modules never follow them.
TEST (ModuleFrontPanel, ButtonEditsLeaveUndoToTheKnobs)
{
    const std::pair<const char*, KwJuce_ULKA_Button FrontPanel::*> buttons[] {
        { "mute", &FrontPanel::muteButton },
        { "solo", &FrontPanel::soloButton },
        { "copy", &FrontPanel::copyButton },
        { "paste", &FrontPanel::pasteButton },
    };

    for (const auto& [suffix, member] : buttons)
    {
        SCOPED_TRACE (suffix);
        FrontPanels bank;
        bank.setEditMode (UlkaAudioProcessor::groupEditMode);
        auto& panel = bank.panel (3);
        auto& undo = bank.processor->getUndoManager();
        const auto cutoffBefore = bank.host (3, "vcfcutoff");
        undo.clearUndoHistory();

        FrontPanels::drag (panel.vcfFrequencyKnob, 50.0f);
        ASSERT_NE (bank.host (3, "vcfcutoff"), cutoffBefore);
        FrontPanels::click (panel.*member);
        ASSERT_EQ (bank.host (3, suffix), 1.0f);
        bank.processor->getParameterState().copyState();

        for (int m : { 1, 2, 4, 8 })
            EXPECT_EQ ((bank.panel (m).*member).value, 0.0f) << "module " << m;

        EXPECT_TRUE (undo.undo());
        EXPECT_NEAR (bank.host (3, "vcfcutoff"), cutoffBefore, 1.0e-6f);
        EXPECT_EQ (bank.host (3, suffix), 1.0f);
        EXPECT_EQ ((panel.*member).value, 1.0f);
    }
}

TEST (ModuleFrontPanel, LevelKnobLooksMutedWhileTheModuleIsMutedOrItsGroupSilent)
{
    FrontPanels bank;
    auto& level = *bank.levelKnobs[4];
    EXPECT_FALSE (level.mutedHighlight);

    const auto setFromHostThread = [&bank] (const juce::String& id, float value)
    { std::thread ([&] { bank.setHost (id, value); }).join(); };

    setFromHostThread ("voice5mute", 1.0f);
    EXPECT_FALSE (level.mutedHighlight); // nothing touched off the message thread
    pumpMessages();
    EXPECT_TRUE (level.mutedHighlight);
    EXPECT_FALSE (bank.levelKnobs[3]->mutedHighlight);

    setFromHostThread ("voice5mute", 0.0f);
    pumpMessages();
    EXPECT_FALSE (level.mutedHighlight);

    // A silent group keeps the muted look when the module's mute goes off.
    bank.setHost ("UpperModuleAmp", 0.0f);
    bank.setHost ("voice5mute", 1.0f);
    bank.setHost ("voice5mute", 0.0f);
    EXPECT_TRUE (level.mutedHighlight);
    EXPECT_FALSE (bank.levelKnobs[0]->mutedHighlight);

    // The look itself: the red glow at the knob's centre.
    level.resized();
    const auto centre = renderComponent (level).getPixelAt (40, 40);
    EXPECT_GT (centre.getRed(), 150) << centre.toDisplayString (true);
    EXPECT_LT (centre.getGreen(), 60) << centre.toDisplayString (true);
}

//==============================================================================
TEST (ModuleFrontPanel, PlayPadMovesTheAllocatorsCycleOnlyInPlainPolyCycling)
{
    struct Case
    {
        const char* name;
        int polyCycle, voiceMode;
        bool unison, split;
        int module, lower, upper; // expected cycle indices, from 1 and 3
    };

    const Case cases[] {
        { "split, upper module", 0, 1, false, true, 6, 1, 1 },
        { "split, lower module", 0, 1, false, true, 3, 2, 3 },
        { "no split", 0, 1, false, false, 6, 5, 3 },
        { "continuous cycling", 1, 1, false, false, 6, 1, 3 },
        { "unison", 0, 1, true, false, 6, 1, 3 },
        { "other voice mode", 0, 0, false, false, 6, 1, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FrontPanels bank;
        bank.setHost ("KeyboardPolyCycle", (float) c.polyCycle);
        bank.setHost ("KeyboardVoiceMode", (float) c.voiceMode);
        bank.setHost ("KeyboardUnison", c.unison ? 1.0f : 0.0f);
        bank.setHost ("KeyboardSplit", c.split ? 1.0f : 0.0f);
        bank.renderBlock();

        auto& allocator = *bank.processor->getVoiceAllocator();
        allocator.lowerCycleIndex = 1;
        allocator.upperCycleIndex = 3;

        auto& pad = bank.panel (c.module).frontPlayLed;
        pad.mouseDown (mouseAt (pad, 10.0f, 10.0f));
        EXPECT_EQ (bank.processor->getModuleNoteQueue().getNumReady(), 1);

        bank.renderBlock();

        EXPECT_EQ (allocator.lowerCycleIndex, c.lower);
        EXPECT_EQ (allocator.upperCycleIndex, c.upper);
        pad.mouseUp (mouseAt (pad, 10.0f, 10.0f));
    }
}

TEST (ModuleFrontPanel, ButtonLampsLightInTheirOwnColours)
{
    FrontPanels bank;
    auto& panel = bank.panel (2);
    panel.setSize (1000, 700);

    const auto face = juce::Colour (0xff9d9e93);
    const auto unlitSheen = juce::Colour (0x1a808080);
    const auto litGlow = juce::Colour (0x80ffffff);

    struct Case
    {
        KwJuce_ULKA_Button* button;
        juce::Colour lamp; // transparent: never lit
        juce::Colour tint;
    };

    const Case cases[] {
        { &panel.copyButton, {}, juce::Colour (0x00ffffff) },
        { &panel.pasteButton, {}, juce::Colour (0x00ffffff) },
        { &panel.frontLockButton, juce::Colour (0xffffffff), juce::Colour (0xffffffff) },
        { &panel.soloButton, juce::Colour (0xff56be48), juce::Colour (0xff56be48) },
        { &panel.muteButton, juce::Colour (0xff2e6dda), juce::Colour (0xff2e6dda) },
    };

    for (const auto& c : cases)
    {
        auto& button = *c.button;
        SCOPED_TRACE (juce::String (button.getX()));
        ASSERT_EQ (button.getWidth(), 57);
        const auto unlit = face.overlaidWith (c.tint.withAlpha ((juce::uint8) 0x33)).overlaidWith (unlitSheen);
        const auto lit = c.lamp.isTransparent() ? unlit : c.lamp.overlaidWith (litGlow);

        for (const float v : { 0.0f, 1.0f })
        {
            button.setValue (v);
            const auto centre = renderComponent (button).getPixelAt (28, 26);
            EXPECT_TRUE (near (centre, v == 1.0f ? lit : unlit, 6)) << v << " " << centre.toDisplayString (true);
        }

        button.setValue (0.0f);
    }
}

//==============================================================================
// Every component below root with its bounds in root's coordinates, in child order.
std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> allBounds (juce::Component& root)
{
    std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> bounds;

    for (auto* child : root.getChildren())
    {
        bounds.emplace_back (child, root.getLocalArea (child, child->getLocalBounds()));
        for (const auto& [inner, area] : allBounds (*child))
            bounds.emplace_back (inner, root.getLocalArea (child, area));
    }

    return bounds;
}

std::vector<juce::Rectangle<int>> areasOnly (const std::vector<std::pair<juce::Component*, juce::Rectangle<int>>>& all)
{
    std::vector<juce::Rectangle<int>> areas;
    for (const auto& entry : all)
        areas.push_back (entry.second);
    return areas;
}

TEST (ModuleFrontPanel, LayoutAtAThousandBySevenHundred)
{
    FrontPanels bank;
    auto& p = bank.panel (4);
    p.setSize (1000, 700);

    for (auto* knob : p.knobs)
        EXPECT_EQ (knob->getBounds().withZeroOrigin(), juce::Rectangle<int> (138, 138)) << knob->parameterID;
    for (auto* s : { &p.vco1ModSourceSwitch, &p.vco2ModSourceSwitch, &p.vcfModSourceSwitch })
        EXPECT_EQ (s->getBounds().withZeroOrigin(), juce::Rectangle<int> (120, 40));
    EXPECT_EQ (p.bandpassSwitch.getBounds().withZeroOrigin(), juce::Rectangle<int> (80, 40));

    EXPECT_EQ (p.vco1Section.getBounds(), juce::Rectangle<int> (40, 56, 200, 427));
    EXPECT_EQ (p.vco2Section.getBounds(), juce::Rectangle<int> (280, 56, 200, 427));
    EXPECT_EQ (p.vcfSection.getBounds(), juce::Rectangle<int> (520, 56, 440, 427));
    // The envelope boxes: 0.02 W right of their relative place, same size.
    EXPECT_EQ (p.env1Section.getX(), 80);
    EXPECT_EQ (p.env2Section.getX(), 560);
    EXPECT_EQ (p.env1Section.getWidth(), 360);

    // Knob centres at their section fractions (in section coordinates).
    EXPECT_EQ (p.vco1FrequencyKnob.getBounds().getCentre(), juce::Point<int> (100, 102));
    EXPECT_EQ (p.vco2PulseWidthKnob.getBounds().getCentre(), juce::Point<int> (100, 375));
    EXPECT_EQ (p.vcfResonanceKnob.getBounds().getCentre(), juce::Point<int> (341, 102));
    EXPECT_EQ (p.vco2MixKnob.getBounds().getCentre(), juce::Point<int> (220, 375));
    EXPECT_EQ (p.lfoRateKnob.getBounds().getCentre(), juce::Point<int> (500, 546));

    // The bottom row: 57-pixel buttons and a 65-pixel pad on one line.
    const std::pair<juce::Component*, int> row[] { { &p.copyButton, 140 },     { &p.pasteButton, 260 },
                                                   { &p.frontZoomButton, 380 }, { &p.frontPlayLed, 500 },
                                                   { &p.frontLockButton, 619 }, { &p.soloButton, 740 },
                                                   { &p.muteButton, 859 } };
    for (const auto& [item, x] : row)
    {
        const int size = item == &p.frontPlayLed ? 65 : 57;
        EXPECT_EQ (item->getBounds(), juce::Rectangle<int> (size, size).withCentre ({ x, 658 })) << item->getX();
    }

    // The sync switch straddles the gap between the VCO boxes; its opaque
    // caption, above both boxes, hides their edges there.
    EXPECT_LT (p.oscSyncSwitch.getX(), 240);
    EXPECT_GT (p.oscSyncSwitch.getRight(), 280);
    EXPECT_LT (p.oscSyncLabel.getX(), 240);
    EXPECT_GT (p.oscSyncLabel.getRight(), 280);
    EXPECT_TRUE (p.oscSyncLabel.findColour (juce::Label::backgroundColourId).isOpaque());
    EXPECT_GT (p.getIndexOfChildComponent (&p.oscSyncLabel), p.getIndexOfChildComponent (&p.vco2Section));

    // Captions and outlines.
    EXPECT_FLOAT_EQ (p.vco1Captions.frequency.getFont().getHeight(), 18.9f);
    EXPECT_FLOAT_EQ (p.muteLabel.getFont().getHeight(), 18.9f);
    EXPECT_FLOAT_EQ (p.vcfCaptions.vco3Noise.getFont().getHeight(), 17.5f);
    EXPECT_FLOAT_EQ (p.vcaLabel.getFont().getHeight(), 18.2f);
    EXPECT_FLOAT_EQ (p.vcfCaptions.title.getFont().getHeight(), 31.5f);
    EXPECT_EQ (p.vco1Captions.frequency.getFont().getTypefaceName(), KwJuce_View::getOptimaFont().getTypefaceName());
    for (auto* box : { &p.vco1Section, &p.vcfSection, &p.env2Section })
    {
        EXPECT_TRUE (box->dashedOutline);
        EXPECT_EQ (box->dashLength, 15);
        EXPECT_EQ (box->dashGap, 9);
        EXPECT_FLOAT_EQ (box->dashThickness, 0.8f);
        EXPECT_EQ (box->cornerSize, 30);
    }
}

// The captions at the module's own size, each hung from its control. At
// 326 x 307 a caption line is (int) (0.125 W) = 40 by (int) (0.035 H) = 10,
// a two-line one 21 high; knobs are 45, buttons 18. The VCO 1 box is
// (13, 25, 65, 187), the filter box (170, 25, 143, 187).
TEST (ModuleFrontPanel, CaptionsHangFromTheirControlsAtTheModuleSize)
{
    FrontPanels bank;
    auto& p = bank.panel (2);
    p.setSize (326, 307);

    // VCO 1's source switch, 39 x 13 centred on (32, 130), so at (13, 124):
    // captions on its top edge at its left end less 0.0225 of its width,
    // its middle and its right end, 40, 36 and 32 wide.
    ASSERT_EQ (p.vco1ModSourceSwitch.getBounds(), juce::Rectangle<int> (13, 124, 39, 13));
    // VCO 3's mixer knob centred on (110, 164), so at (88, 142): its name at
    // its top, its ends at a quarter and three quarters across, low down.
    ASSERT_EQ (p.vco3MixKnob.getBounds(), juce::Rectangle<int> (88, 142, 45, 45));
    // The LFO rate knob at (141, 217), the sync switch below it 12 high: the
    // rate caption, 61 x 32, hangs from (163, 217 + 0.05 x 12).
    ASSERT_EQ (p.lfoRateKnob.getBounds(), juce::Rectangle<int> (141, 217, 45, 45));
    ASSERT_EQ (p.lfoSyncSwitch.getHeight(), 12);
    // LOCK centred on (163 + 36 + 18 / 8, 288) = (201, 288): its caption at
    // 1.175 of its height below its top, (201, 279 + 21).
    ASSERT_EQ (p.frontLockButton.getBounds(), juce::Rectangle<int> (192, 279, 18, 18));

    const std::pair<juce::Label*, juce::Rectangle<int>> captions[] {
        { &p.vco1Captions.envelope, { -8, 114, 40, 21 } },
        { &p.vco1Captions.vco3, { 14, 114, 36, 21 } },
        { &p.vco1Captions.lfo, { 36, 114, 32, 21 } },
        { &p.vcfCaptions.vco3Mix, { 90, 139, 40, 10 } },
        { &p.vcfCaptions.vco3Wave, { 79, 175, 40, 10 } },
        { &p.vcfCaptions.vco3Noise, { 101, 175, 40, 10 } },
        { &p.lfoRateLabel, { 133, 201, 61, 32 } },
        { &p.lockLabel, { 181, 295, 40, 10 } },
    };

    for (const auto& [label, bounds] : captions)
        EXPECT_EQ (label->getBounds(), bounds) << label->getText();

    // The mixer's names in the caption size, its ends smaller.
    EXPECT_FLOAT_EQ (p.vcfCaptions.vco3Mix.getFont().getHeight(), 0.027f * 307);
    EXPECT_FLOAT_EQ (p.vcfCaptions.vco3Wave.getFont().getHeight(), 0.025f * 307);
}

TEST (ModuleFrontPanel, ZoomChangesOnlyTheBottomRowTheCaptionsAndThePicture)
{
    FrontPanels bank;
    auto& p = bank.panel (6);
    // The small set, whose two pictures differ.
    p.images = Images ({ 0, 0, 1280, 800 });
    p.setSize (1000, 700);

    EXPECT_TRUE (p.logoImage.getImage() == p.images.logoGraphic);
    const auto before = allBounds (p);
    std::vector<juce::Component*> bottomRow { &p.copyButton, &p.pasteButton, &p.frontZoomButton, &p.frontPlayLed,
                                              &p.frontLockButton, &p.soloButton, &p.muteButton,
                                              &p.copyLabel, &p.pasteLabel, &p.zoomLabel, &p.lockLabel, &p.soloLabel,
                                              &p.muteLabel };

    p.frontZoomButton.setValue (1.0f);
    p.resized();

    EXPECT_TRUE (p.zoomed);
    EXPECT_TRUE (p.logoImage.getImage() == p.images.zoomLogoGraphic);
    EXPECT_EQ (p.copyButton.getBounds(), juce::Rectangle<int> (45, 45).withCentre ({ 140, 658 }));
    EXPECT_EQ (p.frontPlayLed.getBounds(), juce::Rectangle<int> (52, 52).withCentre ({ 500, 658 }));
    EXPECT_EQ (p.muteLabel.getBounds().getCentreY(), 658 - 22 + static_cast<int> (1.3 * 45));
    EXPECT_FLOAT_EQ (p.vco1Captions.frequency.getFont().getHeight(), 17.5f);
    EXPECT_FLOAT_EQ (p.vcfCaptions.vco3Noise.getFont().getHeight(), 17.5f);

    // Everything outside the bottom row stays where it was.
    const auto after = allBounds (p);
    ASSERT_EQ (after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
    {
        const bool inRow = std::find (bottomRow.begin(), bottomRow.end(), after[i].first) != bottomRow.end();
        EXPECT_EQ (after[i].second != before[i].second, inRow) << i;
    }

    // Every module lays out the same; a zero size lays out without failing.
    auto& other = bank.panel (1);
    other.setSize (1000, 700);
    other.frontZoomButton.setValue (1.0f);
    other.resized();
    EXPECT_EQ (areasOnly (allBounds (other)), areasOnly (after));

    other.setSize (0, 0);
    for (const auto& r : areasOnly (allBounds (other)))
        EXPECT_TRUE (r.isEmpty());
}

//==============================================================================
TEST (ModuleFrontPanel, DefaultSansSerifFaceIsTheNamedOne)
{
    FrontPanels bank;
    // On the library's own look-and-feel, whose default face was Menlo: the
    // panel hands it the named face instead. The editor's look keeps Optima.
    juce::LookAndFeel_V4 library;
    const auto menlo = KwJuce_View::getMenloFont().getTypefacePtr();
    library.setDefaultSansSerifTypeface (menlo);
    juce::LookAndFeel::setDefaultLookAndFeel (&library);
    {
        FrontPanel panel (2, *bank.processor, bank.processor->getParameterState());
        EXPECT_STREQ (FrontPanel::defaultSansSerifTypefaceName, "Oriya Mn");
        EXPECT_NE (library.getTypefaceForFont (juce::Font (12.0f)), menlo);
    }
    bank.lookAndFeel.makeDefault();
    EXPECT_EQ (bank.lookAndFeel.getTypefaceForFont (juce::Font (12.0f))->getName(),
               KwJuce_View::getOptimaFont().getTypefaceName());
}

//==============================================================================
// The panel as a musician sees it: at 1000 x 700 and zoomed, at a module's
// size in the editor (326 x 307) and zoomed on the zoom page (652 x 614),
// with mute and solo lit.
TEST (ModuleFrontPanelSnapshot, NormalZoomedAndModuleSize)
{
    FrontPanels bank;
    auto& p = bank.panel (3);
    bank.setHost ("voice3mute", 1.0f);
    bank.setHost ("voice3solo", 1.0f);
    bank.setHost ("voice3vcfcutoff", 0.6f);

    const auto background = juce::Colour (0xffeae2d6);

    struct Shot
    {
        int w, h;
        bool zoom;
        const char* file;
    };

    for (const auto& s : { Shot { 1000, 700, false, "module_front_panel.png" },
                           Shot { 1000, 700, true, "module_front_panel_zoomed.png" },
                           Shot { 326, 307, false, "module_front_panel_module_size.png" },
                           Shot { 652, 614, true, "module_front_panel_zoom_page.png" } })
    {
        SCOPED_TRACE (s.file);
        p.frontZoomButton.setValue (s.zoom ? 1.0f : 0.0f);
        p.setSize (s.w, s.h);
        p.resized();
        const auto image = renderComponent (p);
        EXPECT_TRUE (ulka::test::writeSnapshot (image, s.file));

        // The face inside the frame, inside a VCO box and under the see-through filter box.
        EXPECT_TRUE (near (image.getPixelAt (5, s.h / 2), background, 2));
        const auto vco1 = p.vco1Section.getBounds();
        EXPECT_TRUE (near (image.getPixelAt (vco1.getX() + 4, vco1.getCentreY()), background, 2));
        // The outer frame in ink.
        EXPECT_TRUE (near (image.getPixelAt (0, s.h / 2), juce::Colour (0xff31322d), 40));
        // MUTE lit blue.
        const auto mute = p.muteButton.getBounds().getCentre();
        const auto lamp = image.getPixelAt (mute.x, mute.y - 1);
        EXPECT_GT (lamp.getBlue(), lamp.getRed() + 60) << lamp.toDisplayString (true);
        // Captions carry ink: the title.
        EXPECT_GT (ulka::test::countPixels (image, p.frontTitleLabel.getBounds(),
                                            [] (juce::Colour c) { return c.getBrightness() < 0.3f; }),
                   20);
    }

    // The module size drawn three times as fine, as on a high-density screen,
    // for a close look at captions and outlines.
    juce::Image fine (juce::Image::ARGB, 3 * 326, 3 * 307, true);
    {
        juce::Graphics g (fine);
        g.addTransform (juce::AffineTransform::scale (3.0f));
        p.paintEntireComponent (g, true);
    }
    EXPECT_TRUE (near (fine.getPixelAt (15, 3 * 150), background, 2));
    EXPECT_TRUE (ulka::test::writeSnapshot (fine, "module_front_panel_module_size_3x.png"));
}
}
