/*
 * Checks the eight-module overview through a ModuleArea fixture: how it lays modules out for a
 * given size, which action messages it sends as modules turn between front and rear, how in group
 * edit mode it rebinds unlocked modules' knobs when engine-side parameters change, and how both
 * sides render. Each test builds its own ModuleArea and drives it with host parameter writes,
 * control edits, clicks or action messages. It runs the message loop before most checks, so that
 * anything posted by those steps has arrived.
 */
#include "modules/KwJuce_ULKA_TAVOView.h"

#include "modules/ModuleAreaTestSupport.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

namespace
{
using ulka::test::ModuleArea;
using ulka::test::pumpMessages;
using ulka::test::renderComponent;
namespace PS = ParameterSuffix;

// Shorthand for ModuleArea::id, called as id (module, suffix) to name one module's parameter.
const auto id = &ModuleArea::id;

//==============================================================================
TEST (ModuleOverview, LaysOutModulesFiveToEightAboveOneToFour)
{
    ModuleArea area;
    auto& overview = area.overview();

    // Each row gives an overview size, a module number and the bounds that module must get at that
    // size.
    struct Case
    {
        int width, height, module;
        juce::Rectangle<int> bounds;
    };
    // At 1000 x 600 every cell is 250 x 300, with modules 5 to 8 on top and 1 to 4 below. At 1003
    // x 601 the 3 spare columns go to the rightmost cells (modules 8 and 4 are 253 wide) and the
    // spare row to the bottom row (301 high). The other cells keep 250 x 300.
    const Case cases[] {
        { 1000, 600, 5, { 0, 0, 250, 300 } },     { 1000, 600, 8, { 750, 0, 250, 300 } },
        { 1000, 600, 1, { 0, 300, 250, 300 } },   { 1000, 600, 4, { 750, 300, 250, 300 } },
        { 1003, 601, 6, { 250, 0, 250, 300 } },   { 1003, 601, 8, { 750, 0, 253, 300 } },
        { 1003, 601, 3, { 500, 300, 250, 301 } }, { 1003, 601, 4, { 750, 300, 253, 301 } },
    };

    for (const auto& c : cases)
    {
        // Puts the size and module into any failure message, which otherwise would not say which
        // row failed.
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + ", module " + juce::String (c.module));
        overview.setSize (c.width, c.height);
        EXPECT_EQ (area.module (c.module).getBounds(), c.bounds);
    }

    // The modules tile the overview without gap or overlap.
    overview.setSize (1003, 601);
    // At the odd size the eight cell areas must add up to 1003 x 601 = 602803 pixels, so no
    // remainder pixel is dropped or counted twice.
    int covered = 0;
    for (int n = 1; n <= 8; ++n)
        covered += area.module (n).getWidth() * area.module (n).getHeight();
    EXPECT_EQ (covered, 1003 * 601);
}

