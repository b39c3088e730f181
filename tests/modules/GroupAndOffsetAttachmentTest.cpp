/*
 * Tests how edits spread across the eight module panels of an EightPanels bank in edit modes 0, 1
 * and 2, around locked modules, a synced LFO rate, automation from another thread and a Vintage
 * gesture. It also tests the LFO rate knob's switch between its free and synced parameters, and
 * the glow flags each edit mode sets. Every test builds a fresh bank, sets host values, edits or
 * automates one module, and then compares each panel's knob with the engine parameter behind it.
 */
#include "modules/ModulePanelTestSupport.h"

#include "engine/framework/SimpleParam.h"
#include "engine/voice/ulkavoice.h"
#include "modules/PassiveAttachment.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using ulka::test::EightPanels;

constexpr float tolerance = 1.0e-4f;

// The free LFO rate runs linearly from 0.1 to 12 (default 2).
constexpr float rateMinimum = 0.1f;
constexpr float rateMaximum = 12.0f;
constexpr float rateDefault = 2.0f;
// The synced LFO rate's default division.
constexpr float syncedRateDefault = 10.0f;

// Finds the module's voice at index module - 1 and looks the parameter up by the bank's id. at()
// throws if the id is missing. This gives direct access to linkOffset, which the panels do not
// expose.
SimpleParam& engineParameter (EightPanels& bank, int module, const juce::String& suffix)
{
    return *bank.processor->getVoices()[static_cast<size_t> (module - 1)]->parametersById().at (EightPanels::id (module, suffix));
}

