/*
 * Tests the key/patch strip against a real processor whose factory folder holds two patches. The
 * fixture wires the strip to that processor and to a recording browser whose hidden frame shows
 * either a save panel or a library panel. A listener copies the browser-visibility user setting
 * onto that frame. The tests check layout, painting, parameter bindings, undo gestures, the
 * browser buttons, page switching, section locks, MIDI learn and message forwarding, and they
 * write snapshot images. Controls are driven by calling their mouse handlers directly, and the
 * message loop is pumped wherever updates arrive asynchronously.
 */
#include "controls/ControlsTestSupport.h"
#include "editor/LayoutChecks.h"
#include "editor/strip/KwJuce_ULKA_KeyPatchView.h"
#include "PatchFolderTestSupport.h"
#include "params/ParameterSuffix.h"
#include "params/StateIdentifiers.h"
#include "patchstore/BrowserIdentifiers.h"
#include "processor/ProcessorTestSupport.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <thread>

using ulka::test::mouseAt;
using ulka::test::pumpMessages;
using ulka::test::renderComponent;

namespace
{
namespace SN = Constants::StateNodes;
namespace BI = BrowserIdentifiers;

const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };

// Calls the component's own down and up handlers at (3, 3), inside even a tiny button, so a
// press-and-release happens without the component being on screen or visible.
void click (juce::Component& c)
{
    c.mouseDown (mouseAt (c, 3, 3));
    c.mouseUp (mouseAt (c, 3, 3));
}

// Stands in for the patch browser: a hidden frame holding a save panel and a
// library panel, one of which shows, and a record of every call.
struct StandInBrowser : KeyPatchBrowser
{
    // The save panel is added hidden and the library panel visible, so the library is the panel in
    // sight until a save menu is asked for. The frame starts hidden, which is the closed state the
    // browse tests begin from.
    StandInBrowser()
    {
        frame.addChildComponent (save);
        frame.addAndMakeVisible (library);
        frame.setVisible (false);
    }

    juce::Component& browserComponent() override { return frame; }
    juce::Component& savePanel() override { return save; }
    juce::Component& libraryPanel() override { return library; }

    // Logs the flag as 0 or 1 (the strip always passes 1 in the shown tests), then swaps the
    // panels so only the library shows.
    void showLoadMenu (bool hideAddCollection) override
    {
        calls.add ("load " + juce::String ((int) hideAddCollection));
        save.setVisible (false);
        library.setVisible (true);
    }

    // Logs the call and leaves only the save panel visible, so a later reshow of the frame lights
    // SAVE.
    void showSaveMenu() override
    {
        calls.add ("save");
        library.setVisible (false);
        save.setVisible (true);
    }

    // Quick save and prev/next only log; the notify flag is logged as 0 or 1, so "prev 0" means
    // the strip passed false.
    void doQuickSave() override { calls.add ("quick save"); }
    void selectPrev (bool notify) override { calls.add ("prev " + juce::String ((int) notify)); }
    void selectNext (bool notify) override { calls.add ("next " + juce::String ((int) notify)); }

    // frame is what browserComponent returns; tests hide or show it directly to act as the browser
    // being closed or opened elsewhere.
    juce::Component frame, save, library;
    juce::StringArray calls;
};

// Shows and hides the browser from the user setting, as the editor does.
struct SettingFollower : juce::ValueTree::Listener
{
    // The ValueTree copy shares the settings data. The frame is held by reference, so the browser
    // must outlive this follower; the fixture declares the browser first so it is destroyed later.
    SettingFollower (juce::ValueTree settings, juce::Component& browser) : tree (settings), frame (browser)
    {
        tree.addListener (this);
    }

    ~SettingFollower() override { tree.removeListener (this); }

    // Only the visibility property is acted on; its value is cast to bool and applied to the
    // frame, so a strip that writes the setting is what makes the frame appear in these tests.
    void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& property) override
    {
        if (property == SN::BrowserVisibility)
            frame.setVisible ((bool) t[property]);
    }

    juce::ValueTree tree;
    juce::Component& frame;
};

// Records the name in the manager's current metadata at each notification, so a test can compare
// the order of patch loads.
struct PatchLoads : KwJuce_UniversalPatchManager::Listener
{
    void patchChanged (KwJuce_UniversalPatchManager* m) override { names.add (m->currentMetadata[BI::nameID].toString()); }
    juce::StringArray names;
};

