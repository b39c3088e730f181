/*
 * Tests the zoom view of the module area: how its two halves and two selector strips are laid out,
 * how a selector zooms to its module in single mode and toggles that module's lock in group mode,
 * how lock changes in the state tree reach the selectors, and how module panels return to their
 * modules when the zoom state goes back to the overview. Each test builds a fresh ModuleArea and
 * acts through selector clicks, the "GlobalZoomState" parameter or the "EditMode" host value. It
 * runs the message loop where a change is read only after that loop has run, then checks flags or
 * rendered pixels.
 */
#include "modules/KwJuce_ULKA_ZoomView.h"

#include "modules/ModuleAreaTestSupport.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
using ulka::test::ModuleArea;
using ulka::test::pumpMessages;
using ulka::test::renderComponent;

// True only while the tabbed holder has taken the panel as its visible page.
bool inHolder (juce::TabbedComponent& holder, juce::Component& panel)
{
    return panel.getParentComponent() == &holder && panel.isVisible();
}

// Each module shows the panel of the page its flip button chooses, as its
// own visible child; no panel is left in the zoom view.
void expectPanelsHome (ModuleArea& area)
{
    for (int n = 1; n <= 8; ++n)
    {
        SCOPED_TRACE (n);
        auto& m = area.module (n);
        // A flip value of 0 selects the front panel; any other value selects the rear.
        auto& shown = m.flipButton.value == 0.0f ? (juce::Component&) m.frontPanel : (juce::Component&) m.rearPanel;
        EXPECT_EQ (m.getCurrentTabIndex(), juce::roundToInt (m.flipButton.value));
        EXPECT_EQ (shown.getParentComponent(), &m);
        EXPECT_TRUE (shown.isVisible());
        // Neither panel may still belong to the zoom view's page holders.
        EXPECT_NE (m.frontPanel.getParentComponent(), &area.zoomView().frontTabs);
        EXPECT_NE (m.rearPanel.getParentComponent(), &area.zoomView().rearTabs);
    }
}

// The fill of a selector, below and right of its caption.
juce::Colour fillOf (KwJuce_ULKA_ZoomView& zoom, const juce::Image& image, int n)
{
    auto& b = zoom.button (n);
    // The point is converted from button coordinates into zoom coordinates, because the image is
    // rendered from the zoom view.
    const auto p = zoom.getLocalPoint (&b, b.getLocalBounds().getCentre() + juce::Point<int> (7, 7));
    return image.getPixelAt (p.x, p.y);
}

// The modules whose selectors have the flag set.
std::vector<int> withFlag (KwJuce_ULKA_ZoomView& zoom, bool KwJuce_ULKA_ZoomImageButton::*flag)
{
    std::vector<int> modules;
    for (int n = 1; n <= 8; ++n)
        if (zoom.button (n).*flag)
            modules.push_back (n);
    return modules;
}

const auto selected = &KwJuce_ULKA_ZoomImageButton::selected;
const auto lockShown = &KwJuce_ULKA_ZoomImageButton::lockedIndicator;

bool isAmber (juce::Colour c)
{
    // Red must be strong and well above blue; for example (230,150,40) passes, since red minus
    // blue is 190.
    return c.getRed() > 180 && c.getRed() - c.getBlue() > 80;
}

bool isGrey (juce::Colour c)
{
    // Only requires the channels to be within 12 of each other; callers test brightness separately
    // to tell dim grey from light grey.
    return std::abs (c.getRed() - c.getBlue()) < 12 && std::abs (c.getRed() - c.getGreen()) < 12;
}

