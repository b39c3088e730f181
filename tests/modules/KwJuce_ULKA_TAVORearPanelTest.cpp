/*
 * Checks the per-module rear panel against a real processor: which parameters its knob and switch
 * lists bind, and how the VCO 3 mode, LFO sync and pressure destination rebind shared knobs. It
 * also covers how pressure coronas and velocity rings are drawn onto front-panel knobs, what the
 * buttons send, and the layout and painting at fixed sizes. The RearPanels fixture builds on the
 * front-panel bank and adds one rear panel per module. It relates and attaches those panels,
 * optionally wires their targets and links, and then refreshes them. Tests drive the panels
 * through host parameter writes, simulated mouse events, direct method calls, and writes from
 * another thread followed by a message pump, then read back IDs, values, positions, bounds and
 * pixels.
 */
#include "modules/KwJuce_ULKA_TAVORearPanel.h"

#include "modules/FrontPanelTestSupport.h"
#include "modules/PassiveAttachment.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using ulka::test::mouseAt;
using ulka::test::pumpMessages;
using ulka::test::renderComponent;

using RearPanel = KwJuce_ULKA_TAVORearPanel;
using ModuleBank = ulka::test::FrontPanels;

// Keeps every broadcast action message in arrival order so a test can compare the whole sequence
// at once; the test removes it from the panel before the log goes out of scope.
struct MessageLog : juce::ActionListener
{
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};

// The eight modules' front and rear panels on one real processor, wired as
// the editor and the module wire them: the front panels first (with their
// stand-in LEVEL knobs), then the rear panels' bindings, then the knobs the
// rear panel draws on: each pressure amount's corona on the front panel's
// knob of the sound it modulates (the amplifier's on the LEVEL knob), each
// velocity amount's ring likewise; last a refresh. Unwired, the rear panels
// have neither targets nor links.
class RearPanels : public ulka::test::FrontPanels
{
public:
    // Passing false leaves pressureTargetKnobs and every linkedView unset, so the closing
    // refreshComponents runs with nothing to draw on, which UnsetTargetsAndLinksArePassedOver
    // relies on.
    explicit RearPanels (bool wire = true)
    {
        // Module numbers run from 1 to 8, while rearPanels is indexed from zero; rear (m) makes
        // the same shift.
        for (int m = 1; m <= 8; ++m)
            rearPanels.push_back (std::make_unique<RearPanel> (m, *processor, processor->getParameterState()));

        // Relating and attaching happen before any target is assigned, so the wiring below lands
        // on panels whose bindings already exist; attachAll gets a per-panel step that does
        // nothing here.
        relateAcrossModules (rearPanels);
        attachAll (rearPanels, [] (RearPanel&) {});

        // With wire false the condition fails at once and the body never runs.
        for (int m = 1; wire && m <= 8; ++m)
        {
            auto& front = panel (m);
            auto& back = rear (m);
            // Module m's LEVEL knob is levelKnobs[m - 1]; for module 3 that is levelKnobs[2], as
            // the destination test checks.
            auto* level = levelKnobs[static_cast<size_t> (m - 1)].get();

            // The order is the destination order: 0 filter frequency, 1 LEVEL, 2 and 3 the two VCO
            // mod knobs, 4 LFO rate. The tests expect destination 1 to reach LEVEL, 2 vco1ModKnob
            // and 4 lfoRateKnob, so reordering breaks them.
            back.pressureTargetKnobs = { &front.vcfFrequencyKnob, level, &front.vco1ModKnob, &front.vco2ModKnob,
                                         &front.lfoRateKnob };

            // Eleven pairs, in the same order as velocityKnobs returns them, so a test's index i
            // names both a velocity knob and the front knob it rings.
            const std::pair<KwJuce_ULKA_SmallKnob*, KwJuce_Knob*> links[] {
                { &back.velocityCutoffKnob, &front.vcfFrequencyKnob }, { &back.velocityModeKnob, &front.vcfModeKnob },
                { &back.velocityResKnob, &front.vcfResonanceKnob },    { &back.velocityMod1Knob, &front.vco1ModKnob },
                { &back.velocityMod2Knob, &front.vco2ModKnob },        { &back.velocityAmpKnob, level },
                { &back.velocityEnv1Knob, &front.env1AttackKnob },     { &back.velocityEnv2Knob, &front.env2AttackKnob },
                { &back.velocityVco1Knob, &front.vco1MixKnob },        { &back.velocityVco2Knob, &front.vco2MixKnob },
                { &back.velocityVco3Knob, &front.vco3MixKnob },
            };

            // linkedView is a plain pointer into the base's front panel or level knob, which
            // outlive these links.
            for (const auto& [velocity, target] : links)
                velocity->linkedView = target;
        }

        // The refresh runs after wiring so each panel can draw coronas and rings from the current
        // parameter values onto the targets just set.
        for (auto& p : rearPanels)
            p->refreshComponents();
    }

    // Clearing in the body destroys the rear panels before the base's front panels, knobs and
    // processor, which the rear panels point into or were built with.
    ~RearPanels() { rearPanels.clear(); }

    // module is 1-based; values outside 1..8 index past the vector, which operator[] does not
    // check.
    RearPanel& rear (int module) { return *rearPanels[static_cast<size_t> (module - 1)]; }

    // The same order as the links array in the constructor, so index i pairs each knob with its
    // linkedView.
    static std::array<KwJuce_ULKA_SmallKnob*, 11> velocityKnobs (RearPanel& p)
    {
        return { &p.velocityCutoffKnob, &p.velocityModeKnob, &p.velocityResKnob, &p.velocityMod1Knob,
                 &p.velocityMod2Knob,   &p.velocityAmpKnob,  &p.velocityEnv1Knob, &p.velocityEnv2Knob,
                 &p.velocityVco1Knob,   &p.velocityVco2Knob, &p.velocityVco3Knob };
    }