// A real processor whose library holds the patches "Mono" and "Poly" (voice
// modes 1 and 0, delay feedback 0.1), and a strip wired to it the
// way the editor wires it.
class KeyPatchViewTest : public ::testing::Test
{
protected:
    // patches is a member, so the folder is built before this body runs and before makeProcessor;
    // allWritten confirms it was written first.
    KeyPatchViewTest()
    {
        ulka::test::ignoreXErrors();
        EXPECT_TRUE (patches.allWritten);
        p = ulka::test::makeProcessor();
        build();
    }

    // Teardown order: the strip refers to the processor and browser, and the follower listens to
    // the processor's settings tree, so both go before the processor.
    ~KeyPatchViewTest() override
    {
        strip.reset();
        follower.reset();
        p.reset();
    }

    // Can be called again to rebuild the strip against the current processor state. The old strip
    // is destroyed first, and the replaced follower removes its listener in its destructor. 1714 x
    // 489 is the size the layout test measures.
    void build()
    {
        strip.reset();
        strip = std::make_unique<KwJuce_ULKA_KeyPatchView> (*p, &browser);
        strip->undoManager = &p->getUndoManager();
        strip->attachParameters (p->getParameterState(), strip->textDisplay);
        strip->setBounds (0, 0, 1714, 489);
        follower = std::make_unique<SettingFollower> (*p->getUserSettings(), browser.frame);
    }

    // Maps the normalised value back to the parameter's own range, so a tempo set to 96 reads back
    // as 96.
    float plain (const juce::String& id) const
    {
        auto* parameter = p->getParameterState().getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    }

    // Converts to 0..1 and sets with host notification, as automation would; bound controls may
    // only see it after the message loop runs.
    void setPlain (const juce::String& id, float v)
    {
        auto* parameter = p->getParameterState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (v));
    }

    // The parameter state writes its tree, and so its undo records, from a
    // timer: waits until the tree holds the value.
    bool pumpUntilStored (const juce::String& id, float plainValue)
    {
        // Gives up after 100 rounds of pumpMessages (20) and returns false, so a lost write fails
        // the test instead of hanging it.
        for (int i = 0; i < 100; ++i)
        {
            // Finds the child whose "id" property equals the parameter ID and reads its "value";
            // this is void until the first write.
            const auto stored = p->getParameterState().state.getChildWithProperty ("id", id)["value"];

            // Exact float comparison; the callers only wait for 0 and 1, which convert exactly.
            if (! stored.isVoid() && (float) stored == plainValue)
                return true;

            pumpMessages (20);
        }

        return false;
    }

    // A missing property casts to false, so a fresh setting counts as hidden.
    bool browserSetting() const { return (bool) (*p->getUserSettings())[SN::BrowserVisibility]; }

    // The two patches differ only in voice mode and share a feedback of 0.1; the lock test relies
    // on loading "Mono" resetting an unlocked feedback to 0.1.
    ulka::test::FactoryPatchFolder patches {
        { "Mono", { { ParameterSuffix::Keyboard::KeyboardVoiceMode, 1.0 }, { ParameterSuffix::Delay::DelayFeedback, 0.1 } } },
        { "Poly", { { ParameterSuffix::Keyboard::KeyboardVoiceMode, 0.0 }, { ParameterSuffix::Delay::DelayFeedback, 0.1 } } }
    };
    std::unique_ptr<UlkaAudioProcessor> p;
    StandInBrowser browser;
    std::unique_ptr<SettingFollower> follower;
    std::unique_ptr<KwJuce_ULKA_KeyPatchView> strip;
};

}