//==============================================================================
TEST (ZoomView, LaysOutBothHalvesAndTheSelectorStrips)
{
    ModuleArea area;
    auto& zoom = area.zoomView();
    // This is an assertion, because every rectangle below assumes the 1304 by 614 size that
    // ModuleArea sets.
    ASSERT_EQ (zoom.getBounds(), juce::Rectangle<int> (0, 0, 1304, 614));

    // The halves split at x 652, half of 1304.
    EXPECT_EQ (zoom.frontTabs.getBounds(), juce::Rectangle<int> (0, 0, 652, 614));
    EXPECT_EQ (zoom.rearTabs.getBounds(), juce::Rectangle<int> (652, 0, 652, 614));

    for (auto* strip : { &zoom.lowerStrip, &zoom.upperStrip })
    {
        EXPECT_EQ (strip->getWidth(), 35);
        EXPECT_EQ (strip->getHeight(), 122);
    }
    // Both strip centres sit on the seam at x 652, one above the other.
    EXPECT_EQ (zoom.lowerStrip.getBounds().getCentre(), juce::Point<int> (652, 383));
    EXPECT_EQ (zoom.upperStrip.getBounds().getCentre(), juce::Point<int> (652, 230));

    const int rows[] { 18, 46, 76, 103 };
    for (int n = 1; n <= 8; ++n)
    {
        SCOPED_TRACE (n);
        auto& b = zoom.button (n);
        EXPECT_EQ (b.getParentComponent(), n <= 4 ? &zoom.lowerStrip : &zoom.upperStrip);
        EXPECT_EQ (b.getWidth(), 24);
        EXPECT_EQ (b.getHeight(), 24);
        // Index (n-1)%4 reuses the rows per strip: modules 1 and 5 both centre at y 18, each in
        // its own strip. x 17 is about the middle of the 35-wide strip.
        EXPECT_EQ (b.getBounds().getCentre(), juce::Point<int> (17, rows[(n - 1) % 4]));
        EXPECT_EQ (b.text, juce::String (n));
        EXPECT_EQ (b.moduleNumber, n);
    }

    // The strips lie over the seam, drawn above both halves.
    EXPECT_GT (zoom.getIndexOfChildComponent (&zoom.lowerStrip), zoom.getIndexOfChildComponent (&zoom.rearTabs));

    juce::StringArray front, rear;
    for (int n = 1; n <= 8; ++n)
    {
        front.add ("Tavo " + juce::String (n) + " Front");
        rear.add ("Tavo " + juce::String (n) + " Rear");
    }
    EXPECT_EQ (zoom.frontTabs.getTabNames(), front);
    EXPECT_EQ (zoom.rearTabs.getTabNames(), rear);
    // With no tab bar, pages change only through the selectors.
    EXPECT_EQ (zoom.frontTabs.getTabBarDepth(), 0);
    EXPECT_EQ (zoom.rearTabs.getTabBarDepth(), 0);
}

TEST (ZoomView, InSingleModeASelectorZoomsToItsModule)
{
    ModuleArea area;
    auto& zoom = area.zoomView();

    ModuleArea::click (zoom.button (6));
    pumpMessages();

    // The selector writes its module number to the host. The area's listener then shows main tab 1
    // and calls setTavo.
    EXPECT_EQ (area.host ("GlobalZoomState"), 6.0f);
    EXPECT_EQ (area.mainView->getCurrentTabIndex(), 1);
    EXPECT_EQ (area.mainView->zoomedModule, 6);
    // Tab indices are zero-based, so module 6 is page 5.
    EXPECT_EQ (zoom.frontTabs.getCurrentTabIndex(), 5);
    EXPECT_TRUE (inHolder (zoom.frontTabs, area.module (6).frontPanel));
    EXPECT_TRUE (inHolder (zoom.rearTabs, area.module (6).rearPanel));
    EXPECT_EQ (withFlag (zoom, selected), std::vector<int> { 6 });

    // The marked selector lights amber; the others stay dim grey.
    const auto image = renderComponent (zoom);
    EXPECT_TRUE (isAmber (fillOf (zoom, image, 6))) << fillOf (zoom, image, 6).toDisplayString (true);
    for (int n : { 1, 5, 8 })
    {
        const auto c = fillOf (zoom, image, n);
        // The limit of 0.7 separates this dim grey from the light grey (above 0.8) of a locked
        // selector in group mode.
        EXPECT_TRUE (isGrey (c) && c.getBrightness() < 0.7f) << n << " " << c.toDisplayString (true);
    }
}