    std::vector<std::unique_ptr<RearPanel>> rearPanels;
};

// Keeps the part of each parameter ID after the first "voice3", e.g. "voice3VCO3FQ" gives
// "VCO3FQ"; an ID without "voice3" gives an empty string, so this only suits module 3's panel.
juce::StringArray suffixesOf (const std::vector<KwJuce_View*>& controls)
{
    juce::StringArray suffixes;
    for (auto* c : controls)
        suffixes.add (c->parameterID.fromFirstOccurrenceOf ("voice3", false, false));
    return suffixes;
}

//==============================================================================
TEST (RearPanel, ListsBindTheControlsInTheCrossModuleOrder)
{
    // Module 3 is used so that suffixesOf can strip the "voice3" prefix.
    RearPanels bank;
    auto& panel = bank.rear (3);

    // Nineteen entries, displays included; "LFOWV" appears twice because both the wave knob and,
    // last, the wave display are in the list. The VCO 3 knobs show their mode 0 parameters.
    EXPECT_EQ (suffixesOf (panel.knobs),
               juce::StringArray ({ "VCO3FQ", "VCO3Intro", "LFOWV", "LFOINT", "AmpVelocity", "VCFRESVEL", "VCO1MODVEL",
                                    "VCO2MODVEL", "VCFMODEVEL", "vcfvelocity", "ENV1VEL", "ENV2VEL", "VCO1V", "VCO2V",
                                    "VCO3V", "vcfkeyscale", "vcfkeyscalecentre", "PRESSUREAMOUNT", "LFOWV" }));
    // Fifteen entries, paired index by index with knobAttachments in the passive check below, so
    // the two lists must stay in step.
    EXPECT_EQ (suffixesOf (panel.singleParameterKnobs),
               juce::StringArray ({ "LFOWV", "AmpVelocity", "VCFRESVEL", "VCO1MODVEL", "VCO2MODVEL", "VCFMODEVEL",
                                    "vcfvelocity", "ENV1VEL", "ENV2VEL", "VCO1V", "VCO2V", "VCO3V", "vcfkeyscale",
                                    "LFOWV", "vcfkeyscalecentre" }));
    // Eight switches, matching the eight switchAttachments asserted below; index 6 is the
    // destination screen.
    EXPECT_EQ (suffixesOf (panel.switches),
               juce::StringArray ({ "VCO3WAVEOUT", "VCO3EXT", "VCO3ENVSOURCE", "VCO3LFOMODE", "VCO3Retrigger",
                                    "LFORetrigger", "PRESSUREDEST", "vcfkeyscalecurve" }));
    EXPECT_EQ (panel.knobs.back(), &panel.lfo1WaveDisplay);
    EXPECT_EQ (panel.switches[6], &panel.aftertouchDestDisplay);

    // Of the single knobs only the filter-tracking AMOUNT is passive.
    ASSERT_EQ (panel.knobAttachments.size(), 15u);
    ASSERT_EQ (panel.switchAttachments.size(), 8u);
    // Each attachment is a PassiveAttachment exactly when its knob is filterTrackAmountKnob; the
    // << i names the failing index.
    for (size_t i = 0; i < panel.knobAttachments.size(); ++i)
        EXPECT_EQ (dynamic_cast<PassiveAttachment*> (panel.knobAttachments[i].get()) != nullptr,
                   panel.singleParameterKnobs[i] == &panel.filterTrackAmountKnob) << i;

    // Twelve one-to-many bindings, VCO 3's key-tracking frequency passive.
    juce::StringArray keys;
    // Keys are collected and sorted before comparing, so the order in which oneToManyAttachments
    // iterates does not matter; sort (false) is case-sensitive.
    for (auto& [suffix, attachment] : panel.oneToManyAttachments)
    {
        keys.add (suffix);
        EXPECT_EQ (dynamic_cast<PassiveAttachment*> (attachment.get()) != nullptr, suffix == "VCO3FQ") << suffix;
    }
    keys.sort (false);
    juce::StringArray expected ({ "LFOSYNCINTRO", "LFOINT", "VCO3FQ", "VCO3LFOFREQ", "VCO3SYNCFREQ", "VCO3Intro",
                                  "VCO3SYNCINTRO", "PRESSUREAMOUNT", "AmpPressureTrim", "V1MPressureTrim",
                                  "V2MPressureTrim", "LFORatePressureTrim" });
    expected.sort (false);
    EXPECT_EQ (keys, expected);

    // The wave screen's second binding follows "LFOWV" as well.
    ASSERT_NE (panel.lfo1WaveAttachment, nullptr);
    // A separate attachment on the same parameter as the wave knob, so a host write must reach
    // both views.
    EXPECT_EQ (panel.lfo1WaveAttachment->getParameter().getParameterID(), "voice3LFOWV");
    // A single host write of 4 must show on both the display and the knob.
    bank.setHost ("voice3LFOWV", 4.0f);
    EXPECT_EQ (panel.lfo1WaveDisplay.value, 4.0f);
    EXPECT_EQ (panel.lfo1WaveKnob.value, 4.0f);

    // The title carries the panel's module number, checked at both ends of the 1..8 range.
    EXPECT_EQ (bank.rear (8).rearTitleLabel.getText(), "REAR PANEL - TAVO 8");
    EXPECT_EQ (bank.rear (1).rearTitleLabel.getText(), "REAR PANEL - TAVO 1");
}