//==============================================================================
TEST_F (KeyPatchViewTest, LaysOutAtTheEditorsSize)
{
    auto& s = *strip;
    // Bottom edge 210 + 278 = 488, one pixel inside the 489-pixel height.
    EXPECT_EQ (s.pages.getBounds(), juce::Rectangle<int> (0, 210, 1714, 278));

    // Read-out 719 x 46 centred at (857, 53).
    const auto T = s.textDisplay.getBounds();
    // 498 + 719 / 2 = 857.5 and 30 + 46 / 2 = 53, matching the centre in the comment above.
    EXPECT_EQ (T, juce::Rectangle<int> (498, 30, 719, 46));
    EXPECT_TRUE (s.tempoDisplay.isVisible());
    // The tempo box is 68 x 46 centred at (1268, 53), on the read-out's row.
    EXPECT_EQ (s.tempoDisplay.getBounds(), juce::Rectangle<int> (1268 - 34, 53 - 23, 68, 46));

    // Ten 47-pixel buttons and nine gaps span 1.002 read-out widths.
    const auto row = s.patchRowButtons();
    EXPECT_EQ (row.front()->getBounds(), juce::Rectangle<int> (498, 90, 47, 47));
    // The row should end near 498 + 1.002 * 719 = 1218.4; with ten 47-pixel buttons (470 px), the
    // nine gaps share about 250 px, roughly 27.8 px each.
    EXPECT_NEAR (row.back()->getRight(), T.getX() + 1.002 * T.getWidth(), 1.0);
    // The fifth button of the row is the first slot button.
    EXPECT_EQ (row[4], s.patchSlotButtons[0].get());

    // Each caption is centred over its own button; the index is printed on failure.
    for (size_t i = 0; i < row.size(); ++i)
        EXPECT_EQ (s.patchRowCaptions[i].getBounds().getCentreX(), row[i]->getBounds().getCentreX()) << i;

    // Keyboard section 385 x 158 centred at (274, 97).
    EXPECT_EQ (s.keyboardSection.getBounds(), juce::Rectangle<int> (274 - 192, 97 - 79, 385, 158));
    // "CONTINUOUS" centres 1.215 voice-mode widths (102 px) right of the
    // poly-cycle switch's left edge, clear of that 68-pixel switch.
    EXPECT_EQ (s.voiceModeSwitch.getWidth(), 102);
    EXPECT_EQ (s.polyCycleSwitch.getWidth(), 68);
    // 1.215 * 102 = 123.93, so the caption centre sits 123 px right of the switch's left edge,
    // past its right edge at 68 px.
    EXPECT_EQ (s.continuousCaption.getBounds().getCentreX(), (int) (s.polyCycleSwitch.getX() + 1.215f * 102));
    EXPECT_GT (s.continuousCaption.getBounds().getCentreX(), s.polyCycleSwitch.getRight());

    // The switch row at 0.38 H; the page switch at the right edge.
    EXPECT_EQ (s.fxOnButton.getBounds().getCentreY(), 185);
    // Centre at 1692 puts the page switch 22 px in from the right edge.
    EXPECT_EQ (s.pageSwitch.getBounds().getCentreX(), 1692);
    EXPECT_EQ (s.sequencerOnButton.getBounds().getCentreX(), s.patchSlotButtons[3]->getBounds().getCentreX());
    EXPECT_EQ (s.settingsButton.getName(), "button");

    // The logos: the right-most 26 % inset by 51 px, and 14.5 % inset by 58 px.
    EXPECT_EQ (s.brandLogoView.getBounds(), juce::Rectangle<int> (1714 - 445 + 51, 0, 445 - 102, 146));
    // 14.5 % of 1714 is 248.5, taken as 248; inset 58 px each side gives x = 1524, width 132,
    // height 268.
    EXPECT_EQ (s.productLogoView.getBounds(), juce::Rectangle<int> (1714 - 248 + 58, 0, 248 - 116, 268));
}

