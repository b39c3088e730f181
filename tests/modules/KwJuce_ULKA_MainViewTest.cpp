/*
 * Tests the editor's main view. It checks how the view turns "zoom" action messages into the
 * host's GlobalZoomState and passes every other message upward unchanged, and how a module's zoom
 * button moves that module's front panel between its own tabs and the zoom page. It also checks
 * how each control is linked to its twins on the seven other modules, and how edit mode and
 * restored locks reach the processor, the overview and every panel. ModuleArea supplies a
 * processor with its main view, and pumpMessages drains the message queue so that asynchronous
 * updates land before the checks run.
 */
#include "modules/KwJuce_ULKA_MainView.h"

#include "engine/voice/ulkavoice.h"
#include "modules/ModuleAreaTestSupport.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace
{
using ulka::test::ModuleArea;
using ulka::test::pumpMessages;
using ulka::test::renderComponent;

// A host's saved state of an instance with modules 3 and 6 locked.
juce::MemoryBlock stateWithModules3And6Locked()
{
    // The lock nodes are set on a temporary ModuleArea and its state is saved; only the bytes
    // outlive the area when it is destroyed on return.
    ModuleArea source;
    source.lockNode (3).setProperty ("lock", 1, nullptr);
    source.lockNode (6).setProperty ("lock", 1, nullptr);
    juce::MemoryBlock state;
    source.processor->getStateInformation (state);
    return state;
}

// The LOCK lamp's centre in an image of the given component.
juce::Colour lockLampIn (juce::Component& within, const juce::Image& image, KwJuce_View& lock)
{
    // Maps the lamp's centre from the button's coordinates into those of `within`, so the image
    // must have been rendered from `within` with its origin at the top-left.
    const auto centre = within.getLocalPoint (&lock, lock.getLocalBounds().getCentre());
    return image.getPixelAt (centre.x, centre.y);
}

// Lit means white within a tolerance of 10 per channel.
bool isLitLamp (juce::Colour c) { return ulka::test::near (c, juce::Colours::white, 10); }

//==============================================================================
TEST (ModuleMainView, ZoomMessagesSetTheZoomStateAndOthersPassOn)
{
    ModuleArea area;
    auto& view = *area.mainView;

    struct Case
    {
        const char* message;
        float before, after;
    };
    // A first field of 1 sets the zoom to the third field, and 0 clears it. An empty number also
    // gives 0, while a first field of 2 or a bare "zoom" leaves the zoom unchanged. "zoom,1,12"
    // starting from 0 ends at 8, so the value is clamped.
    const Case cases[] {
        { "zoom,1,3", 0.0f, 3.0f }, { "zoom,0,3", 5.0f, 0.0f }, { "zoom,1,", 5.0f, 0.0f },
        { "zoom,2,3", 5.0f, 5.0f }, { "zoom", 5.0f, 5.0f },      { "zoom,1,12", 0.0f, 8.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        // Each case starts from a known zoom, set through the parameter's 0-1 conversion as the
        // host would set it.
        area.zoomParameter().setValueNotifyingHost (area.zoomParameter().convertTo0to1 (c.before));
        area.upward.messages.clear();
        view.actionListenerCallback (c.message);
        pumpMessages();
        EXPECT_EQ (area.host ("GlobalZoomState"), c.after);
        // A zoom message is consumed, never forwarded.
        EXPECT_TRUE (area.upward.messages.isEmpty());
    }

    area.upward.messages.clear();
    // Matching is case-sensitive: "Zoom,1,3" is not a zoom message and passes upward, and the
    // order of the forwarded messages is kept.
    const juce::StringArray others { "Zoom,1,3", "all tavos are flipped", "flip tavo,1", "loadTavoPreset,2" };
    for (const auto& message : others)
        view.actionListenerCallback (message);
    pumpMessages();
    EXPECT_EQ (area.upward.messages, others);
    // The zoom stays at the 8 left by the last case, so forwarded messages do not touch it.
    EXPECT_EQ (area.host ("GlobalZoomState"), 8.0f);
}

TEST (ModuleMainView, AModulesZoomButtonOpensTheZoomPageAndClosesIt)
{
    ModuleArea area;
    // The first click opens module 3 on the zoom tab by reparenting its front panel into the zoom
    // page's tabs. The second click below restores tab 0 and the module's own parenting.
    ModuleArea::click (area.module (3).rearPanel.rearZoomButton);
    pumpMessages();
    EXPECT_EQ (area.host ("GlobalZoomState"), 3.0f);
    EXPECT_EQ (area.mainView->getCurrentTabIndex(), 1);
    EXPECT_EQ (area.module (3).frontPanel.getParentComponent(), &area.zoomView().frontTabs);

    ModuleArea::click (area.module (3).rearPanel.rearZoomButton);
    pumpMessages();
    EXPECT_EQ (area.host ("GlobalZoomState"), 0.0f);
    EXPECT_EQ (area.mainView->getCurrentTabIndex(), 0);
    EXPECT_EQ (area.module (3).frontPanel.getParentComponent(), &area.module (3));
    EXPECT_TRUE (area.upward.messages.isEmpty());
}

//==============================================================================
TEST (ModuleMainView, WhenBuiltShowsTheOverviewWithEveryModuleOnItsRear)
{
    // The view is built by hand rather than through ModuleArea so that its state straight after
    // construction is seen; the look-and-feel is made default before the view exists.
    UlkaAudioProcessor processor;
    KwJuce_ULKA_DefaultLookAndFeel lookAndFeel;
    lookAndFeel.makeDefault();
    KwJuce_ULKA_MainView view (processor, processor.getParameterState());
    view.setBounds (0, 0, 1304, 614);

    EXPECT_EQ (view.getTabNames(), juce::StringArray ({ "Multi-TAVO", "Zoom-TAVO" }));
    EXPECT_EQ (view.getCurrentTabIndex(), 0);
    // A tab bar depth of 0 hides the bar, so the overview fills the whole view.
    EXPECT_EQ (view.getTabBarDepth(), 0);
    EXPECT_EQ (view.tavoView.getBounds(), view.getLocalBounds());
    EXPECT_EQ (view.zoomedModule, 0);

    for (int n = 1; n <= 8; ++n)
    {
        SCOPED_TRACE (n);
        auto& m = view.tavoView.module (n);
        EXPECT_EQ (m.getCurrentTabName(), "Rear Panel");
        EXPECT_EQ (m.rearPanel.getParentComponent(), &m);
    }

    // Control i of each module relates to control i of the seven others,
    // in ascending module order, on both kinds of panel.
    using PanelOf = KwJuce_ULKA_Panel& (*) (KwJuce_ULKA_TAVO&);
    // Captureless lambdas become plain function pointers, so the same check runs on front and rear
    // panels.
    const PanelOf kinds[] { [] (KwJuce_ULKA_TAVO& m) -> KwJuce_ULKA_Panel& { return m.frontPanel; },
                            [] (KwJuce_ULKA_TAVO& m) -> KwJuce_ULKA_Panel& { return m.rearPanel; } };
    for (auto panelOf : kinds)
    {
        const auto count = panelOf (view.tavoView.module (1)).getAllComponents().size();
        // Requiring more than ten controls keeps an empty list from passing the loop vacuously.
        ASSERT_GT (count, 10u);

        for (int n = 1; n <= 8; ++n)
        {
            const auto own = panelOf (view.tavoView.module (n)).getAllComponents();
            ASSERT_EQ (own.size(), count);

            for (size_t i = 0; i < count; ++i)
            {
                // The slot counts only the other modules: for module 4, slots 0 to 2 hold modules
                // 1 to 3 and slots 3 to 6 hold modules 5 to 8.
                size_t slot = 0;
                for (int other = 1; other <= 8; ++other)
                {
                    if (other == n)
                        continue;

                    ASSERT_EQ (own[i]->relatedViews[slot++], panelOf (view.tavoView.module (other)).getAllComponents()[i])
                        << "module " << n << ", control " << i << ", twin on module " << other;
                }
            }
        }
    }
}

TEST (ModuleMainView, SetRelatedComponentsLeavesOutTheOwnModule)
{
    // Eight bare views, where index m is module m + 1.
    std::array<KwJuce_View, 8> views;
    std::array<KwJuce_View*, 8> row {};
    for (size_t m = 0; m < 8; ++m)
        row[m] = &views[m];

    for (int n : { 1, 4, 8 })
    {
        std::array<KwJuce_View*, 7> stored {};
        // The callback receives the seven-entry array by value; storing it lets the test compare
        // it afterwards.
        KwJuce_ULKA_TAVOView::setRelatedComponents (n, [&stored] (std::array<KwJuce_View*, 7> v) { stored = v; }, row);
        std::array<KwJuce_View*, 7> expected {};
        size_t slot = 0;
        // The expected row drops index n - 1. For n = 1 it holds views 1 to 7, and for n = 8 views
        // 0 to 6, so the cases cover the first, a middle and the last module.
        for (size_t m = 0; m < 8; ++m)
            if ((int) m != n - 1)
                expected[slot++] = &views[m];
        EXPECT_EQ (stored, expected) << n;
    }
}

//==============================================================================
TEST (ModuleMainView, BuildingWithAStoredEditModeSetsNoPanelsMode)
{
    UlkaAudioProcessor processor;
    auto& mode = *processor.getParameterState().getParameter ("EditMode");
    // A stored edit mode of 0 is written before the view is built.
    mode.setValueNotifyingHost (mode.convertTo0to1 (0.0f));
    KwJuce_ULKA_DefaultLookAndFeel lookAndFeel;
    lookAndFeel.makeDefault();

    KwJuce_ULKA_MainView view (processor, processor.getParameterState());
    pumpMessages();

    // Despite the stored 0, building the view leaves the overview at 1, the processor in single
    // mode and no group highlight on any front panel.
    EXPECT_EQ (view.tavoView.editMode, 1);
    EXPECT_EQ (processor.getEditMode(), UlkaAudioProcessor::singleEditMode);
    for (int n = 1; n <= 8; ++n)
        EXPECT_FALSE (view.tavoView.module (n).frontPanel.vcfFrequencyKnob.groupHighlight) << n;
}

TEST (ModuleMainView, EditModeFromAnotherThreadReachesProcessorOverviewAndAllSixteenPanels)
{
    ModuleArea area;
    // The change comes from a non-message thread, and join finishes it before any check.
    std::thread automation ([&area] { area.setHost ("EditMode", 0.0f); });
    automation.join();

    // Before the queue is pumped the overview still shows 1, because the change reaches the UI
    // only on the message thread.
    EXPECT_EQ (area.overview().editMode, 1);
    pumpMessages();

    EXPECT_EQ (area.processor->getEditMode(), UlkaAudioProcessor::groupEditMode);
    EXPECT_EQ (area.overview().editMode, 0);
    // After pumping, group mode has reached both panels of all eight modules.
    for (int n = 1; n <= 8; ++n)
    {
        SCOPED_TRACE (n);
        EXPECT_TRUE (area.module (n).frontPanel.vcfFrequencyKnob.groupHighlight);
        EXPECT_TRUE (area.module (n).rearPanel.velocityCutoffKnob.groupHighlight);
    }

    // Offset mode replaces the group highlight with the offset highlight.
    area.changeEditMode (UlkaAudioProcessor::offsetEditMode);
    EXPECT_EQ (area.processor->getEditMode(), UlkaAudioProcessor::offsetEditMode);
    EXPECT_EQ (area.overview().editMode, 2);
    EXPECT_TRUE (area.module (8).rearPanel.velocityCutoffKnob.offsetHighlight);
    EXPECT_FALSE (area.module (8).rearPanel.velocityCutoffKnob.groupHighlight);
}
}

//==============================================================================
// A host restore replaces the instance tree: with the editor open or opened
// after it, every LOCK lamp, every control's locked look, the zoom page's
// selectors, the tree and (after a block) the engine show the restored locks.
TEST (ModuleMainView, AHostRestoreShowsTheRestoredLocksEverywhere)
{
    const auto state = stateWithModules3And6Locked();
    // The same restore either runs on a live editor or is passed to ModuleArea as its setup,
    // before the editor is built.
    const auto restore = [&state] (UlkaAudioProcessor& p) { p.setStateInformation (state.getData(), (int) state.getSize()); };
    const std::vector<int> lockedModules { 3, 6 };

    struct Case
    {
        const char* name;
        bool editorOpen;
    };

    for (const auto& c : { Case { "restored with the editor open", true }, Case { "restored before the editor opens", false } })
    {
        SCOPED_TRACE (c.name);
        std::unique_ptr<ModuleArea> built;

        if (c.editorOpen)
        {
            // Module 2 locked before; the restore takes it off.
            built = std::make_unique<ModuleArea> ([] (UlkaAudioProcessor& p)
            {
                // Module 2 is locked before the restore, so the restore must clear locks as well
                // as set them.
                p.getPerInstanceState().getChildWithProperty ("id", "2").setProperty ("lock", 1, nullptr);
            });
            // An audio block lets the voices take up the pre-restore lock; the assertion confirms
            // that precondition.
            built->renderBlock();
            ASSERT_TRUE (built->module (2).frontPanel.locked);
            restore (*built->processor);
        }
        else
        {
            built = std::make_unique<ModuleArea> (restore);
        }

        auto& area = *built;
        // Pumping delivers the UI updates, and the following block lets the engine's voices pick
        // up the restored locks.
        pumpMessages();
        area.renderBlock();

        const auto row = renderComponent (area.overview());

        for (int n = 1; n <= 8; ++n)
        {
            SCOPED_TRACE (n);
            const bool locked = std::find (lockedModules.begin(), lockedModules.end(), n) != lockedModules.end();
            auto& m = area.module (n);

            EXPECT_EQ ((bool) area.lockNode (n).getProperty ("lock"), locked);
            // Voices are indexed from 0, and modules from 1.
            EXPECT_EQ (area.processor->getVoices()[(size_t) n - 1]->isLocked(), locked);
            EXPECT_EQ (m.frontPanel.frontLockButton.value, locked ? 1.0f : 0.0f);
            EXPECT_EQ (m.frontPanel.locked, locked);
            EXPECT_EQ (m.rearPanel.locked, locked);
            EXPECT_EQ (m.frontPanel.vcfFrequencyKnob.locked, locked);
            EXPECT_EQ (m.rearPanel.aftertouchAmountKnob.locked, locked);
            EXPECT_EQ (area.zoomView().button (n).lockedIndicator, locked);

            const auto lamp = lockLampIn (area.overview(), row, m.frontPanel.frontLockButton);
            EXPECT_EQ (isLitLamp (lamp), locked) << lamp.toDisplayString (true);
        }

        // The zoom page of module 6: its LOCK lamp lit, and its selector
        // (the shown module's) amber; selector 3 in the locked look.
        area.zoomParameter().setValueNotifyingHost (area.zoomParameter().convertTo0to1 (6.0f));
        // Setting the zoom parameter to 6 opens the zoom page, which is tab 1.
        pumpMessages();
        ASSERT_EQ (area.mainView->getCurrentTabIndex(), 1);

        auto& zoom = area.zoomView();
        const auto page = renderComponent (zoom);
        const auto zoomLamp = lockLampIn (zoom, page, area.module (6).frontPanel.frontLockButton);
        EXPECT_TRUE (isLitLamp (zoomLamp)) << zoomLamp.toDisplayString (true);

        const auto selectorFill = [&zoom, &page] (int n)
        {
            auto& b = zoom.button (n);
            // Samples a fixed offset from the selector's centre, converted into the zoom page's
            // coordinates.
            const auto p = zoom.getLocalPoint (&b, b.getLocalBounds().getCentre() + juce::Point<int> (7, 7));
            return page.getPixelAt (p.x, p.y);
        };
        EXPECT_TRUE (zoom.button (6).selected);
        const auto six = selectorFill (6);
        // Amber is taken to mean red above 180 and red exceeding blue by more than 80.
        EXPECT_TRUE (six.getRed() > 180 && six.getRed() - six.getBlue() > 80) << six.toDisplayString (true);
        const auto three = selectorFill (3);
        // Locked but not shown means bright and nearly neutral, with red and blue within 12 of
        // each other; the unlocked selector 2 stays darker.
        EXPECT_GT (three.getBrightness(), 0.8f) << three.toDisplayString (true);
        EXPECT_LT (std::abs (three.getRed() - three.getBlue()), 12) << three.toDisplayString (true);
        const auto two = selectorFill (2);
        EXPECT_LT (two.getBrightness(), 0.8f) << two.toDisplayString (true);

        // Snapshots are written once, from the editor-open case.
        if (c.editorOpen)
        {
            EXPECT_TRUE (ulka::test::writeSnapshot (row, "restored_locks_3_6_module_row.png"));
            EXPECT_TRUE (ulka::test::writeSnapshot (page, "restored_locks_3_6_zoom_6.png"));
        }
    }
}