//==============================================================================
// Module 3's LFO knob moves from 2.0 to 2.5. Around it: module 1 at 1.0,
// module 2 at its maximum, module 4 at its minimum with an offset overflow
// left by earlier edits, module 5 locked, module 6 showing the synced rate.
TEST (CrossModuleMirroring, EachModuleShowsWhereTheEngineLeftIt)
{
    struct Case
    {
        int mode;
        // The LFO knob of modules 1 to 8 afterwards.
        std::array<float, 8> shown;
    };

    // Mode 0 moves every free, unlocked module to 2.5. Mode 1 moves only module 3. Mode 2 adds
    // module 3's +0.5 to each module: 1.0 becomes 1.5 and 2 becomes 2.5, while module 2 stays at
    // its maximum and module 4 at its minimum. Locked module 5 keeps 2 in every mode, and synced
    // module 6 shows 10.
    const Case cases[] {
        { 0, { 2.5f, 2.5f, 2.5f, 2.5f, rateDefault, syncedRateDefault, 2.5f, 2.5f } },
        { 1, { 1.0f, rateMaximum, 2.5f, rateMinimum, rateDefault, syncedRateDefault, rateDefault, rateDefault } },
        { 2, { 1.5f, rateMaximum, 2.5f, rateMinimum, rateDefault, syncedRateDefault, 2.5f, 2.5f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("edit mode " + std::to_string (c.mode));
        EightPanels bank;
        bank.setHost (EightPanels::id (1, "lforate"), 1.0f);
        bank.setHost (EightPanels::id (2, "lforate"), rateMaximum);
        bank.setHost (EightPanels::id (4, "lforate"), rateMinimum);
        bank.lockModule (5);
        bank.panel (6).selectLfoRate (true);
        bank.setEditMode (c.mode);
        // Set after the mode: entering offset mode clears every overflow.
        engineParameter (bank, 4, "lforate").linkOffset.store (0.2f);

        EightPanels::edit (bank.panel (3).lfoRateKnob, 2.5f);

        for (int m = 1; m <= 8; ++m)
        {
            const auto& knob = bank.panel (m).lfoRateKnob;
            EXPECT_NEAR (knob.value, c.shown[static_cast<size_t> (m - 1)], tolerance) << "module " << m;
            // What the engine did: the knob agrees with its own parameter.
            EXPECT_NEAR (knob.value, bank.host (m, m == 6 ? "LFOSYNCRATE" : "lforate"), tolerance) << "module " << m;
        }
    }
}

TEST (CrossModuleMirroring, GroupEditOfCutoffSetsTheSamePositionOnUnlockedModules)
{
    EightPanels bank;
    bank.lockModule (5);
    bank.setEditMode (0);

    // This is a group edit (mode 0), so every module except the locked one should take the same
    // position.
    EightPanels::edit (bank.panel (3).cutoffKnob, 0.25f);

    for (int m = 1; m <= 8; ++m)
    {
        const auto expected = m == 5 ? 0.7f : 0.25f; // the locked module keeps the default
        EXPECT_NEAR (bank.panel (m).cutoffKnob.value, expected, tolerance) << "module " << m;
        EXPECT_NEAR (bank.host (m, "vcfcutoff"), expected, tolerance) << "module " << m;
    }
}

TEST (CrossModuleMirroring, AutomationFromAnotherThreadShowsEachModulesOwnValueOnceMessagesRun)
{
    EightPanels bank;
    bank.setHost (EightPanels::id (1, "lforate"), 1.0f);
    bank.setHost (EightPanels::id (7, "lforate"), 5.0f);
    bank.setEditMode (2);

    // In offset mode, 3.0 on module 3 is +1 from the default 2. So 1.0 becomes 2.0, 5.0 becomes
    // 6.0, and the others become 3.0. Joining the thread means the engine has finished before
    // anything is checked.
    std::thread automation ([&bank] { bank.setHost (EightPanels::id (3, "lforate"), 3.0f); });
    automation.join();

    // The engine has applied the offset; the screen waits for the message loop.
    EXPECT_NEAR (bank.host (1, "lforate"), 2.0f, tolerance);
    // Until messages are pumped, even the automated module still shows its old value.
    EXPECT_NEAR (bank.panel (3).lfoRateKnob.value, rateDefault, tolerance);

    ulka::test::pumpMessages();

    const std::array<float, 8> expected { 2.0f, 3.0f, 3.0f, 3.0f, 3.0f, 3.0f, 6.0f, 3.0f };

    for (int m = 1; m <= 8; ++m)
    {
        EXPECT_NEAR (bank.panel (m).lfoRateKnob.value, expected[static_cast<size_t> (m - 1)], tolerance) << "module " << m;
        EXPECT_NEAR (bank.host (m, "lforate"), expected[static_cast<size_t> (m - 1)], tolerance) << "module " << m;
    }
}

TEST (CrossModuleMirroring, AVintageGestureStopsMirroringAndReadOutOfPassiveBindingsOnly)
{
    EightPanels bank;
    bank.setEditMode (0);
    auto& vintage = bank.parameter ("GlobalVintage");
    auto& readOut = bank.display->nameLabel;

    // The gesture starts on another thread, and pumping lets its notice reach the panels before
    // any host change.
    std::thread ([&vintage] { vintage.beginChangeGesture(); }).join();
    ulka::test::pumpMessages();

    // A known text, so that any later update to the read-out can be detected.
    readOut.setText ("before", juce::dontSendNotification);
    bank.setHost (EightPanels::id (2, "vco1frequency"), 7.0f);

    // While the gesture lasts, module 2's VCO1 value stays on module 2; the other knobs keep 0.
    for (int m = 1; m <= 8; ++m)
        EXPECT_EQ (bank.panel (m).vco1Knob.value, m == 2 ? 7.0f : 0.0f) << "module " << m;
    EXPECT_EQ (readOut.getText(), "before");

    // A knob without a passive binding mirrors on.
    bank.setHost (EightPanels::id (2, "vcfcutoff"), 0.4f);
    EXPECT_NEAR (bank.panel (6).cutoffKnob.value, 0.4f, tolerance);
    EXPECT_TRUE (readOut.getText().contains ("Cutoff")) << readOut.getText();

    std::thread ([&vintage] { vintage.endChangeGesture(); }).join();
    ulka::test::pumpMessages();

    // After the gesture ends, the same kind of change reaches all eight knobs again and updates
    // the read-out.
    bank.setHost (EightPanels::id (2, "vco1frequency"), 9.0f);

    for (int m = 1; m <= 8; ++m)
        EXPECT_EQ (bank.panel (m).vco1Knob.value, 9.0f) << "module " << m;
    EXPECT_TRUE (readOut.getText().contains ("VCO1 Frequency")) << readOut.getText();
}

// The engine leaves switch choices unlinked in offset mode and the panels
// edit them singly, while knobs still offset.
TEST (CrossModuleMirroring, SwitchesFollowInGroupModeAndStayInOffsetMode)
{
    for (const int mode : { 0, 2 })
    {
        SCOPED_TRACE ("edit mode " + std::to_string (mode));
        EightPanels bank;
        bank.setEditMode (mode);

        EightPanels::edit (bank.panel (3).modSourceSwitch, 2.0f);
        EightPanels::edit (bank.panel (3).cutoffKnob, 0.8f);

        // In mode 0 the switch value is copied to module 5. In mode 2 module 5 keeps 0, yet its
        // cutoff still reaches 0.8: default 0.7 plus module 3's offset of +0.1.
        const float otherSwitch = mode == 0 ? 2.0f : 0.0f;
        EXPECT_EQ (bank.host (3, "vcfmodsource"), 2.0f);
        EXPECT_EQ (bank.host (5, "vcfmodsource"), otherSwitch);
        EXPECT_EQ (bank.panel (5).modSourceSwitch.value, otherSwitch);

        EXPECT_NEAR (bank.host (5, "vcfcutoff"), 0.8f, tolerance);
        EXPECT_NEAR (bank.panel (5).cutoffKnob.value, 0.8f, tolerance);
    }
}

//==============================================================================
TEST (OneToManyBinding, TheActiveBindingOwnsTheKnob)
{
    EightPanels bank;
    auto& panel = bank.panel (3);
    auto& knob = panel.lfoRateKnob;
    // Both rates are set first, so the switch below shows the stored synced value 4 rather than
    // the free 6.
    bank.setHost (EightPanels::id (3, "LFOSYNCRATE"), 4.0f);
    bank.setHost (EightPanels::id (3, "lforate"), 6.0f);
    ASSERT_EQ (knob.parameterID, "voice3lforate");
    EXPECT_NEAR (knob.value, 6.0f, tolerance);

    // Switching rebinds the knob and takes over the synced parameter's range 0 to 15 and its
    // default of 10.
    panel.selectLfoRate (true);
    EXPECT_EQ (knob.parameterID, "voice3LFOSYNCRATE");
    EXPECT_EQ (knob.minimum, 0.0f);
    EXPECT_EQ (knob.maximum, 15.0f);
    EXPECT_EQ (knob.defaultValue, syncedRateDefault);
    EXPECT_EQ (knob.value, 4.0f);

    // The inactive free rate neither moves the knob nor hears it.
    bank.setHost (EightPanels::id (3, "lforate"), 9.0f);
    EXPECT_EQ (knob.value, 4.0f);
    EightPanels::edit (knob, 7.0f);
    EXPECT_EQ (bank.host (3, "LFOSYNCRATE"), 7.0f);
    EXPECT_NEAR (bank.host (3, "lforate"), 9.0f, tolerance);

    // Switching back restores the free range and picks up the 9 that was set while the free rate
    // was inactive.
    panel.selectLfoRate (false);
    EXPECT_EQ (knob.parameterID, "voice3lforate");
    EXPECT_NEAR (knob.minimum, rateMinimum, tolerance);
    EXPECT_NEAR (knob.maximum, rateMaximum, tolerance);
    EXPECT_NEAR (knob.defaultValue, rateDefault, tolerance);
    EXPECT_NEAR (knob.value, 9.0f, tolerance);
}

TEST (EditModeHighlight, ModesSetTheControlsGlowFlags)
{
    EightPanels bank;
    KwJuce_View& view = bank.panel (1).cutoffKnob;
    auto& binding = *bank.panel (1).knobAttachments.front();

    struct Case
    {
        int mode;
        bool group, offset;
    };

    // The order 0, 2, 1 makes each step change the previous flags. Mode 1 clears both.
    for (const auto& c : { Case { 0, true, false }, Case { 2, false, true }, Case { 1, false, false } })
    {
        binding.setEditMode (static_cast<UlkaAudioProcessor::EditMode> (c.mode));
        EXPECT_EQ (binding.getEditMode(), c.mode);
        EXPECT_EQ (view.groupHighlight, c.group) << c.mode;
        EXPECT_EQ (view.offsetHighlight, c.offset) << c.mode;
    }

    // An unknown mode changes no highlight.
    binding.setEditMode (UlkaAudioProcessor::groupEditMode);
    // Group mode is set first so that the unknown mode 7 has a highlight it could change.
    binding.setEditMode (static_cast<UlkaAudioProcessor::EditMode> (7));
    EXPECT_TRUE (view.groupHighlight);
    EXPECT_FALSE (view.offsetHighlight);
}
}