TEST_F (KeyPatchViewTest, SmallAndEmptyStripsLayOutInsideTheStrip)
{
    auto& s = *strip;

    // Covers the editor's sizes and two degenerate ones, 10 x 10 and 0 x 0, where layout must
    // still not misplace the fixed buttons or logos.
    for (const auto& size : { juce::Point<int> { 1714, 489 }, { 978, 288 }, { 599, 171 }, { 10, 10 }, { 0, 0 } })
    {
        s.setSize (size.x, size.y);
        SCOPED_TRACE (size.toString());

        EXPECT_EQ (s.learnButton.getPosition(), juce::Point<int> (12, 15));
        EXPECT_EQ (s.clearButton.getX(), 12);
        // At 489 tall with a 158-pixel keyboard section, 0.25 * 331 = 82.75 gives y = 15 + 82 =
        // 97.
        EXPECT_EQ (s.clearButton.getY(), 15 + (int) (0.25f * (float) (size.y - s.keyboardSection.getHeight())));

        // At the sizes the editor takes, nothing stands off the strip.
        if (size.x >= 599)
        {
            // boxesOutside lists the children standing off the strip; an empty joined string means
            // none. The 10 and 0 sizes are exempt.
            EXPECT_EQ (ulka::test::boxesOutside (s, true).joinIntoString ("\n"), "");
        }

        for (auto* logo : { &s.brandLogoView, &s.productLogoView })
        {
            EXPECT_GE (logo->getX(), 0);
            EXPECT_LE (logo->getWidth(), size.x);
        }

        // Painting at every size, including 0 x 0, must not fail.
        renderComponent (s);
    }
}

TEST_F (KeyPatchViewTest, PaintsBackgroundBracketAndSectionColours)
{
    const auto image = renderComponent (*strip);
    const auto T = strip->textDisplay.getBounds();
    const auto K = strip->keyboardSection.getBounds();

    EXPECT_EQ (strip->backgroundColour, juce::Colour (0xff1c1c19));
    EXPECT_EQ (image.getPixelAt (4, 200), juce::Colour (0xff1c1c19));
    // The keyboard section is filled with a colour distinct from the strip background.
    EXPECT_EQ (image.getPixelAt (K.getX() + 12, K.getCentreY()), juce::Colour (0xff212123));

    // The bracket's left leg and its top line, grey; the "PATCH" caption
    // covers the line's middle.
    const auto isGrey = [] (juce::Colour c) { return ulka::test::near (c, juce::Colours::grey, 60); };
    // At the editor size the leg sits at x = 498 + 14.4, taken as 512, and is sampled at y = 30 +
    // 55.2, taken as 85.
    const auto legX = (int) (T.getX() + 0.02f * T.getWidth());
    EXPECT_TRUE (isGrey (image.getPixelAt (legX, (int) (T.getY() + 1.2f * T.getHeight()))));
    // Line at y = 30 + 52.9, taken as 82; the quarter point x = 498 + 179 = 677 is grey, while the
    // centre 857 lies under the caption.
    const auto lineY = (int) (T.getY() + 1.15f * T.getHeight());
    EXPECT_TRUE (isGrey (image.getPixelAt (T.getX() + T.getWidth() / 4, lineY)));
    EXPECT_FALSE (isGrey (image.getPixelAt (T.getCentreX(), lineY)));
}