// The VCO 3 mode retargets FREQUENCY and INTRO, whether the switch is
// clicked on screen or the parameter changes on another thread.
TEST (RearPanel, Vco3ModeChoosesWhatFrequencyAndIntroEdit)
{
    RearPanels bank;
    auto& panel = bank.rear (3);
    // The size gives the switch a real width, which the click positions below are scaled by.
    panel.setSize (1000, 600);
    renderComponent (panel); // a switch learns its positions and orientation when drawn

    // Each candidate parameter gets its own value, so a write to the wrong one shows up in the
    // last loop of check.
    const std::pair<const char*, float> values[] { { "VCO3FQ", 7.0f },  { "VCO3LFOFREQ", 3.5f }, { "VCO3SYNCFREQ", 9.0f },
                                                   { "VCO3Intro", 2.5f }, { "VCO3SYNCINTRO", 4.0f } };
    for (const auto& [suffix, v] : values)
        bank.setHost (ModuleBank::id (3, suffix), v);

    // Holds the mode, the expected frequency and intro suffixes, and whether both knobs are
    // continuous; only the synced mode 2 steps.
    struct Case
    {
        int mode;
        const char *frequency, *intro;
        bool continuous;
    };

    // Starting and ending in mode 2 checks both leaving and entering the synced mode; the step
    // from 2 to 1 is where rounding could leak into the free value.
    const Case cases[] { { 2, "VCO3SYNCFREQ", "VCO3SYNCINTRO", false },
                         { 1, "VCO3LFOFREQ", "VCO3Intro", true },
                         { 0, "VCO3FQ", "VCO3Intro", true },
                         { 2, "VCO3SYNCFREQ", "VCO3SYNCINTRO", false } };

    const auto check = [&] (const Case& c)
    {
        EXPECT_EQ (panel.vco3FrequencyKnob.parameterID, ModuleBank::id (3, c.frequency));
        EXPECT_EQ (panel.vco3IntroKnob.parameterID, ModuleBank::id (3, c.intro));
        // Shown at the chosen parameter's position, whatever its skew.
        EXPECT_NEAR (panel.vco3FrequencyKnob.position, bank.parameter (ModuleBank::id (3, c.frequency)).getValue(), 1.0e-5f);
        EXPECT_NEAR (panel.vco3IntroKnob.position, bank.parameter (ModuleBank::id (3, c.intro)).getValue(), 1.0e-5f);
        // Free values are not rounded, also right after the synced mode.
        for (auto* knob : std::initializer_list<KwJuce_View*> { &panel.vco3FrequencyKnob, &panel.vco3IntroKnob })
            EXPECT_NEAR (knob->value, knob->minimum + knob->position * (knob->maximum - knob->minimum), 1.0e-4f);
        EXPECT_EQ (panel.vco3FrequencyKnob.continuous, c.continuous);
        EXPECT_EQ (panel.vco3IntroKnob.continuous, c.continuous);
        // The maximum follows the chosen parameter's range, so a rebind must also replace the
        // range.
        EXPECT_EQ (panel.vco3FrequencyKnob.maximum, bank.parameter (ModuleBank::id (3, c.frequency)).getNormalisableRange().end);
        // Rebinding may not write to any parameter: all five host values keep what was set at the
        // start.
        for (const auto& [suffix, v] : values)
            EXPECT_NEAR (bank.host (3, suffix), v, 1.0e-4f) << suffix;
    };

    // Clicked: the left end, the middle and the right end of "LFO RATE".
    auto& rate = panel.vco3LfoRateSwitch;
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("clicked to mode " + std::to_string (c.mode));
        // x is 10%, 50% or 90% of the width for modes 0, 1 and 2; at the 120 px width this size
        // gives, that is 12, 60 and 108.
        const auto x = (float) rate.getWidth() * (0.1f + 0.4f * (float) c.mode);
        rate.mouseDown (mouseAt (rate, x, 10.0f));
        rate.mouseUp (mouseAt (rate, x, 10.0f));
        // ASSERT stops here if the click set no mode, because check would otherwise fail for
        // reasons unrelated to rebinding.
        ASSERT_EQ (bank.host (3, "VCO3LFOMODE"), (float) c.mode);
        check (c);
    }

    // From another thread: nothing moves until the message loop runs.
    for (const auto& c : { cases[2], cases[1], cases[3] })
    {
        SCOPED_TRACE ("automated to mode " + std::to_string (c.mode));
        // join makes sure the write has finished before pumpMessages runs what it posted to the
        // message thread.
        std::thread host ([&bank, &c] { bank.setHost (ModuleBank::id (3, "VCO3LFOMODE"), (float) c.mode); });
        host.join();
        pumpMessages();
        // The switch's own value follows the host too, not only the knobs it retargets.
        EXPECT_EQ (rate.value, (float) c.mode);
        check (c);
    }

    // A drag edits the chosen parameter only.
    panel.toggleVco3ModeAttachments (1);
    ModuleBank::edit (panel.vco3FrequencyKnob, 6.0f);
    // The looser tolerance accepts a small difference between the edited value and the stored one.
    EXPECT_NEAR (bank.host (3, "VCO3LFOFREQ"), 6.0f, 1.0e-2f);
    // Exact equality: the two unbound frequency parameters keep their values bit for bit.
    EXPECT_EQ (bank.host (3, "VCO3FQ"), 7.0f);
    EXPECT_EQ (bank.host (3, "VCO3SYNCFREQ"), 9.0f);

    // An unknown mode leaves both knobs without a binding: edits go nowhere.
    panel.toggleVco3ModeAttachments (5);
    ModuleBank::edit (panel.vco3IntroKnob, 1.0f);
    EXPECT_EQ (bank.host (3, "VCO3Intro"), 2.5f);
    EXPECT_EQ (bank.host (3, "VCO3SYNCINTRO"), 4.0f);
}