TEST (ZoomView, InGroupModeSelectorsShowAndToggleTheLocks)
{
    ModuleArea area;
    auto& zoom = area.zoomView();
    // The lock is written in double form, and the indicator follows at once without running the
    // message loop.
    area.lockNode (4).setProperty ("lock", 1.0, nullptr);
    EXPECT_TRUE (zoom.button (4).lockedIndicator);

    // convertTo0to1 maps the module number into the parameter's normalised range; the area's
    // listener then zooms to module 3.
    area.zoomParameter().setValueNotifyingHost (area.zoomParameter().convertTo0to1 (3.0f));
    ASSERT_TRUE (zoom.button (3).selected);

    area.changeEditMode (UlkaAudioProcessor::groupEditMode);
    ASSERT_TRUE (zoom.groupMode);

    // Unlocked selectors lit amber, the locked one light grey, none marked.
    const auto image = renderComponent (zoom);
    for (int n = 1; n <= 8; ++n)
    {
        SCOPED_TRACE (n);
        const auto c = fillOf (zoom, image, n);
        EXPECT_FALSE (zoom.button (n).selected);
        EXPECT_TRUE (n == 4 ? isGrey (c) && c.getBrightness() > 0.8f : isAmber (c)) << c.toDisplayString (true);
    }
    EXPECT_TRUE (ulka::test::writeSnapshot (renderComponent (*area.mainView), "zoom_group_lock4_1304x614.png"));

    // In group mode a click toggles the lock instead of zooming. The stored value is an int, and
    // the module's panel takes the locked flag.
    ModuleArea::click (zoom.button (2));
    EXPECT_EQ ((int) area.lockNode (2).getProperty ("lock"), 1);
    EXPECT_TRUE (area.lockNode (2).getProperty ("lock").isInt());
    EXPECT_TRUE (zoom.button (2).lockedIndicator);
    EXPECT_TRUE (area.module (2).frontPanel.locked);
    ModuleArea::click (zoom.button (2));
    EXPECT_EQ ((int) area.lockNode (2).getProperty ("lock"), 0);
    EXPECT_FALSE (zoom.button (2).lockedIndicator);
    pumpMessages();
    // The clicks left the zoom state at 3.
    EXPECT_EQ (area.host ("GlobalZoomState"), 3.0f);

    // In group mode a page is chosen without a mark.
    zoom.setTavo (7);
    EXPECT_EQ (zoom.frontTabs.getCurrentTabIndex(), 6);
    EXPECT_TRUE (withFlag (zoom, selected).empty());

    area.changeEditMode (UlkaAudioProcessor::singleEditMode);
    // Back in single mode the mark goes to the page chosen last, 7, not to 3.
    EXPECT_EQ (withFlag (zoom, selected), std::vector<int> { 7 });
}

TEST (ZoomView, LeavingGroupModeKeepsTheOtherMarks)
{
    ModuleArea area;
    auto& zoom = area.zoomView();
    zoom.setTavo (5);
    // A mark another hand left on a selector outlives the edit-mode change.
    zoom.button (1).selected = true;

    area.changeEditMode (UlkaAudioProcessor::groupEditMode);
    area.changeEditMode (UlkaAudioProcessor::offsetEditMode);
    // Entering group mode cleared the hand-set mark on 1; leaving it marks only the chosen page.
    EXPECT_EQ (withFlag (zoom, selected), std::vector<int> { 5 });

    zoom.button (1).selected = true;
    area.changeEditMode (UlkaAudioProcessor::singleEditMode);
    // A change between modes other than group leaves the mark on 1 in place.
    EXPECT_EQ (withFlag (zoom, selected), std::vector<int> ({ 1, 5 }));
}