//==============================================================================
TEST_F (KeyPatchViewTest, BindingsFollowTheHostAndWriteInOneGesture)
{
    namespace K = ParameterSuffix::Keyboard;
    auto& s = *strip;

    // Each case uses different host and control values, so either direction of the binding shows
    // as a change.
    struct Case
    {
        KwJuce_View* control;
        juce::String id;
        float fromHost, fromControl;
    };

    const Case cases[] {
        { &s.voiceModeSwitch, K::KeyboardVoiceMode, 2.0f, 0.0f },
        { &s.unisonSwitch, K::KeyboardUnison, 1.0f, 0.0f },
        { &s.polyCycleSwitch, K::KeyboardPolyCycle, 1.0f, 0.0f },
        { &s.splitSwitch, K::KeyboardSplit, 1.0f, 0.0f },
        { &s.keyboard.splitSlider, K::KeyboardSplitPosition, 72.0f, 48.0f },
        { &s.sequencerOnButton, ParameterSuffix::Sequencer::SequencerOn, 1.0f, 0.0f },
        { &s.fxOnButton, ParameterSuffix::Delay::DelayBypass, 1.0f, 0.0f },
        { &s.tempoDisplay, ParameterSuffix::Global::GlobalTempo, 96.0f, 140.0f },
    };

    // Ties the table to the strip's binding count, so adding a binding fails here until a case is
    // added.
    ASSERT_EQ (std::size (cases), (size_t) KwJuce_ULKA_KeyPatchView::numBindings);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        setPlain (c.id, c.fromHost);
        pumpMessages();
        EXPECT_FLOAT_EQ (c.control->getEffectiveValue(), c.fromHost);

        // Calling handleAsyncUpdate directly pushes the control's value to the parameter at once
        // instead of waiting for the message loop.
        c.control->setValue (c.fromControl);
        c.control->handleAsyncUpdate();
        EXPECT_FLOAT_EQ (plain (c.id), c.fromControl);
    }

    // A click on a bound button is one gesture of the editor's undo manager.
    ulka::test::GestureRecorder recorder;
    p->addListener (&recorder);
    const auto index = p->getParameterState().getParameter (ParameterSuffix::Delay::DelayBypass)->getParameterIndex();
    // The loop left the bypass at 0. Waiting until the timer stores it keeps that write out of the
    // transaction opened next, so undo reverses only the click.
    ASSERT_TRUE (pumpUntilStored (ParameterSuffix::Delay::DelayBypass, 0.0f));
    p->getUndoManager().beginNewTransaction();
    click (s.fxOnButton);
    p->removeListener (&recorder);
    ASSERT_TRUE (pumpUntilStored (ParameterSuffix::Delay::DelayBypass, 1.0f));
    // One begin and one end gesture for the parameter means the press and release formed a single
    // gesture.
    EXPECT_EQ (recorder.count (index, true), 1);
    EXPECT_EQ (recorder.count (index, false), 1);
    EXPECT_EQ (plain (ParameterSuffix::Delay::DelayBypass), 1.0f);
    EXPECT_TRUE (p->getUndoManager().undo());
    EXPECT_EQ (plain (ParameterSuffix::Delay::DelayBypass), 0.0f);

    // Learn finds each learnable control's parameter by its ID.
    EXPECT_EQ (s.sequencerOnButton.parameterID, ParameterSuffix::Sequencer::SequencerOn);
    EXPECT_EQ (s.splitSwitch.parameterID, K::KeyboardSplit);
}

TEST_F (KeyPatchViewTest, SequencerLedFollowsSequencerOnFromAnyThread)
{
    EXPECT_EQ (strip->sequencerLED.value, 0.0f);

    // The parameter is written from another thread and joined before checking, so the LED must
    // still be unchanged until messages are pumped.
    std::thread host ([this] { setPlain (ParameterSuffix::Sequencer::SequencerOn, 1.0f); });
    host.join();
    EXPECT_EQ (strip->sequencerLED.value, 0.0f) << "not before the message loop runs";
    pumpMessages();
    EXPECT_EQ (strip->sequencerLED.value, 1.0f);

    // A strip built while the sequencer runs shows the lamp lit at once.
    build();
    EXPECT_EQ (strip->sequencerLED.value, 1.0f);

    setPlain (ParameterSuffix::Sequencer::SequencerOn, 0.0f);
    pumpMessages();
    EXPECT_EQ (strip->sequencerLED.value, 0.0f);
}

//==============================================================================
TEST_F (KeyPatchViewTest, BrowseAndSaveOpenSwitchAndCloseTheBrowser)
{
    auto& s = *strip;
    // Two digits, BROWSE then SAVE, each 1 when lit; for example "10" means only BROWSE is lit.
    const auto lights = [&s] { return juce::String ((int) s.browseButton.value) + juce::String ((int) s.saveButton.value); };

    // From hidden, BROWSE opens the library panel and stores the setting.
    click (s.browseButton);
    EXPECT_TRUE (browser.frame.isVisible());
    EXPECT_TRUE (browserSetting());
    EXPECT_TRUE (browser.library.isVisible());
    EXPECT_EQ (lights(), "10");

    // SAVE switches to the save panel without touching the setting.
    click (s.saveButton);
    EXPECT_TRUE (browser.frame.isVisible());
    EXPECT_TRUE (browser.save.isVisible());
    EXPECT_EQ (lights(), "01");

    // BROWSE switches back.
    click (s.browseButton);
    EXPECT_TRUE (browser.frame.isVisible());
    EXPECT_TRUE (browserSetting());
    EXPECT_EQ (lights(), "10");

    // BROWSE on its own panel closes the browser; both go dark.
    click (s.browseButton);
    EXPECT_FALSE (browser.frame.isVisible());
    EXPECT_FALSE (browserSetting());
    EXPECT_EQ (lights(), "00");

    // From hidden, SAVE opens the save panel; SAVE again closes.
    click (s.saveButton);
    EXPECT_TRUE (browser.frame.isVisible());
    EXPECT_TRUE (browserSetting());
    EXPECT_TRUE (browser.save.isVisible());
    EXPECT_EQ (lights(), "01");
    click (s.saveButton);
    EXPECT_FALSE (browser.frame.isVisible());
    EXPECT_FALSE (browserSetting());
    EXPECT_EQ (lights(), "00");

    // Closing clicks still call the browser: each BROWSE logs "load 1" and each SAVE logs "save",
    // including the two clicks that close it.
    EXPECT_EQ (browser.calls, juce::StringArray ({ "load 1", "save", "load 1", "load 1", "save", "save" }));
}

