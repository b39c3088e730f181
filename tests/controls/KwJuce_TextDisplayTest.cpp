/*
 * Tests the text display, which either shows the current patch name or, for a while after a
 * parameter moves, a name and value read-out. A view bound to a parameter reports its changes, and
 * user settings choose how long a read-out lasts. Patch loads, quick saves and failed saves swap
 * in their own text on timers, and the patch name comes back when those timers end. Text typed
 * into the value label is sent to the last moved parameter inside one host gesture.
 */
#include "controls/ControlsTestSupport.h"

#include "params/StateIdentifiers.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

using ulka::test::ProcessorWithDisplay;

namespace
{
// cutoff has the long name used for the cutting test; tune is used for timing and typed values.
const juce::String cutoff { "voice1vcfcutoff" };
const juce::String tune { "GlobalTune" };

// Calls handleAsyncUpdate right after setValue, so the update the view would post to the message
// loop reaches the display at once without pumping messages.
void userSets (KwJuce_View& view, float plainValue)
{
    view.setValue (plainValue);
    view.handleAsyncUpdate();
}

// The two states are told apart by which labels are visible, and each check requires the other
// state's labels to be hidden.
bool showsReadOut (const KwJuce_TextDisplay& d)
{
    return d.nameLabel.isVisible() && d.valueLabel.isVisible() && ! d.patchNameLabel.isVisible();
}

bool showsPatchLabel (const KwJuce_TextDisplay& d)
{
    return d.patchNameLabel.isVisible() && ! d.nameLabel.isVisible() && ! d.valueLabel.isVisible();
}

juce::Image render (juce::Component& component)
{
    // A cleared ARGB image the size of the component. paintEntireComponent with true ignores the
    // component's alpha, so the image holds the display and its child labels as drawn.
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}
}

class TextDisplayTest : public ::testing::Test, protected ProcessorWithDisplay
{
protected:
    // A patch called name becomes the current patch, as a load announces it.
    void makeCurrentPatch (const juce::String& name)
    {
        // The name goes into the template's metadata child before setCurrentPatch, so the
        // announcement carries it.
        auto patch = processor->getPatchManager().createPatchTemplate();
        patch.getOrCreateChildWithName ("metadata", nullptr).setProperty ("name", name, nullptr);
        processor->getPatchManager().setCurrentPatch (patch);
    }
};

TEST_F (TextDisplayTest, StartsWithTheWelcomeTextAndFollowsPatchChanges)
{
    // A new display starts on the patch label with the welcome text, not a read-out.
    EXPECT_TRUE (showsPatchLabel (*display));
    EXPECT_EQ (display->patchNameLabel.getText(), "Welcome to Ulka");

    makeCurrentPatch ("Warm Brass");
    EXPECT_EQ (display->patchName, "Warm Brass");
    EXPECT_EQ (display->patchNameLabel.getText(), "Warm Brass");
    EXPECT_TRUE (showsPatchLabel (*display));

    // A later display starts with the current patch's name.
    KwJuce_TextDisplay second (*processor);
    // A display built after the change takes the current patch's name at once.
    EXPECT_EQ (second.patchNameLabel.getText(), "Warm Brass");
}