TEST (RearPanel, DestinationChoosesThePressureAmountTheKnobEdits)
{
    RearPanels bank;
    auto& panel = bank.rear (3);
    // Trim and amount get different values, so the knob's value shows which one is bound.
    bank.setHost ("voice3AmpPressureTrim", -0.4f);
    bank.setHost ("voice3PRESSUREAMOUNT", 0.3f);

    // The menu's second item, "AMPL".
    panel.aftertouchDestDisplay.menuItemChosen (2);

    EXPECT_EQ (bank.host (3, "PRESSUREDEST"), 1.0f);
    EXPECT_EQ (panel.aftertouchAmountKnob.parameterID, "voice3AmpPressureTrim");
    EXPECT_NEAR (panel.aftertouchAmountKnob.value, -0.4f, 1.0e-4f);
    // Destination 1 selects pressureTargetKnobs[1], the LEVEL knob wired in the fixture.
    EXPECT_EQ (panel.pressureCoronaTarget, bank.levelKnobs[2].get()); // module 3's LEVEL

    // Edits go to the amplifier's amount, and MIDI learn names it.
    bank.processor->getMidiCCHandler().setLearnArmed (true);
    ModuleBank::edit (panel.aftertouchAmountKnob, 0.6f);
    EXPECT_NEAR (bank.host (3, "AmpPressureTrim"), 0.6f, 1.0e-4f);
    EXPECT_NEAR (bank.host (3, "PRESSUREAMOUNT"), 0.3f, 1.0e-4f);
    EXPECT_EQ (bank.processor->getMidiCCHandler().getLearnTargetParameter(), &bank.parameter ("voice3AmpPressureTrim"));
    bank.processor->getMidiCCHandler().setLearnArmed (false);

    // A host change of the destination, from another thread.
    std::thread host ([&bank] { bank.setHost ("voice3PRESSUREDEST", 4.0f); });
    host.join();
    pumpMessages();
    EXPECT_EQ (panel.aftertouchAmountKnob.parameterID, "voice3LFORatePressureTrim");
    EXPECT_EQ (panel.aftertouchDestDisplay.value, 4.0f);

    // A destination outside the table changes nothing.
    panel.updatePolyPressureAmountAttachment (7);
    panel.updatePolyPressureAmountAttachment (-1);
    EXPECT_EQ (panel.aftertouchAmountKnob.parameterID, "voice3LFORatePressureTrim");
    EXPECT_EQ (panel.pressureCoronaTarget, &bank.panel (3).lfoRateKnob);
    // A later edit still reaches the LFO rate trim, so the ignored calls dropped nothing.
    ModuleBank::edit (panel.aftertouchAmountKnob, -0.2f);
    EXPECT_NEAR (bank.host (3, "LFORatePressureTrim"), -0.2f, 1.0e-4f);
}

TEST (RearPanel, CoronasShowEveryPressureAmountExceptOnALockedPanel)
{
    RearPanels bank;
    auto& panel = bank.rear (5);
    const auto& targets = panel.pressureTargetKnobs;
    // One amount per destination, each different and with mixed signs, so every corona must show
    // its own amount.
    const float amounts[] { 0.5f, -0.25f, 0.75f, -1.0f, 0.1f };

    // pressureAmountSuffixes is indexed by destination in the same order as pressureTargetKnobs.
    for (size_t d = 0; d < 5; ++d)
        bank.setHost (ModuleBank::id (5, RearPanel::pressureAmountSuffixes[d]), amounts[d]);
    // The destination is set after the amounts; the amount knob must then show the third value,
    // 0.75.
    bank.setHost ("voice5PRESSUREDEST", 2.0f);

    // The refresh writes each amount to aftertouchRingAmount on the target at the same index.
    panel.refreshPolyPressureCoronas();

    for (size_t d = 0; d < 5; ++d)
        EXPECT_NEAR (targets[d]->aftertouchRingAmount, amounts[d], 1.0e-4f) << d;
    EXPECT_EQ (panel.aftertouchAmountKnob.parameterID, "voice5V1MPressureTrim");
    EXPECT_NEAR (panel.aftertouchAmountKnob.value, 0.75f, 1.0e-4f);
    EXPECT_EQ (panel.pressureCoronaTarget, &bank.panel (5).vco1ModKnob);
    // Another module's targets are its own.
    EXPECT_EQ (bank.panel (4).vco1ModKnob.aftertouchRingAmount, 0.0f);

    // Locked: the coronas stay as they were.
    panel.toggleTAVOLock (true);
    EXPECT_TRUE (panel.aftertouchAmountKnob.locked);
    EXPECT_TRUE (panel.aftertouchDestDisplay.locked);
    EXPECT_TRUE (panel.lfo1WaveDisplay.locked);
    EXPECT_FALSE (panel.rearLoadButton.locked);
    EXPECT_FALSE (panel.rearZoomButton.locked);
    // New amounts arrive while locked; the refresh below must leave the old rings.
    bank.setHost ("voice5PRESSUREAMOUNT", -0.5f);
    bank.setHost ("voice5AmpPressureTrim", 0.9f);
    panel.refreshPolyPressureCoronas();
    EXPECT_NEAR (targets[0]->aftertouchRingAmount, 0.5f, 1.0e-4f);
    EXPECT_NEAR (targets[1]->aftertouchRingAmount, -0.25f, 1.0e-4f);

    // Unlocking draws them again from the current amounts.
    panel.toggleTAVOLock (false);
    EXPECT_FALSE (panel.aftertouchAmountKnob.locked);
    EXPECT_NEAR (targets[0]->aftertouchRingAmount, -0.5f, 1.0e-4f);
    EXPECT_NEAR (targets[1]->aftertouchRingAmount, 0.9f, 1.0e-4f);
    EXPECT_EQ (panel.aftertouchAmountKnob.parameterID, "voice5V1MPressureTrim");
}

