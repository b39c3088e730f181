#include "modules/KwJuce_ULKA_MainView.h"

#include "modules/ModuleAreaTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using ulka::test::ModuleArea;
using ulka::test::pumpMessages;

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
    const Case cases[] {
        { "zoom,1,3", 0.0f, 3.0f }, { "zoom,0,3", 5.0f, 0.0f }, { "zoom,1,", 5.0f, 0.0f },
        { "zoom,2,3", 5.0f, 5.0f }, { "zoom", 5.0f, 5.0f },      { "zoom,1,12", 0.0f, 8.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        area.zoomParameter().setValueNotifyingHost (area.zoomParameter().convertTo0to1 (c.before));
        area.upward.messages.clear();
        view.actionListenerCallback (c.message);
        pumpMessages();
        EXPECT_EQ (area.host ("GlobalZoomState"), c.after);
        EXPECT_TRUE (area.upward.messages.isEmpty());
    }

    area.upward.messages.clear();
    const juce::StringArray others { "Zoom,1,3", "all tavos are flipped", "flip tavo,1", "loadTavoPreset,2" };
    for (const auto& message : others)
        view.actionListenerCallback (message);
    pumpMessages();
    EXPECT_EQ (area.upward.messages, others);
    EXPECT_EQ (area.host ("GlobalZoomState"), 8.0f);
}

TEST (ModuleMainView, AModulesZoomButtonOpensTheZoomPageAndClosesIt)
{
    ModuleArea area;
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
    UlkaAudioProcessor processor;
    KwJuce_ULKA_DefaultLookAndFeel lookAndFeel;
    lookAndFeel.makeDefault();
    KwJuce_ULKA_MainView view (processor, processor.parameters);
    view.setBounds (0, 0, 1304, 614);

    EXPECT_EQ (view.getTabNames(), juce::StringArray ({ "Multi-TAVO", "Zoom-TAVO" }));
    EXPECT_EQ (view.getCurrentTabIndex(), 0);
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
    const PanelOf kinds[] { [] (KwJuce_ULKA_TAVO& m) -> KwJuce_ULKA_Panel& { return m.frontPanel; },
                            [] (KwJuce_ULKA_TAVO& m) -> KwJuce_ULKA_Panel& { return m.rearPanel; } };
    for (auto panelOf : kinds)
    {
        const auto count = panelOf (view.tavoView.module (1)).getAllComponents().size();
        ASSERT_GT (count, 10u);

        for (int n = 1; n <= 8; ++n)
        {
            const auto own = panelOf (view.tavoView.module (n)).getAllComponents();
            ASSERT_EQ (own.size(), count);

            for (size_t i = 0; i < count; ++i)
            {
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
    std::array<KwJuce_View, 8> views;
    std::array<KwJuce_View*, 8> row {};
    for (size_t m = 0; m < 8; ++m)
        row[m] = &views[m];

    for (int n : { 1, 4, 8 })
    {
        std::array<KwJuce_View*, 7> stored {};
        KwJuce_ULKA_TAVOView::setRelatedComponents (n, [&stored] (std::array<KwJuce_View*, 7> v) { stored = v; }, row);
        std::array<KwJuce_View*, 7> expected {};
        size_t slot = 0;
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
    auto& mode = *processor.parameters.getParameter ("EditMode");
    mode.setValueNotifyingHost (mode.convertTo0to1 (0.0f));
    KwJuce_ULKA_DefaultLookAndFeel lookAndFeel;
    lookAndFeel.makeDefault();

    KwJuce_ULKA_MainView view (processor, processor.parameters);
    pumpMessages();

    EXPECT_EQ (view.tavoView.editMode, 1);
    EXPECT_EQ (processor.currentEditMode.load(), (int) UlkaAudioProcessor::singleEditMode);
    for (int n = 1; n <= 8; ++n)
        EXPECT_FALSE (view.tavoView.module (n).frontPanel.vcfFrequencyKnob.groupHighlight) << n;
}

TEST (ModuleMainView, EditModeFromAnotherThreadReachesProcessorOverviewAndAllSixteenPanels)
{
    ModuleArea area;
    std::thread automation ([&area] { area.setHost ("EditMode", 0.0f); });
    automation.join();

    EXPECT_EQ (area.overview().editMode, 1);
    pumpMessages();

    EXPECT_EQ (area.processor->currentEditMode.load(), (int) UlkaAudioProcessor::groupEditMode);
    EXPECT_EQ (area.overview().editMode, 0);
    for (int n = 1; n <= 8; ++n)
    {
        SCOPED_TRACE (n);
        EXPECT_TRUE (area.module (n).frontPanel.vcfFrequencyKnob.groupHighlight);
        EXPECT_TRUE (area.module (n).rearPanel.velocityCutoffKnob.groupHighlight);
    }

    area.changeEditMode (UlkaAudioProcessor::offsetEditMode);
    EXPECT_EQ (area.processor->currentEditMode.load(), (int) UlkaAudioProcessor::offsetEditMode);
    EXPECT_EQ (area.overview().editMode, 2);
    EXPECT_TRUE (area.module (8).rearPanel.velocityCutoffKnob.offsetHighlight);
    EXPECT_FALSE (area.module (8).rearPanel.velocityCutoffKnob.groupHighlight);
}
}