TEST_F (TextDisplayTest, ReadOutLastsTheConfiguredTime)
{
    auto& view = makeView();
    bind (view, tune);

    // Before the settings arrive a read-out stays 15 s.
    userSets (view, 445.0f);
    EXPECT_TRUE (showsReadOut (*display));
    // With no user settings the read-out timer runs 15000 ms.
    EXPECT_EQ (display->getTimerInterval(), 15000);

    auto settings = Constants::createDefaultUserSettings();
    // Once the display listens to settings, a change of ParameterDisplayTimerLength sets
    // displayTime, and the next read-out starts its timer with it.
    display->listenToUserSettings (settings);

    struct Case { int index; int milliseconds; };

    // The expected times fit 2000 + 1000 × index: index 0 gives 2000, 5 gives 7000 and 13 gives
    // 15000.
    for (const auto c : { Case { 0, 2000 }, Case { 13, 15000 }, Case { 5, 7000 } })
    {
        settings.setProperty (Constants::StateNodes::ParameterDisplayTimerLength, c.index, nullptr);
        // Each call steps tune up by one, going back to 431 above 450, so every call is a real
        // change and starts a new read-out.
        userSets (view, view.value + 1.0f > 450.0f ? 431.0f : view.value + 1.0f);
        EXPECT_EQ (display->getTimerInterval(), c.milliseconds) << "index " << c.index;
        EXPECT_TRUE (display->isTimerRunning());
    }

    // The name label holds the parameter name followed by ": "; the value label holds the
    // parameter's own text.
    EXPECT_EQ (display->nameLabel.getText(), "Global Tune: ");
    EXPECT_EQ (display->valueLabel.getText(), parameter (tune).getCurrentValueAsText());

    // Other settings and other trees leave the time alone.
    settings.setProperty (Constants::StateNodes::TailOffOnTransportStop, false, nullptr);
    juce::ValueTree other ("other");
    // The timer property on an unrelated tree, and another property on settings, both leave
    // displayTime at 7000.
    display->valueTreePropertyChanged (other, Constants::StateNodes::ParameterDisplayTimerLength);
    EXPECT_EQ (display->displayTime, 7000);

    // The end of the timer returns the display to the patch label and stops the timer.
    display->timerCallback();
    EXPECT_TRUE (showsPatchLabel (*display));
    EXPECT_FALSE (display->isTimerRunning());
}

TEST_F (TextDisplayTest, PatchLoadHoldsReadOutsForFourSecondsThenClearsTheFlag)
{
    auto& view = makeView();
    bind (view, tune);
    // announcePatchLoad sets the hold. The next change then shows no read-out and starts a 4000 ms
    // timer instead.
    announcePatchLoad();

    userSets (view, 445.0f);
    EXPECT_TRUE (display->hold);
    EXPECT_TRUE (showsPatchLabel (*display));
    EXPECT_EQ (display->getTimerInterval(), 4000);

    // Further changes during the hold neither show nor restart anything.
    display->stopTimer();
    // The timer is stopped first, so the checks below show that neither the view's change nor the
    // host's value starts it again.
    userSets (view, 446.0f);
    parameter (tune).setValueNotifyingHost (0.1f);
    EXPECT_TRUE (showsPatchLabel (*display));
    EXPECT_FALSE (display->isTimerRunning());
    EXPECT_TRUE (processor->isPatchNameToShow());

    // The hold's timer end clears both hold and the processor's patch-name flag; after that, a
    // change shows a read-out again.
    display->timerCallback();
    EXPECT_FALSE (display->hold);
    EXPECT_FALSE (processor->isPatchNameToShow());

    userSets (view, 447.0f);
    EXPECT_TRUE (showsReadOut (*display));
}

TEST_F (TextDisplayTest, QuickSaveMessageThenThePatchNameReturns)
{
    makeCurrentPatch ("Glass Pad");
    auto& manager = processor->getPatchManager();

    // Each case pairs an announcement's member-function pointer with the text it should show, so
    // both announcements go through the same checks.
    struct Case { void (KwJuce_TextDisplay::*announce) (KwJuce_UniversalPatchManager*); const char* text; };

    for (const auto c : { Case { &KwJuce_TextDisplay::patchOverwritten, "Patch Quick Saved" },
                          Case { &KwJuce_TextDisplay::patchSaveFailed, "Patch Not Saved" } })
    {
        (display.get()->*c.announce) (&manager);
        EXPECT_EQ (display->patchNameLabel.getText(), c.text);
        EXPECT_TRUE (showsPatchLabel (*display));
        // restoreTimer is apart from the read-out timer and runs 4000 ms. Its callback restores
        // the current patch name and stops itself.
        EXPECT_TRUE (display->restoreTimer.isTimerRunning());
        EXPECT_EQ (display->restoreTimer.getTimerInterval(), 4000);

        display->restoreTimer.timerCallback();
        EXPECT_EQ (display->patchNameLabel.getText(), "Glass Pad");
        EXPECT_FALSE (display->restoreTimer.isTimerRunning());
    }
}