TEST_F (KeyPatchViewTest, CommandClickOnSaveQuickSavesAndKeepsTheLight)
{
    auto& s = *strip;
    bool command = true;
    // The lambda captures command by reference, so clearing the flag later changes what the strip
    // sees on the next click.
    s.currentModifiers = [&command] {
        return juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | (command ? juce::ModifierKeys::commandModifier : 0));
    };

    // Command-click is tried with SAVE both dark and lit; each time it only quick-saves, keeps the
    // light as it was, and leaves the browser closed.
    for (const auto lit : { 0.0f, 1.0f })
    {
        s.saveButton.setValue (lit);
        browser.calls.clear();
        click (s.saveButton);
        EXPECT_EQ (browser.calls, juce::StringArray ("quick save"));
        EXPECT_EQ (s.saveButton.value, lit);
        EXPECT_FALSE (browser.frame.isVisible());
        EXPECT_FALSE (browserSetting());
    }

    command = false;
    click (s.saveButton);
    EXPECT_TRUE (browser.frame.isVisible());
}

TEST_F (KeyPatchViewTest, TheBrowserClosedOrShownElsewhereSetsTheLights)
{
    auto& s = *strip;
    click (s.saveButton);
    ASSERT_TRUE (browserSetting());

    // Hiding the frame directly clears both lights and the stored setting, so the strip follows
    // the frame itself, not just its own clicks.
    browser.frame.setVisible (false);
    EXPECT_EQ (s.browseButton.value, 0.0f);
    EXPECT_EQ (s.saveButton.value, 0.0f);
    EXPECT_FALSE (browserSetting());

    // Shown by other means (the key, a reopened editor): the button of the
    // panel in sight lights.
    browser.frame.setVisible (true);
    EXPECT_EQ (s.browseButton.value, 0.0f);
    EXPECT_EQ (s.saveButton.value, 1.0f);
}

TEST_F (KeyPatchViewTest, MonoAndPolyLoadTheirPatchesAndPrevNextAskTheBrowser)
{
    auto& s = *strip;
    PatchLoads loads;
    p->getPatchManager().addListener (&loads);

    // Renders the view alone and takes its centre pixel, to compare lit and dark states.
    const auto centre = [] (KwJuce_View& v) { return renderComponent (v).getPixelAt (v.getWidth() / 2, v.getHeight() / 2); };
    const auto dark = centre (s.monoButton);

    s.monoButton.mouseDown (mouseAt (s.monoButton, 5, 5));
    EXPECT_NE (centre (s.monoButton), dark) << "lit while pressed";
    s.monoButton.mouseUp (mouseAt (s.monoButton, 5, 5));
    EXPECT_EQ (plain (ParameterSuffix::Keyboard::KeyboardVoiceMode), 1.0f);
    click (s.polyButton);
    EXPECT_EQ (plain (ParameterSuffix::Keyboard::KeyboardVoiceMode), 0.0f);
    // The voice-mode switch follows the loaded patch without pumping messages.
    EXPECT_EQ (s.voiceModeSwitch.value, 0.0f);
    click (s.monoButton);
    EXPECT_EQ (centre (s.monoButton), dark) << "dark once released";
    // Pumped before reading the load log, in case notifications arrive through the message loop.
    pumpMessages();
    p->getPatchManager().removeListener (&loads);
    EXPECT_EQ (loads.names, juce::StringArray ({ "Mono", "Poly", "Mono" }));

    click (s.prevButton);
    click (s.nextButton);
    // Prev and next pass notify as false.
    EXPECT_EQ (browser.calls, juce::StringArray ({ "prev 0", "next 0" }));
    EXPECT_EQ (s.prevButton.value + s.nextButton.value, 2.0f) << "a plain push button, not a browser toggle";
}