TEST (RearPanel, RefreshAppliesLfoSyncAndDrawsTheVelocityRings)
{
    RearPanels bank;
    auto& panel = bank.rear (2);
    bank.setHost ("voice2LFOINT", 3.3f);
    bank.setHost ("voice2LFOSYNCINTRO", 6.0f);
    // With sync on, the refresh must move the intro knob to the synced parameter; the VCO 3 mode
    // of 1 selects VCO3LFOFREQ.
    bank.setHost ("voice2lfosync", 1.0f);
    bank.setHost ("voice2VCO3LFOMODE", 1.0f); // heard by the listener already

    const auto knobs = RearPanels::velocityKnobs (panel);
    // The amounts -1 + 0.15 i run from -1.0 at i = 0 to 0.5 at i = 10, all distinct.
    for (size_t i = 0; i < knobs.size(); ++i)
    {
        // The knob passes its new amount on at once; wiped, so that only
        // the refresh can draw it again.
        bank.setHost (knobs[i]->parameterID, -1.0f + 0.15f * (float) i);
        knobs[i]->linkedView->setVelocityRingAmount (0.0f);
    }

    // A single refresh must apply LFO sync, keep the VCO 3 binding and redraw all eleven rings.
    panel.refreshComponents();

    EXPECT_EQ (panel.lfo1IntroKnob.parameterID, "voice2LFOSYNCINTRO");
    EXPECT_FALSE (panel.lfo1IntroKnob.continuous);
    EXPECT_EQ (panel.lfo1IntroKnob.value, 6.0f);
    EXPECT_EQ (panel.vco3FrequencyKnob.parameterID, "voice2VCO3LFOFREQ");

    for (size_t i = 0; i < knobs.size(); ++i)
        EXPECT_NEAR (knobs[i]->linkedView->velocityRingAmount, -1.0f + 0.15f * (float) i, 1.0e-3f) << i;

    // Synced intro moves in whole steps; free again, it is continuous.
    ModuleBank::edit (panel.lfo1IntroKnob, 9.0f);
    EXPECT_EQ (bank.host (2, "LFOSYNCINTRO"), 9.0f);
    EXPECT_NEAR (bank.host (2, "LFOINT"), 3.3f, 1.0e-2f);

    // Rebinding to LFOINT makes the knob continuous again and moves its position to that
    // parameter's normalised value.
    panel.toggleLfoIntroAttachment (false);
    EXPECT_EQ (panel.lfo1IntroKnob.parameterID, "voice2LFOINT");
    EXPECT_TRUE (panel.lfo1IntroKnob.continuous);
    EXPECT_NEAR (panel.lfo1IntroKnob.position, bank.parameter ("voice2LFOINT").getValue(), 1.0e-5f);
}

TEST (RearPanel, UnsetTargetsAndLinksArePassedOver)
{
    // The panel's module is 4, and the host values below select destination 3, the VCO 2 mod trim.
    RearPanels bank (false); // refreshComponents ran without any target set
    auto& panel = bank.rear (4);
    bank.setHost ("voice4PRESSUREDEST", 3.0f);
    bank.setHost ("voice4V2MPressureTrim", 0.5f);

    // Both calls must get past the null targets and links without failing, and must still rebind
    // the amount knob.
    panel.refreshComponents();
    panel.refreshPolyPressureCoronas();

    // With no target wired, the corona target stays null while the binding still follows the
    // destination.
    EXPECT_EQ (panel.pressureCoronaTarget, nullptr);
    EXPECT_EQ (panel.aftertouchAmountKnob.parameterID, "voice4V2MPressureTrim");
    EXPECT_NEAR (panel.aftertouchAmountKnob.value, 0.5f, 1.0e-4f);
}