TEST_F (TextDisplayTest, TypedValuesGoToTheLastMovedParameterInOneGesture)
{
    auto& view = makeView();
    bind (view, tune);
    const auto index = parameter (tune).getParameterIndex();
    auto plainTune = [this] { return parameter (tune).convertFrom0to1 (parameter (tune).getValue()); };

    // With nothing moved yet typed text is ignored.
    display->valueLabel.setText ("444", juce::sendNotificationSync);
    // lastParameter is still empty, so the typed 444 is dropped and tune stays at 440.
    EXPECT_FLOAT_EQ (plainTune(), 440.0f);

    userSets (view, 441.0f);
    ASSERT_EQ (display->lastParameter, &parameter (tune));

    struct Case { const char* text; float expected; int gestures; };

    // Text that parses sets the value inside one begin/end gesture pair, and leading spaces and a
    // Hz suffix are accepted. Empty text, letters or a lone minus sign change nothing and open no
    // gesture.
    for (const auto c : { Case { "444", 444.0f, 1 }, Case { "  436.5Hz", 436.5f, 1 },
                          Case { "", 436.5f, 0 }, Case { "abc", 436.5f, 0 }, Case { "-", 436.5f, 0 } })
    {
        const auto beginsBefore = recorder.count (index, true);
        const auto endsBefore = recorder.count (index, false);
        // The label is first set to "x" without notice, so the next text always differs from it
        // and its change is reported, even when the same text comes twice.
        display->valueLabel.setText ("x", juce::dontSendNotification);
        display->valueLabel.setText (c.text, juce::sendNotificationSync);

        EXPECT_NEAR (plainTune(), c.expected, 1.0e-3f) << c.text;
        EXPECT_EQ (recorder.count (index, true) - beginsBefore, c.gestures) << c.text;
        EXPECT_EQ (recorder.count (index, false) - endsBefore, c.gestures) << c.text;
    }

    // The bound control follows the typed value.
    EXPECT_NEAR (view.value, 436.5f, 1.0e-3f);
}

TEST_F (TextDisplayTest, LongNamesAreCutAndTheValueFollowsTheName)
{
    auto& parameterWithLongName = parameter (cutoff);
    auto& view = makeView();
    bind (view, cutoff);
    userSets (view, 0.5f);

    // getName (40) cuts the name to 40 characters, so with ": " the label holds at most 42.
    EXPECT_EQ (display->nameLabel.getText(), parameterWithLongName.getName (40) + ": ");
    EXPECT_LE (display->nameLabel.getText().length(), 42);
    // The value label starts where the name label ends, and the name label is exactly nameWidth
    // wide.
    EXPECT_EQ (display->valueLabel.getX(), display->nameLabel.getRight());
    EXPECT_EQ (display->nameLabel.getWidth(), display->nameWidth);
    EXPECT_GT (display->nameWidth, 0);

    const auto image = render (*display);
    EXPECT_TRUE (ulka::test::writeSnapshot (image, "TextDisplay-readout.png"));

    // Light text on the dark screen, inside the label area.
    const auto light = ulka::test::countPixels (image, display->nameLabel.getBounds(),
                                                [] (juce::Colour c) { return c.getBrightness() > 0.8f; });
    // The name label's area must hold more than 20 pixels brighter than 0.8.
    EXPECT_GT (light, 20);

    makeCurrentPatch ("Evening Strings");
    EXPECT_TRUE (ulka::test::writeSnapshot (render (*display), "TextDisplay-patch.png"));
}