TEST (ZoomView, ALockSetAnywhereShowsOnItsSelector)
{
    ModuleArea area;
    auto& zoom = area.zoomView();

    // The module's own LOCK button writes the float form.
    ModuleArea::click (area.module (4).frontPanel.frontLockButton);
    EXPECT_TRUE (zoom.button (4).lockedIndicator);
    // An int 0 clears the lock that the float form set.
    area.lockNode (4).setProperty ("lock", 0, nullptr);
    EXPECT_FALSE (zoom.button (4).lockedIndicator);

    std::thread elsewhere ([&area] { area.lockNode (7).setProperty ("lock", 1, nullptr); });
    elsewhere.join();
    // A change made off the message thread shows only once the message loop has run.
    EXPECT_FALSE (zoom.button (7).lockedIndicator);
    pumpMessages();
    EXPECT_EQ (withFlag (zoom, lockShown), std::vector<int> { 7 });
}

TEST (ZoomView, LockNodesOutsideTheModulesAndOtherModuleNumbersAreIgnored)
{
    ModuleArea area;
    auto& zoom = area.zoomView();
    zoom.setTavo (2);

    juce::ValueTree stray ("voice");
    // A node whose id lies outside 1 to 8 matches no selector.
    stray.setProperty ("id", "9", nullptr);
    area.processor->getPerInstanceState().appendChild (stray, nullptr);
    stray.setProperty ("lock", 1, nullptr);
    EXPECT_TRUE (withFlag (zoom, lockShown).empty());
    // The stray node is removed so that later lookups see only the module nodes.
    area.processor->getPerInstanceState().removeChild (stray, nullptr);

    // Numbers outside 1 to 8 leave page 2 (index 1) and its mark unchanged.
    for (int wrong : { 0, 9, -1 })
    {
        zoom.setTavo (wrong);
        EXPECT_EQ (zoom.frontTabs.getCurrentTabIndex(), 1) << wrong;
        EXPECT_TRUE (zoom.button (2).selected);
    }
}

TEST (ZoomView, ThePanelsGoHomeWhenTheOverviewReturns)
{
    ModuleArea area;
    auto& zoom = area.zoomView();
    // Module 6 is flipped to its rear page, so expectPanelsHome must find the rear panel shown
    // there.
    area.module (6).actionListenerCallback ("flip tavo,1");
    pumpMessages();

    area.zoomParameter().setValueNotifyingHost (area.zoomParameter().convertTo0to1 (8.0f));
    EXPECT_EQ (zoom.frontTabs.getCurrentTabIndex(), 7);
    EXPECT_EQ (zoom.rearTabs.getCurrentTabIndex(), 7);
    EXPECT_TRUE (inHolder (zoom.frontTabs, area.module (8).frontPanel));
    EXPECT_TRUE (inHolder (zoom.rearTabs, area.module (8).rearPanel));
    // The borrowed panel fills one whole half of the zoom view.
    EXPECT_EQ (area.module (8).frontPanel.getBounds(), juce::Rectangle<int> (0, 0, 652, 614));

    // Again on the same module: the panels came home, and come back here.
    area.zoomParameter().setValueNotifyingHost (0.0f);
    // A zoom value of 0 makes the listener show the overview and call bringPanelsHome.
    EXPECT_EQ (area.mainView->getCurrentTabIndex(), 0);
    expectPanelsHome (area);
    area.zoomParameter().setValueNotifyingHost (area.zoomParameter().convertTo0to1 (8.0f));
    EXPECT_TRUE (inHolder (zoom.frontTabs, area.module (8).frontPanel));

    area.zoomParameter().setValueNotifyingHost (area.zoomParameter().convertTo0to1 (3.0f));
    const auto image = renderComponent (*area.mainView);
    EXPECT_TRUE (ulka::test::writeSnapshot (image, "zoom_module3_1304x614.png"));
    // The dark strips show over the seam.
    EXPECT_TRUE (ulka::test::near (image.getPixelAt (652, 383 - 58), KwJuce_View::getColourFromHex ("31322D"), 10));

    area.zoomParameter().setValueNotifyingHost (0.0f);
    // The return after zooming to module 3 must also restore module 8 and the flipped module 6.
    expectPanelsHome (area);
}
}