TEST (RearPanel, LoadAndSaveAskOnEveryClickAndNeverLight)
{
    RearPanels bank;
    auto& panel = bank.rear (3);
    panel.setSize (1000, 600);
    MessageLog log;
    panel.addActionListener (&log);

    // A full press and release at (20, 20), inside each button at this size.
    const auto click = [] (KwJuce_View& b)
    {
        b.mouseDown (mouseAt (b, 20, 20));
        b.mouseUp (mouseAt (b, 20, 20));
    };
    // The lamp's face: amber under the white glow, as a lit button shows it.
    const auto lit = [] (KwJuce_ULKA_Button& b)
    {
        // A single pixel at the face centre is compared with the lit colour, within a tolerance of
        // 12 per channel.
        const auto face = b.getFaceArea().getCentre().toInt();
        const auto c = renderComponent (b).getPixelAt (face.x, face.y);
        return ulka::test::near (c, juce::Colour (0xfff8d576).overlaidWith (juce::Colour (0x80ffffff)), 12);
    };

    {
        // The same button switched on does light.
        KwJuce_ULKA_Button reference;
        reference.setBounds (panel.rearLoadButton.getBounds());
        reference.shadowSize = 2;
        reference.value = 1.0f;
        ASSERT_TRUE (lit (reference));
    }

    // Two rounds: each click must send a request again, the lamp stays dark while pressed and
    // after release, and the value returns to 0.
    for (int i = 0; i < 2; ++i)
    {
        auto& load = panel.rearLoadButton;
        load.mouseDown (mouseAt (load, 20, 20));
        EXPECT_FALSE (lit (load)) << i;
        load.mouseUp (mouseAt (load, 20, 20));
        EXPECT_FALSE (lit (load)) << i;
        EXPECT_EQ (load.value, 0.0f);
    }
    click (panel.rearSaveButton);
    EXPECT_FALSE (lit (panel.rearSaveButton));
    click (panel.rearZoomButton);
    // Action messages arrive through the message loop, so all four are collected only after
    // pumping.
    pumpMessages();

    // Load and save name the command and module 3; zoom carries 1 here.
    EXPECT_EQ (log.messages, juce::StringArray ({ "loadTavoPreset,3", "loadTavoPreset,3", "saveTavoPreset,3", "zoom,1" }));
    panel.removeActionListener (&log);

    // The play LED plays this module's sequencer step note.
    bank.setHost ("Sequencer3", 50.0f);
    panel.rearPlayLed.mouseDown (mouseAt (panel.rearPlayLed, 10, 10));
    std::pair<int, juce::MidiMessage> entry;
    // Queue entries pair a module number with a MIDI message; the press pushes a note-on and the
    // release a note-off.
    ASSERT_TRUE (bank.processor->getModuleNoteQueue().pop (entry));
    EXPECT_EQ (entry.first, 3);
    EXPECT_TRUE (entry.second.isNoteOn());
    EXPECT_EQ (entry.second.getNoteNumber(), 50);
    panel.rearPlayLed.mouseUp (mouseAt (panel.rearPlayLed, 10, 10));
    ASSERT_TRUE (bank.processor->getModuleNoteQueue().pop (entry));
    EXPECT_TRUE (entry.second.isNoteOff());
}

//==============================================================================
// The layout, at the size the numbers below were worked out for.
class RearPanelLayout : public ::testing::Test
{
protected:
    // Members are initialised in declaration order, so bank exists before panel refers to its
    // module 3.
    RearPanels bank;
    RearPanel& panel = bank.rear (3);
};