TEST (ModuleOverview, ReportsWhetherAllModulesShowTheirRear)
{
    ModuleArea area;
    // Collects every action message the overview broadcasts.
    ulka::test::MessageLog log;
    area.overview().addActionListener (&log);

    // Sends one module the flip message for a side (0 front, 1 rear), checks that the module shows
    // that tab, and returns only the overview's messages from this flip. The log is cleared first
    // for that reason.
    const auto flip = [&] (int module, int side)
    {
        log.messages.clear();
        area.module (module).actionListenerCallback ("flip tavo," + juce::String (side));
        // Runs the message loop so that messages posted by the flip reach the log before it is
        // read.
        pumpMessages();
        EXPECT_EQ (area.module (module).getCurrentTabIndex(), side);
        return log.messages;
    };

    // Modules 1 to 7 are turned to the rear one at a time; until the eighth turns, each flip
    // reports that not all are flipped.
    for (int n = 1; n <= 7; ++n)
        EXPECT_EQ (flip (n, 1), juce::StringArray ("not all tavos are flipped")) << n;

    // The eighth completes the set. Turning module 3 back to its front and then to its rear again
    // flips the report each time.
    EXPECT_EQ (flip (8, 1), juce::StringArray ("all tavos are flipped"));
    EXPECT_EQ (flip (3, 0), juce::StringArray ("not all tavos are flipped"));
    EXPECT_EQ (flip (3, 1), juce::StringArray ("all tavos are flipped"));

    // The flip buttons' own clicks take the same way. Module 5's button
    // still shows the front it started on: its first click asks for the
    // rear, which the module already shows.
    log.messages.clear();
    ModuleArea::click (area.module (5).flipButton);
    pumpMessages();
    ModuleArea::click (area.module (5).flipButton);
    pumpMessages();
    // After the two clicks module 5 is back on its front, and the log holds one report per click,
    // in order.
    EXPECT_EQ (area.module (5).getCurrentTabIndex(), 0);
    EXPECT_EQ (log.messages, juce::StringArray ({ "all tavos are flipped", "not all tavos are flipped" }));

    log.messages.clear();
    // Messages that are not flips pass through the overview unchanged and in order, including one
    // with a trailing space.
    for (const auto* other : { "tavo flipped ", "loadTavoPreset,4", "zoom,1,2" })
        area.overview().actionListenerCallback (other);
    pumpMessages();
    EXPECT_EQ (log.messages, juce::StringArray ({ "tavo flipped ", "loadTavoPreset,4", "zoom,1,2" }));

    // The log is declared after the area and so is destroyed first, so it must stop listening
    // before the test ends.
    area.overview().removeActionListener (&log);
}

//==============================================================================
// The engine changes the other modules' aftertouch destination, LFO sync and
// VCO 3 mode without telling their listeners; in group mode the overview
// keeps every unlocked module's knobs on the parameters now in force.
TEST (ModuleOverview, GroupModeRebindsTheOtherModulesKnobsButNotALockedOnes)
{
    ModuleArea area;
    // Group editing, which the overview reports as edit mode 0.
    area.changeEditMode (UlkaAudioProcessor::groupEditMode);
    ASSERT_EQ (area.overview().editMode, 0);
    // Module 2 is locked so that its knobs must keep their bindings while the other modules
    // follow.
    area.lockInTree (2);
    pumpMessages();
    ASSERT_TRUE (area.module (2).rearPanel.locked);

    // Parameter ID of a module's aftertouch amount for a destination index, taken from the rear
    // panel's suffix table.
    const auto amountOn = [] (int module, int destination)
    {
        return id (module, KwJuce_ULKA_TAVORearPanel::pressureAmountSuffixes[(size_t) destination]);
    };

    // The host sets module 6's destination to 2. The sampled unlocked modules 1, 3, 6 and 8 must
    // move their aftertouch amount knob to destination 2's parameter, while locked module 2 stays
    // on destination 0's.
    area.setHost (id (6, PS::TAVO::PRESSUREDEST), 2.0f);
    pumpMessages();
    for (int n : { 1, 3, 6, 8 })
        EXPECT_EQ (area.module (n).rearPanel.aftertouchAmountKnob.parameterID, amountOn (n, 2)) << n;
    EXPECT_EQ (area.module (2).rearPanel.aftertouchAmountKnob.parameterID, amountOn (2, 0));

    // The locked module's own destination (automation) stays its own: its
    // engine passed nothing on.
    area.setHost (id (2, PS::TAVO::PRESSUREDEST), 4.0f);
    pumpMessages();
    // Module 2's own write of 4 leaves module 1 at 2, and module 1's knob on destination 2.
    EXPECT_EQ (area.host (id (1, PS::TAVO::PRESSUREDEST)), 2.0f);
    EXPECT_EQ (area.module (1).rearPanel.aftertouchAmountKnob.parameterID, amountOn (1, 2));

    // Module 3's LFO is switched to sync and its VCO 3 mode set to 2 through its own controls. The
    // unlocked modules should then hold VCO 3 mode 2, with their knobs on the sync parameters.
    ModuleArea::edit (area.module (3).frontPanel.lfoSyncSwitch, 1.0f);
    ModuleArea::edit (area.module (3).rearPanel.vco3LfoRateSwitch, 2.0f);
    pumpMessages();

    for (int n : { 1, 5, 8 })
    {
        SCOPED_TRACE (n);
        // ASSERT ends the test if the mode did not arrive, because the knob checks below would
        // then only repeat that failure.
        ASSERT_EQ (area.host (id (n, PS::TAVO::VCO3LFOMODE)), 2.0f);
        EXPECT_EQ (area.module (n).frontPanel.lfoRateKnob.parameterID, id (n, "LFOSYNCRATE"));
        EXPECT_EQ (area.module (n).rearPanel.lfo1IntroKnob.parameterID, id (n, "LFOSYNCINTRO"));
        EXPECT_EQ (area.module (n).rearPanel.vco3FrequencyKnob.parameterID, id (n, "VCO3SYNCFREQ"));
        EXPECT_EQ (area.module (n).rearPanel.vco3IntroKnob.parameterID, id (n, "VCO3SYNCINTRO"));
        // In this mode the VCO 3 frequency knob is stepped, not continuous.
        EXPECT_FALSE (area.module (n).rearPanel.vco3FrequencyKnob.continuous);
    }

    // Locked module 2 keeps mode 0 and its plain, unsynced knob IDs.
    EXPECT_EQ (area.host (id (2, PS::TAVO::VCO3LFOMODE)), 0.0f);
    EXPECT_EQ (area.module (2).frontPanel.lfoRateKnob.parameterID, "voice2lforate");
    EXPECT_EQ (area.module (2).rearPanel.vco3FrequencyKnob.parameterID, "voice2VCO3FQ");
}