TEST_F (KeyPatchViewTest, BrowserButtonsDoNothingWithoutABrowser)
{
    // A strip with a null browser must tolerate clicks on every row button except the first slot
    // button, which is skipped.
    KwJuce_ULKA_KeyPatchView bare (*p, nullptr);
    bare.setBounds (0, 0, 978, 288);

    for (auto* b : bare.patchRowButtons())
        if (b != bare.patchSlotButtons[0].get())
            click (*b);

    // No click stored the visibility setting.
    EXPECT_FALSE (browserSetting());
}

//==============================================================================
TEST_F (KeyPatchViewTest, PageSwitchAndSequencerZoom)
{
    auto& s = *strip;
    // Zero thickness hides the tab bar, so pages change only through the page switch.
    EXPECT_EQ (s.pages.getTabbedButtonBar().getThickness(), 0);

    click (s.pageSwitch);
    EXPECT_EQ (s.pages.getCurrentTabIndex(), 1);
    EXPECT_TRUE (s.sequencerPage.isVisible());
    EXPECT_FALSE (s.keyboard.isVisible());
    // The caption names the page the next click switches to.
    EXPECT_EQ (s.pageCaption.getText(), "KBD");

    click (s.pageSwitch);
    EXPECT_EQ (s.pages.getCurrentTabIndex(), 0);
    EXPECT_TRUE (s.keyboard.isVisible());
    EXPECT_EQ (s.pageCaption.getText(), "SEQ/FX");

    click (s.pageSwitch);
    // Guards the zoom checks below, which need the page to have been laid out.
    ASSERT_GT (s.sequencerPage.getWidth(), 0);
    EXPECT_TRUE (s.sequencerPage.delaySection.isVisible());
    click (s.sequencerPage.zoomButton);
    EXPECT_TRUE (s.sequencerPage.sequencerZoomed);
    EXPECT_FALSE (s.sequencerPage.delaySection.isVisible());
    EXPECT_EQ (s.sequencerPage.sequencerSection.getWidth() > s.sequencerPage.getWidth() / 2, true);
    click (s.sequencerPage.zoomButton);
    EXPECT_FALSE (s.sequencerPage.sequencerZoomed);
    EXPECT_TRUE (s.sequencerPage.delaySection.isVisible());
}

TEST_F (KeyPatchViewTest, SectionLocksLockTheirListAndKeepValuesThroughPatchLoads)
{
    auto& s = *strip;
    auto& page = s.sequencerPage;
    // Reads LockState on the named node; if the node is missing the value is void and casts to
    // false.
    const auto lockState = [this] (const juce::Identifier& node) {
        return p->getParameterState().state.getChildWithName (node)[SN::LockState];
    };
    ASSERT_TRUE (p->getParameterState().state.getChildWithName (SN::FXLockState).isValid());

    // Feedback is moved away from the patches' 0.1 before locking, so a surviving 0.7 after
    // loading "Mono" proves the lock held.
    setPlain (ParameterSuffix::Delay::DelayFeedback, 0.7f);
    click (s.fxLockButton);
    EXPECT_TRUE ((bool) lockState (SN::FXLockState));
    EXPECT_FALSE ((bool) lockState (SN::SequencerLockState));
    EXPECT_TRUE (page.locked);

    for (auto* c : page.fxComponents)
        EXPECT_TRUE (c->locked);
    for (auto* c : page.sequencerComponents)
        EXPECT_FALSE (c->locked);

    ASSERT_TRUE (p->getPatchManager().getLibrary().selectPatch ("Mono", true));
    EXPECT_NEAR (plain (ParameterSuffix::Delay::DelayFeedback), 0.7f, 1.0e-4f) << "the locked section keeps its values";

    click (s.fxLockButton);
    EXPECT_FALSE ((bool) lockState (SN::FXLockState));
    EXPECT_FALSE (page.locked);
    for (auto* c : page.fxComponents)
        EXPECT_FALSE (c->locked);

    // The sequencer LOCK on the page works the same on its own list.
    click (page.lockButton);
    EXPECT_TRUE ((bool) lockState (SN::SequencerLockState));
    for (auto* c : page.sequencerComponents)
        EXPECT_TRUE (c->locked);
    for (auto* c : page.fxComponents)
        EXPECT_FALSE (c->locked);
    click (page.lockButton);

    // Without its node a lock stores nothing but still locks on screen.
    p->getParameterState().state.removeChild (p->getParameterState().state.getChildWithName (SN::FXLockState), nullptr);
    click (s.fxLockButton);
    EXPECT_FALSE (p->getParameterState().state.getChildWithName (SN::FXLockState).isValid());
    EXPECT_TRUE (page.fxComponents.front()->locked);
}