TEST_F (RearPanelLayout, NormalViewAt1000By600)
{
    panel.setSize (1000, 600);

    // The dynamic_cast keeps only true knobs, since displays in the list have other sizes.
    for (auto* knob : panel.knobs)
    {
        if (dynamic_cast<KwJuce_Knob*> (knob) != nullptr)
        {
            EXPECT_EQ (knob->getWidth(), 138) << knob->parameterID;
            EXPECT_EQ (knob->getHeight(), 138) << knob->parameterID;
        }
    }

    // Boxes sit 40 px apart: 40 + 200 = 240, and the next starts at 280; 480 and 520; 520 + 440 =
    // 960, leaving 40 on the right. Below, 280 + 320 = 600 and 640 + 320 = 960.
    EXPECT_EQ (panel.vco3Section.getBounds(), juce::Rectangle<int> (40, 48, 200, 495));
    EXPECT_EQ (panel.lfo1Section.getBounds(), juce::Rectangle<int> (280, 48, 200, 366));
    EXPECT_EQ (panel.velocitySection.getBounds(), juce::Rectangle<int> (520, 48, 440, 366));
    EXPECT_EQ (panel.filterTrackSection.getBounds(), juce::Rectangle<int> (280, 423, 320, 117));
    EXPECT_EQ (panel.aftertouchSection.getBounds(), juce::Rectangle<int> (640, 423, 320, 117));

    // Centre and size of each control in its box: k = 138.8, Lw = 200, Lh = 366, Ew = 440, Tw = Aw = 320, Th = Ah = 117.
    struct Expected
    {
        juce::Component* c;
        int x, y, w, h;
    };
    // Centres are in each section's coordinates (100 is the middle of a 200 px box), while the LED
    // and the three buttons are in panel coordinates; the velocity columns step 121 px, from 99 to
    // 220 to 341.
    const Expected controls[] {
        { &panel.vco3FrequencyKnob, 100, 87, 138, 138 },   { &panel.vco3WaveShapeSwitch, 100, 172, 120, 40 },
        { &panel.vco3ModSourceSwitch, 100, 219, 80, 40 },  { &panel.vco3ModEnvSwitch, 100, 281, 120, 40 },
        { &panel.vco3LfoRateSwitch, 100, 345, 120, 40 },   { &panel.vco3RetriggerSwitch, 100, 395, 80, 40 },
        { &panel.vco3IntroKnob, 100, 453, 138, 138 },      { &panel.lfo1WaveDisplay, 100, 87, 111, 83 },
        { &panel.lfo1WaveKnob, 100, 183, 138, 138 },       { &panel.lfo1RetriggerSwitch, 100, 245, 80, 40 },
        { &panel.lfo1IntroKnob, 100, 322, 138, 138 },      { &panel.velocityCutoffKnob, 99, 87, 138, 138 },
        { &panel.velocityModeKnob, 220, 87, 138, 138 },    { &panel.velocityResKnob, 341, 87, 138, 138 },
        { &panel.velocityMod1Knob, 99, 158, 138, 138 },    { &panel.velocityMod2Knob, 220, 158, 138, 138 },
        { &panel.velocityEnv1Knob, 99, 247, 138, 138 },    { &panel.velocityAmpKnob, 341, 247, 138, 138 },
        { &panel.velocityVco3Knob, 341, 322, 138, 138 },   { &panel.filterTrackAmountKnob, 100, 79, 138, 138 },
        { &panel.filterTrackCentreDisplay, 225, 58, 76, 23 }, { &panel.filterTrackCurveSwitch, 225, 87, 80, 40 },
        { &panel.aftertouchAmountKnob, 100, 79, 138, 138 }, { &panel.aftertouchDestDisplay, 225, 79, 111, 83 },
        { &panel.rearPlayLed, 500, 564, 65, 65 },          { &panel.rearZoomButton, 380, 564, 57, 57 },
        { &panel.rearLoadButton, 625, 564, 57, 57 },       { &panel.rearSaveButton, 735, 564, 57, 57 },
    };

    for (const auto& e : controls)
    {
        // An odd size puts JUCE's centre half a pixel left of and above ours.
        const auto b = e.c->getBounds();
        // The centre uses integer halving: a 138 px knob at x 31 gives 31 + 69 = 100, and an 83 px
        // screen at y 46 gives 46 + 41 = 87.
        EXPECT_EQ (juce::Point<int> (b.getX() + b.getWidth() / 2, b.getY() + b.getHeight() / 2), juce::Point<int> (e.x, e.y))
            << e.c->getName() << " at " << b.toString();
        EXPECT_EQ (b.getWidth(), e.w) << b.toString();
        EXPECT_EQ (b.getHeight(), e.h) << b.toString();
    }

    // INTRO at 1.24 Lh in the VCO 3 box: below the LFO 1 box, inside its own.
    EXPECT_GT (panel.vco3IntroKnob.getBounds().getCentreY() + panel.vco3Section.getY(), panel.lfo1Section.getBottom());
    EXPECT_LT (panel.vco3IntroKnob.getBounds().getCentreY(), panel.vco3Section.getHeight());

    // A few captions: size, centre, text and font.
    EXPECT_EQ (panel.vco3IntroLabel.getBounds(), juce::Rectangle<int> (100 - 125, 394 - 10, 250, 21));
    EXPECT_EQ (panel.vco3TitleLabel.getBounds().getCentre(), juce::Point<int> (100, 20));
    EXPECT_EQ (panel.rearLoadLabel.getBounds(), juce::Rectangle<int> (625 - 62, 602 - 10, 125, 21));
    EXPECT_EQ (panel.velocityMod1FqLabel.getBounds().getCentre(), juce::Point<int> (30 + 34, 89 + 117));
    // Font heights are fractions of the panel height: 0.027 × 600 = 16.2 px, 0.025 × 600 = 15,
    // 0.045 × 600 = 27.
    EXPECT_FLOAT_EQ (panel.vco3IntroLabel.getFont().getHeight(), 0.027f * 600.0f);
    EXPECT_FLOAT_EQ (panel.velocityMod1FqLabel.getFont().getHeight(), 0.025f * 600.0f);
    EXPECT_FLOAT_EQ (panel.velocityTitleLabel.getFont().getHeight(), 0.045f * 600.0f);
    EXPECT_EQ (panel.velocityCutoffLabel.getText(), "CUTOFF");
    EXPECT_EQ (panel.velocityResLabel.getText(), "RES");
    EXPECT_EQ (panel.rearLoadLabel.getText(), "LOAD");
    EXPECT_EQ (panel.rearSaveLabel.getText(), "SAVE");
    EXPECT_TRUE (panel.rearZoomButton.isVisible() && panel.rearPlayLed.isVisible() && panel.rearZoomLabel.isVisible());
    EXPECT_EQ (panel.rearPlayLed.shadowSize, 7);

    // Outline and glow follow the width.
    EXPECT_EQ (panel.velocitySection.dashLength, 15);
    EXPECT_EQ (panel.velocitySection.dashGap, 9);
    EXPECT_EQ (panel.velocitySection.cornerSize, 30);
    EXPECT_FLOAT_EQ (panel.aftertouchDestDisplay.glowRadius, 5.0f);
}

TEST_F (RearPanelLayout, ZoomedViewAndZeroSize)
{
    panel.setSize (1000, 600);
    const auto ledBefore = panel.rearPlayLed.getBounds();
    // The size changes to 601 and back because a setSize to an unchanged size does not lay the
    // component out again.
    panel.rearZoomButton.setValue (1.0f);
    panel.setSize (1000, 601);
    panel.setSize (1000, 600);

    EXPECT_TRUE (panel.zoomed);
    EXPECT_FALSE (panel.rearZoomButton.isVisible());
    EXPECT_FALSE (panel.rearPlayLed.isVisible());
    EXPECT_FALSE (panel.rearZoomLabel.isVisible());
    // The hidden LED keeps the bounds it had in the normal view.
    EXPECT_EQ (panel.rearPlayLed.getBounds(), ledBefore);
    EXPECT_EQ (panel.rearLoadButton.getBounds(), juce::Rectangle<int> (403, 542, 45, 45));
    EXPECT_EQ (panel.rearSaveButton.getBounds(), juce::Rectangle<int> (553, 542, 45, 45));
    EXPECT_EQ (panel.rearLoadLabel.getBounds().getCentre(), juce::Point<int> (425, 600));
    EXPECT_EQ (panel.rearLoadLabel.getText(), "TAVO LOAD");
    EXPECT_EQ (panel.rearSaveLabel.getText(), "TAVO SAVE");
    // The zoomed view switches to the longer caption words.
    EXPECT_EQ (panel.velocityCutoffLabel.getText(), "FREQUENCY");
    EXPECT_EQ (panel.velocityResLabel.getText(), "RESONANCE");
    EXPECT_FLOAT_EQ (panel.vco3IntroLabel.getFont().getHeight(), 0.025f * 600.0f);
    EXPECT_FLOAT_EQ (panel.velocityMod1FqLabel.getFont().getHeight(), 0.025f * 600.0f);
    // The renamed caption keeps its place.
    EXPECT_EQ (panel.velocityCutoffLabel.getBounds().getCentre(), juce::Point<int> (99, 18 + 6));

    // Back to normal.
    panel.rearZoomButton.setValue (0.0f);
    // 599 differs from the current size, so the layout runs again in the normal view.
    panel.setSize (1000, 599);
    EXPECT_TRUE (panel.rearPlayLed.isVisible());
    EXPECT_EQ (panel.rearLoadLabel.getText(), "LOAD");

    // At zero size the controls shrink to nothing, and rendering must still succeed.
    panel.setSize (0, 0);
    EXPECT_EQ (panel.vco3FrequencyKnob.getWidth(), 0);
    renderComponent (panel);
}