TEST (ModuleOverview, OutsideGroupModeADestinationChangeStaysWithItsModule)
{
    // Single and offset editing must both keep a destination change with its own module.
    for (int mode : { UlkaAudioProcessor::singleEditMode, UlkaAudioProcessor::offsetEditMode })
    {
        SCOPED_TRACE (mode);
        ModuleArea area;
        area.changeEditMode (mode);

        area.setHost (id (6, PS::TAVO::PRESSUREDEST), 2.0f);
        pumpMessages();
        // Module 6 at destination 2 binds its own knob to V1MPressureTrim, while modules 1, 5 and
        // 7 stay on PRESSUREAMOUNT.
        EXPECT_EQ (area.module (6).rearPanel.aftertouchAmountKnob.parameterID, id (6, "V1MPressureTrim"));
        for (int n : { 1, 5, 7 })
            EXPECT_EQ (area.module (n).rearPanel.aftertouchAmountKnob.parameterID, id (n, "PRESSUREAMOUNT")) << n;
    }
}

//==============================================================================
TEST (ModuleOverview, SnapshotsOfTheEightModulesOnBothSides)
{
    ModuleArea area;
    auto& overview = area.overview();
    // The fixture's overview starts at 1304 x 614, the size the snapshot file names carry.
    ASSERT_EQ (overview.getBounds(), juce::Rectangle<int> (0, 0, 1304, 614));

    const auto front = renderComponent (overview);
    // Every module paints its own panel: the panel colour shows in each cell.
    const auto panelColour = KwJuce_View::getColourFromHex ("EAE2D6");
    for (int n = 1; n <= 8; ++n)
    {
        const auto cell = area.module (n).getBounds();
        // Samples 3 px inside each cell's top-left corner and compares with a tolerance of 30 in
        // ulka::test::near.
        EXPECT_TRUE (ulka::test::near (front.getPixelAt (cell.getX() + 3, cell.getY() + 3), panelColour, 30)) << n;
    }
    EXPECT_TRUE (ulka::test::writeSnapshot (front, "overview_fronts_1304x614.png"));

    // Every module is turned to its rear by message, so the second render shows all eight rears.
    for (int n = 1; n <= 8; ++n)
        area.module (n).actionListenerCallback ("flip tavo,1");
    pumpMessages();

    const auto rear = renderComponent (overview);
    // The rear render must differ from the front one before its snapshot counts.
    EXPECT_FALSE (ulka::test::sameImages (front, rear));
    EXPECT_TRUE (ulka::test::writeSnapshot (rear, "overview_rears_1304x614.png"));
}
}