//==============================================================================
TEST_F (KeyPatchViewTest, LearnReachesTheSevenLearnableControlsAndPageMessagesPassOnce)
{
    auto& s = *strip;
    const std::vector<KwJuce_View*> expected { &s.voiceModeSwitch, &s.splitSwitch, &s.polyCycleSwitch, &s.unisonSwitch,
                                               &s.sequencerOnButton, &s.fxOnButton, &s.fxLockButton };
    // Vector equality, so both membership and order of the learnable views are checked.
    EXPECT_EQ (s.learnableViews, expected);

    s.setMIDILearn (true, p->getParameterState());

    for (auto* v : expected)
        EXPECT_TRUE (v->learnMode);

    // Bound or browser controls outside the learnable list stay out of learn mode.
    for (auto* v : std::initializer_list<KwJuce_View*> { &s.keyboard.splitSlider, &s.tempoDisplay, &s.browseButton,
                                                        s.patchSlotButtons[0].get(), &s.learnButton })
        EXPECT_FALSE (v->learnMode);

    EXPECT_FALSE (s.sequencerPage.midiLearnViews.front()->learnMode) << "the editor walks the page itself";

    struct Log : juce::ActionListener
    {
        void actionListenerCallback (const juce::String& m) override { messages.add (m); }
        juce::StringArray messages;
    } log;

    s.addActionListener (&log);
    // The page's action message must reach the strip's listeners exactly once; 60 rounds of
    // pumping leave time for any duplicate to arrive.
    s.sequencerPage.sendActionMessage ("saveSeqPreset,");
    pumpMessages (60);
    s.removeActionListener (&log);
    EXPECT_EQ (log.messages, juce::StringArray ("saveSeqPreset,"));
}

//==============================================================================
TEST_F (KeyPatchViewTest, Snapshots)
{
    auto& s = *strip;
    s.setSize (1714, 489);
    setPlain (ParameterSuffix::Sequencer::SequencerOn, 1.0f);
    pumpMessages();
    const auto keyboardPage = renderComponent (s);
    // The lamp lights in the picture, and the keys fill the page area.
    EXPECT_FALSE (ulka::test::near (keyboardPage.getPixelAt (s.sequencerLED.getBounds().getCentreX(), s.sequencerLED.getBounds().getCentreY()),
                                    renderComponent (s.sequencerLED).getPixelAt (0, 0), 0));
    EXPECT_TRUE (ulka::test::writeSnapshot (keyboardPage, "keypatch_keyboard_1714x489.png"));

    click (s.pageSwitch);
    s.setMIDILearn (true, p->getParameterState());
    // The strip does not put the page's views into learn mode, so the page is set separately.
    s.sequencerPage.setMIDILearn (true, p->getParameterState());
    s.clearButton.setVisible (true);
    s.clearCaption.setVisible (true);
    EXPECT_TRUE (ulka::test::writeSnapshot (renderComponent (s), "keypatch_sequencer_learn_1714x489.png"));

    // Learn mode, the clear controls and the page are reset before shrinking, so the last snapshot
    // shows the plain keyboard page at 599 x 171.
    s.setMIDILearn (false, p->getParameterState());
    s.sequencerPage.setMIDILearn (false, p->getParameterState());
    s.clearButton.setVisible (false);
    s.clearCaption.setVisible (false);
    click (s.pageSwitch);
    s.setSize (599, 171);
    EXPECT_TRUE (ulka::test::writeSnapshot (renderComponent (s), "keypatch_keyboard_599x171.png"));
}