//==============================================================================
// Colours at points, and the pictures to look at.
TEST_F (RearPanelLayout, PaintsTheRearPanelAndWritesSnapshots)
{
    // These values give both screens content and set the synced VCO 3 mode before painting.
    bank.setHost ("voice3PRESSUREDEST", 1.0f);
    bank.setHost ("voice3AmpPressureTrim", 0.6f);
    bank.setHost ("voice3LFOWV", 1.0f);
    bank.setHost ("voice3vcfvelocity", 0.5f);
    bank.setHost ("voice3VCO3LFOMODE", 2.0f);

    const auto paper = juce::Colour (0xffeae2d6);

    struct Shot
    {
        int w, h;
        bool zoomed;
        const char* file;
    };

    // Two shots at full size, one small unzoomed and one at a larger zoomed size.
    for (const auto& s : { Shot { 1000, 600, false, "module_rear_panel_1000x600.png" },
                           Shot { 1000, 600, true, "module_rear_panel_1000x600_zoomed.png" },
                           Shot { 326, 307, false, "module_rear_panel_326x307.png" },
                           Shot { 652, 614, true, "module_rear_panel_652x614_zoomed.png" } })
    {
        SCOPED_TRACE (s.file);
        panel.rearZoomButton.setValue (s.zoomed ? 1.0f : 0.0f);
        // Resizing through h + 1 forces a layout even when the previous shot had the same size.
        panel.setSize (s.w, s.h + 1);
        panel.setSize (s.w, s.h);
        const auto image = renderComponent (panel);
        ASSERT_TRUE (ulka::test::writeSnapshot (image, s.file));

        const auto at = [&image] (juce::Point<int> p) { return image.getPixelAt (p.x, p.y); };
        const auto inPanel = [&] (const juce::Component& c, juce::Point<int> p)
        { return at (panel.getLocalPoint (&c, p)); };

        // Paper between the boxes, and inside a box away from its controls.
        EXPECT_TRUE (ulka::test::near (at ({ (int) (0.26f * (float) s.w), s.h / 2 }), paper, 2));
        EXPECT_TRUE (ulka::test::near (inPanel (panel.velocitySection, { 8, panel.velocitySection.getHeight() / 2 }), paper, 2));

        // The section outline is dashed: darker dashes (thin at a small width)
        // and paper-coloured gaps along the left edge.
        const auto edge = panel.velocitySection.getBounds().withWidth (1).reduced (0, panel.velocitySection.getHeight() / 4);
        EXPECT_GT (ulka::test::countPixels (image, edge, [paper] (juce::Colour c) { return c.getBrightness() < paper.getBrightness() - 0.1f; }), 0);
        EXPECT_GT (ulka::test::countPixels (image, edge, [paper] (juce::Colour c) { return ulka::test::near (c, paper, 2); }), 0);

        // The two screens: dark glass (black to grey from the top down) with
        // glowing white marks.
        for (auto* screen : std::initializer_list<KwJuce_Display*> { &panel.aftertouchDestDisplay, &panel.lfo1WaveDisplay })
        {
            // The screen's bounds are mapped from its parent into panel coordinates; more than
            // half the area must be dark and more than ten pixels bright.
            const auto area = panel.getLocalArea (screen->getParentComponent(), screen->getBounds());
            EXPECT_GT (ulka::test::countPixels (image, area, [] (juce::Colour c) { return c.getBrightness() < 0.4f; }),
                       area.getWidth() * area.getHeight() / 2);
            EXPECT_GT (ulka::test::countPixels (image, area, [] (juce::Colour c) { return c.getBrightness() > 0.9f; }), 10);
        }

        // A knob's dark body at its centre.
        const auto knob = panel.getLocalArea (&panel.velocitySection, panel.velocityModeKnob.getBounds()).getCentre();
        EXPECT_LT (at (knob).getBrightness(), 0.3f);

        // Dark caption ink where the title is.
        const auto title = panel.getLocalArea (&panel.velocitySection, panel.velocityTitleLabel.getBounds());
        EXPECT_GT (ulka::test::countPixels (image, title, [] (juce::Colour c) { return c.getBrightness() < 0.3f; }), 20);

        // The LED and ZOOM only in the normal view.
        const auto ledCentre = panel.rearPlayLed.getBounds().getCentre();
        // The LED's centre shows paper exactly when zoomed, because the LED is hidden then and
        // drawn otherwise.
        EXPECT_EQ (ulka::test::near (at (ledCentre), paper, 2), s.zoomed);
    }
}
}
