#include "controls/ControlsTestSupport.h"
#include "browser/AlertTestSupport.h"
#include "editor/main/KwJuce_ULKA_GUI.h"
#include "params/ParameterSuffix.h"
#include "params/StateIdentifiers.h"
#include "patchstore/Paths.h"
#include "processor/ProcessorTestSupport.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

using ulka::test::mouseAt;
using ulka::test::pumpMessages;
using ulka::test::renderComponent;

namespace
{
namespace SN = Constants::StateNodes;

void click (juce::Component& c)
{
    c.mouseDown (mouseAt (c, 3, 3));
    c.mouseUp (mouseAt (c, 3, 3));
}

bool sameColour (juce::Colour a, juce::Colour b)
{
    return a.getARGB() == b.getARGB();
}

// A real processor with its editor's main component. Every test starts and
// ends without a controller-mapping file, which processors write when they go.
class GUITest : public ::testing::Test
{
protected:
    GUITest()
    {
        ulka::test::ignoreXErrors();
        mappingFile().deleteFile();
        p = ulka::test::makeProcessor();
    }

    ~GUITest() override
    {
        gui.reset();
        p.reset();
        mappingFile().deleteFile();
    }

    static juce::File mappingFile() { return juce::File (Paths::getPathToMidiCCXML()); }

    void build (int width = 1456, int height = 902)
    {
        gui.reset();
        gui = std::make_unique<KwJuce_ULKA_GUI> (*p);
        gui->setSize (width, height);
    }

    void setPlain (const juce::String& id, float v)
    {
        auto* parameter = p->getParameterState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (v));
    }

    float plain (const juce::String& id) const
    {
        auto* parameter = p->getParameterState().getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    }

    // The parameter state writes its tree, and so its undo records, from a
    // timer: waits until the tree holds the value.
    bool pumpUntilStored (const juce::String& id, float plainValue)
    {
        for (int i = 0; i < 100; ++i)
        {
            const auto stored = p->getParameterState().state.getChildWithProperty ("id", id)["value"];

            if (! stored.isVoid() && (float) stored == plainValue)
                return true;

            pumpMessages (20);
        }

        return false;
    }

    // Every control that takes part in MIDI learn, panel by panel.
    std::vector<KwJuce_View*> learnableControls()
    {
        std::vector<KwJuce_View*> all;
        const auto add = [&all] (const std::vector<KwJuce_View*>& list) { all.insert (all.end(), list.begin(), list.end()); };

        for (int m = 1; m <= 8; ++m)
        {
            add (gui->module (m).frontPanel.getAllComponents());
            add (gui->module (m).rearPanel.getAllComponents());
        }

        add (gui->upperVolumePanel.midiLearnViews);
        add (gui->lowerVolumePanel.midiLearnViews);
        add (gui->globalView.learnableControls);
        add (gui->keyPatchView.learnableViews);
        add (gui->keyPatchView.sequencerPage.midiLearnViews);
        return all;
    }

    std::array<KwJuce_View*, 16> zoomButtons()
    {
        std::array<KwJuce_View*, 16> buttons {};

        for (int m = 1; m <= 8; ++m)
        {
            buttons[(size_t) (2 * m - 2)] = &gui->module (m).frontPanel.frontZoomButton;
            buttons[(size_t) (2 * m - 1)] = &gui->module (m).rearPanel.rearZoomButton;
        }

        return buttons;
    }

    KwJuce_ZUZ_Alert& onlyAlert()
    {
        EXPECT_EQ (gui->alertManager.openAlerts.size(), 1u);
        return *gui->alertManager.openAlerts.back();
    }

    std::unique_ptr<UlkaAudioProcessor> p;
    std::unique_ptr<KwJuce_ULKA_GUI> gui;
};

//==============================================================================
// Layout at the design size, at the grid the proportions come from, and at the
// smallest window.
TEST_F (GUITest, PanelsTakeTheirShareOfEverySize)
{
    using R = juce::Rectangle<int>;

    struct Case
    {
        int w, h;
        R upper, lower, modules, global, strip, alerts;
        int overlayW, overlayH;
        juce::Point<int> overlayCentre;
        int splitWidth, splitTop;
    };

    const Case cases[] {
        { 2551, 1580, { 0, 0, 266, 545 }, { 0, 545, 266, 546 }, { 266, 0, 2285, 1091 }, { 0, 1091, 837, 489 },
          { 837, 1091, 1714, 489 }, { 79, 316, 2393, 948 }, 586, 347, { 1275, 948 }, 266, 545 },
        { 1456, 902, { 0, 0, 151, 311 }, { 0, 311, 151, 312 }, { 151, 0, 1305, 623 }, { 0, 623, 477, 279 },
          { 477, 623, 979, 279 }, { 45, 180, 1366, 542 }, 334, 198, { 728, 541 }, 151, 311 },
        { 891, 552, { 0, 0, 93, 190 }, { 0, 190, 93, 191 }, { 93, 0, 798, 381 }, { 0, 381, 292, 171 },
          { 292, 381, 599, 171 }, { 28, 110, 835, 332 }, 204, 121, { 445, 331 }, 93, 190 },
    };

    build();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        gui->setSize (c.w, c.h);

        EXPECT_EQ (gui->upperVolumePanel.getBounds(), c.upper);
        EXPECT_EQ (gui->lowerVolumePanel.getBounds(), c.lower);
        EXPECT_EQ (gui->mainView.getBounds(), c.modules);
        EXPECT_EQ (gui->globalView.getBounds(), c.global);
        EXPECT_EQ (gui->keyPatchView.getBounds(), c.strip);
        EXPECT_EQ (gui->getAlertArea(), c.alerts);
        EXPECT_EQ (gui->infoView.getWidth(), c.overlayW);
        EXPECT_EQ (gui->infoView.getHeight(), c.overlayH);
        EXPECT_EQ (gui->infoView.getBounds().getCentre(), c.overlayCentre);
        EXPECT_EQ (gui->splitStripWidth, c.splitWidth);
        EXPECT_EQ (gui->splitStripTop, c.splitTop);
    }
}

TEST_F (GUITest, ChildrenAreAddedInTheirOrderAndTheOverlayHidden)
{
    build();

    const std::vector<juce::Component*> expected { &gui->lowerVolumePanel, &gui->upperVolumePanel, &gui->mainView,
                                                   &gui->globalView, &gui->keyPatchView, &gui->splitStrip,
                                                   &gui->patchBrowser, &gui->infoView };
    std::vector<juce::Component*> children (gui->getChildren().begin(), gui->getChildren().end());
    EXPECT_EQ (children, expected);
    EXPECT_FALSE (gui->infoView.isVisible());
    EXPECT_FALSE (gui->patchBrowser.isVisible());
    EXPECT_EQ (&gui->patchBrowser.getLookAndFeel(), &gui->browserLookAndFeel);

    // Modules show the side their flip buttons name; the keyboard page shows.
    for (int m = 1; m <= 8; ++m)
        EXPECT_EQ (gui->module (m).getCurrentTabIndex(), gui->module (m).flipButton.value != 0.0f ? 1 : 0) << m;

    EXPECT_EQ (gui->keyPatchView.pages.getCurrentTabIndex(), 0);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &gui->defaultLookAndFeel);
}

// Modules 1-4 belong to the lower group panel, 5-8 to the upper: each
// module's LEVEL knob there shows its mute, its AMP velocity ring and its AMPL
// pressure corona.
TEST_F (GUITest, EachModuleIsWiredToItsLevelKnobOnItsGroupPanel)
{
    build();

    for (int m = 1; m <= 8; ++m)
    {
        auto& panel = m <= 4 ? gui->lowerVolumePanel : gui->upperVolumePanel;
        KwJuce_Knob* level = &panel.levelKnobs[(size_t) ((m - 1) % 4)];
        EXPECT_EQ (gui->module (m).frontPanel.ampKnob, level) << m;
        EXPECT_EQ (gui->module (m).rearPanel.pressureTargetKnobs[1], level) << m;
    }
}

//==============================================================================
// The strip between the module rows, at the design size: rows 545 to 549.
TEST_F (GUITest, SplitStripShowsTheKeyboardSplit)
{
    build (2551, 1580);
    const juce::Colour gold (0xffe0be40);
    auto& slider = gui->keyPatchView.keyboard.splitSlider;

    const auto stripRows = [this] (int x, juce::Colour colour)
    {
        const auto image = renderComponent (*gui);
        int matching = 0;

        for (int y = 545; y <= 549; ++y)
            matching += sameColour (image.getPixelAt (x, y), colour) ? 1 : 0;

        return matching;
    };

    setPlain (ParameterSuffix::Keyboard::KeyboardSplit, 0.0f);
    pumpMessages();
    EXPECT_EQ (stripRows (1000, juce::Colours::black), 5);
    EXPECT_FALSE (slider.isVisible());

    setPlain (ParameterSuffix::Keyboard::KeyboardSplit, 1.0f);
    pumpMessages();
    EXPECT_EQ (stripRows (1000, gold), 5);
    EXPECT_EQ (stripRows (100, gold), 5);
    EXPECT_EQ (stripRows (1000, juce::Colours::black), 0);
    EXPECT_TRUE (slider.isVisible());

    // Clicks on the strip reach the modules beneath it.
    gui->setVisible (true);
    auto* clicked = gui->getComponentAt (1000, 547);
    EXPECT_TRUE (clicked != nullptr && gui->mainView.isParentOf (clicked));

    // Zoomed, the strip stays over the volume column only.
    setPlain (ParameterSuffix::Global::GlobalZoomState, 2.0f);
    pumpMessages();
    EXPECT_EQ (stripRows (100, gold), 5);
    EXPECT_EQ (stripRows (1000, gold), 0);

    // Nothing is drawn over the browser.
    gui->patchBrowser.setBounds (gui->getLocalBounds());
    gui->patchBrowser.setVisible (true);
    EXPECT_EQ (stripRows (100, gold), 0);
    gui->patchBrowser.setVisible (false);
    EXPECT_EQ (stripRows (100, gold), 5);

    // A change from another thread shows once the message loop runs.
    std::thread host ([this] { setPlain (ParameterSuffix::Keyboard::KeyboardSplit, 0.0f); });
    host.join();
    pumpMessages();
    EXPECT_EQ (gui->splitStrip.getStripColour().getARGB(), juce::Colours::black.getARGB());
    EXPECT_FALSE (slider.isVisible());
}

// An open alert lies over everything, the split strip included. At the
// browser's 130 % font scale the CLEAR confirmation's box reaches down over
// the strip, which must not strike through its title; beside the box the
// strip still shows. At the first-open window of a 1080p screen and the
// smallest one, split on.
TEST_F (GUITest, TheSplitStripLiesUnderTheEditorsAlerts)
{
    const juce::Colour gold (0xffe0be40);
    const auto isGold = [gold] (juce::Colour c) { return sameColour (c, gold); };
    ulka::test::ScopedValue<float> multiplier (ZUZ_StyleSheet::fontSizeMultiplier, 1.0f);
    build();

    // 130 %, as the settings dialogue stores it.
    p->getUserSettings()->setProperty (SN::ZUZFontSize, 3, nullptr);
    ASSERT_FLOAT_EQ (ZUZ_StyleSheet::fontSizeMultiplier, 1.3f);
    setPlain (ParameterSuffix::Keyboard::KeyboardSplit, 1.0f);
    click (gui->keyPatchView.learnButton);
    pumpMessages();
    ASSERT_TRUE (gui->keyPatchView.clearButton.isVisible());

    for (const auto size : { juce::Point<int> (1220, 756), juce::Point<int> (891, 552) })
    {
        const auto name = juce::String (size.x) + "x" + juce::String (size.y);
        SCOPED_TRACE (name);
        gui->setSize (size.x, size.y);
        click (gui->keyPatchView.clearButton);
        pumpMessages();
        auto& alert = onlyAlert();
        ASSERT_TRUE (alert.isVisible());
        ASSERT_EQ (alert.title, "Clear MIDI CC Mappings");

        const auto box = alert.alertBounds + alert.getPosition();
        const auto stripHeight = juce::jmax (1, (int) (0.005 * (double) gui->mainView.getHeight()));
        const juce::Rectangle<int> strip { 0, gui->splitStripTop, gui->getWidth(), stripHeight };
        ASSERT_TRUE (box.intersects (strip)) << "the box reaches the strip at this scale";

        const auto image = renderComponent (*gui);
        EXPECT_TRUE (ulka::test::writeSnapshot (image, "editor_clear_mappings_split_on_" + name + "_130.png"));
        // The drawn box may sit a pixel off its recorded bounds: one column
        // on either side is left out of each count.
        const auto inside = box.reduced (1, 0).getIntersection (strip);
        const auto left = strip.withRight (box.getX() - 1);
        const auto right = strip.withLeft (box.getRight() + 1);
        EXPECT_EQ (ulka::test::countPixels (image, inside, isGold), 0);
        EXPECT_EQ (ulka::test::countPixels (image, left, isGold), left.getWidth() * stripHeight);
        EXPECT_EQ (ulka::test::countPixels (image, right, isGold), right.getWidth() * stripHeight);

        alert.secondButton.triggerClick();
        pumpMessages();
    }

    click (gui->keyPatchView.learnButton);
    p->getUserSettings()->setProperty (SN::ZUZFontSize, 0, nullptr);
}

// The save panel's fields follow the browser's font scale as its headers
// and lists do: set to 130 % in the settings, the Name, Author and Notes
// fields (and the macro and new-tag fields beside them) take the browser's
// font at 1.3 times its size, and draw their text that much taller than at
// 100 %.
TEST_F (GUITest, TheSavePanelsFieldsFollowTheBrowsersFontScale)
{
    ulka::test::ScopedValue<float> multiplier (ZUZ_StyleSheet::fontSizeMultiplier, 1.0f);
    build (2551, 1580);
    auto& browser = gui->patchBrowser;
    auto& save = browser.savePanel;
    browser.setBounds (0, 0, 2551, 1091);
    click (gui->keyPatchView.saveButton);
    ASSERT_TRUE (browser.isVisible() && save.isVisible());

    save.nameBar.setText ("Hg Poly", true);
    save.authorBar.setText ("Hg Kestrow", true);
    save.notesBar.setText ("Hg notes", true);
    pumpMessages();

    // The rows the text's ink spans in a field: anything much brighter than
    // the field's own ground at its left edge.
    const auto inkHeight = [] (const juce::Image& image, juce::Rectangle<int> field)
    {
        const auto ground = image.getPixelAt (field.getX() + 3, field.getY() + 2).getBrightness();
        const auto ink = ulka::test::boundsOfPixels (image, field.reduced (2), [ground] (juce::Colour c)
                                                     { return c.getBrightness() > ground + 0.4f; });
        return ink.getHeight();
    };

    const std::pair<const char*, TextBar*> fields[] { { "name", &save.nameBar }, { "author", &save.authorBar },
                                                      { "notes", &save.notesBar } };
    std::map<juce::String, int> atFull;
    const auto atHundred = ulka::test::renderComponent (save);

    for (auto [name, bar] : fields)
        atFull[name] = inkHeight (atHundred, bar->getBounds());

    p->getUserSettings()->setProperty (SN::ZUZFontSize, 3, nullptr);
    pumpMessages();
    ASSERT_FLOAT_EQ (ZUZ_StyleSheet::fontSizeMultiplier, 1.3f);

    const auto atScale = ulka::test::renderComponent (save);
    EXPECT_TRUE (ulka::test::writeSnapshot (atScale, "save_panel_130.png"));

    for (auto [name, bar] : fields)
    {
        SCOPED_TRACE (name);
        // The browser's regular face is 29 high at 100 %.
        EXPECT_NEAR (bar->getFont().getHeight(), 29.0f * 1.3f, 0.01f);
        ASSERT_GT (atFull[name], 10);
        EXPECT_NEAR ((float) inkHeight (atScale, bar->getBounds()) / (float) atFull[name], 1.3f, 0.12f);
    }

    for (auto* bar : { &save.macro1Bar, &save.macro4Bar, &save.colAddNew.textBar, &save.timbreAddNew.textBar })
        EXPECT_NEAR (bar->getFont().getHeight(), 29.0f * 1.3f, 0.01f);

    p->getUserSettings()->setProperty (SN::ZUZFontSize, 0, nullptr);
}

//==============================================================================
TEST_F (GUITest, StoredEditModeLightsItsToggleWithoutAnEdit)
{
    struct Case { float mode; float group; float offset; };

    for (const auto& c : { Case { 0.0f, 1.0f, 0.0f }, Case { 1.0f, 0.0f, 0.0f }, Case { 2.0f, 0.0f, 1.0f } })
    {
        SCOPED_TRACE (c.mode);
        setPlain (ParameterSuffix::Global::EditMode, c.mode);
        ASSERT_TRUE (pumpUntilStored (ParameterSuffix::Global::EditMode, c.mode));
        p->getUndoManager().clearUndoHistory();

        build();
        pumpMessages();

        EXPECT_EQ (gui->globalView.groupButton.value, c.group);
        EXPECT_EQ (gui->globalView.offsetButton.value, c.offset);
        EXPECT_EQ (p->getEditMode(), c.mode);
        EXPECT_EQ (plain (ParameterSuffix::Global::EditMode), c.mode);
        EXPECT_FALSE (p->getUndoManager().canUndo()) << "opening the editor is no edit";
    }
}

TEST_F (GUITest, StoredZoomOpensOnThatModuleAndZeroReturnsEveryModuleToItsSide)
{
    setPlain (ParameterSuffix::Global::GlobalZoomState, 3.0f);
    build();

    EXPECT_EQ (gui->mainView.getCurrentTabIndex(), 1);
    EXPECT_EQ (gui->mainView.zoomView.frontTabs.getCurrentTabIndex(), 2);

    for (auto* button : zoomButtons())
        EXPECT_EQ (button->value, 1.0f);

    // Module 6 was flipped to its rear meanwhile.
    gui->module (6).flipButton.setValue (1.0f);
    setPlain (ParameterSuffix::Global::GlobalZoomState, 0.0f);

    EXPECT_EQ (gui->mainView.getCurrentTabIndex(), 0);

    for (auto* button : zoomButtons())
        EXPECT_EQ (button->value, 0.0f);

    for (int m = 1; m <= 8; ++m)
    {
        EXPECT_EQ (gui->module (m).getCurrentTabIndex(), m == 6 ? 1 : 0) << m;
        // Each module has its own panels back from the zoom page.
        auto& tavo = gui->module (m);
        EXPECT_EQ (tavo.getCurrentContentComponent()->getParentComponent(), &tavo) << m;
        EXPECT_FALSE (gui->mainView.zoomView.isParentOf (&tavo.frontPanel)) << m;
        EXPECT_FALSE (gui->mainView.zoomView.isParentOf (&tavo.rearPanel)) << m;
    }
}

TEST_F (GUITest, ZoomSurvivesAResize)
{
    build();
    setPlain (ParameterSuffix::Global::GlobalZoomState, 5.0f);
    gui->setSize (891, 552);

    EXPECT_EQ (gui->mainView.getCurrentTabIndex(), 1);
    EXPECT_EQ (gui->mainView.zoomView.frontTabs.getCurrentTabIndex(), 4);
    EXPECT_TRUE (gui->mainView.zoomView.isParentOf (&gui->module (5).frontPanel));
}

TEST_F (GUITest, StoredSectionLocksShowAndLock)
{
    struct Case { bool sequencer, effects; };

    for (const auto& c : { Case { true, false }, Case { false, true }, Case { true, true }, Case { false, false } })
    {
        SCOPED_TRACE (juce::String ((int) c.sequencer) + juce::String ((int) c.effects));
        p->getParameterState().state.getChildWithName (SN::SequencerLockState).setProperty (SN::LockState, c.sequencer, nullptr);
        p->getParameterState().state.getChildWithName (SN::FXLockState).setProperty (SN::LockState, c.effects, nullptr);
        build();

        auto& page = gui->keyPatchView.sequencerPage;
        EXPECT_EQ (page.lockButton.value, c.sequencer ? 1.0f : 0.0f);
        EXPECT_EQ (gui->keyPatchView.fxLockButton.value, c.effects ? 1.0f : 0.0f);

        for (auto* control : page.sequencerComponents)
            EXPECT_EQ (control->locked, c.sequencer);

        for (auto* control : page.fxComponents)
            EXPECT_EQ (control->locked, c.effects);
    }

    // Without its node the sequencer section opens unlocked.
    auto state = p->getParameterState().state;
    state.removeChild (state.getChildWithName (SN::SequencerLockState), nullptr);
    build();
    EXPECT_EQ (gui->keyPatchView.sequencerPage.lockButton.value, 0.0f);
    EXPECT_FALSE (gui->keyPatchView.sequencerPage.sequencerComponents.front()->locked);
}

//==============================================================================
TEST_F (GUITest, TheFirstLearnTargetIsModuleOnesVco1Frequency)
{
    build();
    auto& knob = gui->module (1).frontPanel.vco1FrequencyKnob;

    EXPECT_EQ (p->getMidiCCHandler().getLearnTargetParameter(), p->getParameterState().getParameter ("voice1vco1frequency"));
    EXPECT_EQ (p->getMidiCCHandler().getLearnTargetControl(), &knob);
    EXPECT_TRUE (knob.learnSelected);

    // A second editor takes the mark; closing it leaves the parameter the
    // target and no control behind.
    auto second = std::make_unique<KwJuce_ULKA_GUI> (*p);
    EXPECT_FALSE (knob.learnSelected);
    EXPECT_EQ (p->getMidiCCHandler().getLearnTargetControl(), &second->module (1).frontPanel.vco1FrequencyKnob);
    // Also when the target's panel is out of sight.
    second->module (1).flipButton.setValue (1.0f);
    second->module (1).setCurrentTabIndex (1);
    ASSERT_EQ (second->module (1).frontPanel.getParentComponent(), nullptr);
    second.reset();
    EXPECT_EQ (p->getMidiCCHandler().getLearnTargetControl(), nullptr);
    EXPECT_EQ (p->getMidiCCHandler().getLearnTargetParameter(), p->getParameterState().getParameter ("voice1vco1frequency"));
}

TEST_F (GUITest, LearnSwitchArmsTheHandlerAndShowsEveryOverlay)
{
    build();
    auto& strip = gui->keyPatchView;
    auto& handler = p->getMidiCCHandler();
    const auto controls = learnableControls();
    ASSERT_GT (controls.size(), 300u);

    click (strip.learnButton);

    EXPECT_TRUE (handler.isLearnArmed());
    EXPECT_TRUE (handler.isTimerRunning());
    EXPECT_EQ (handler.getTimerInterval(), 1);
    EXPECT_TRUE (strip.clearButton.isVisible());
    EXPECT_TRUE (strip.clearCaption.isVisible());

    for (auto* c : controls)
        EXPECT_TRUE (c->learnMode) << c->parameterID;

    click (strip.learnButton);

    EXPECT_FALSE (handler.isLearnArmed());
    EXPECT_FALSE (handler.isTimerRunning());
    EXPECT_FALSE (strip.clearButton.isVisible());
    EXPECT_FALSE (strip.clearCaption.isVisible());

    for (auto* c : controls)
        EXPECT_FALSE (c->learnMode) << c->parameterID;
}

TEST_F (GUITest, AnEditorOpenedWhileLearnIsArmedShowsIt)
{
    build();
    click (gui->keyPatchView.learnButton);
    gui.reset();
    ASSERT_TRUE (p->getMidiCCHandler().isLearnArmed()) << "closing does not disarm";

    build();
    EXPECT_EQ (gui->keyPatchView.learnButton.value, 1.0f);
    EXPECT_TRUE (gui->keyPatchView.clearButton.isVisible());

    for (auto* c : learnableControls())
        EXPECT_TRUE (c->learnMode) << c->parameterID;

    // One click switches it off, as the lit switch promises.
    click (gui->keyPatchView.learnButton);
    EXPECT_FALSE (p->getMidiCCHandler().isLearnArmed());
}

//==============================================================================
// CLEAR asks first; "Yes" forgets every assignment while blocks with the old
// controller keep arriving on another thread.
TEST_F (GUITest, ClearingMappingsAsksThenForgetsEveryAssignment)
{
    ulka::test::prepare (*p, 48000.0, 256);
    build (2551, 1580);

    auto& handler = p->getMidiCCHandler();
    handler.emplaceMappingAndUpdateTreeState ("DelayMix", { 7, p->getParameterState().getParameter ("DelayMix") });
    handler.emplaceMappingAndUpdateTreeState ("voice3vcfcutoff", { 8, p->getParameterState().getParameter ("voice3vcfcutoff") });

    // A control of a panel out of sight: module 7 shows its front.
    auto& hidden = gui->module (7).rearPanel.vco3FrequencyKnob;
    ASSERT_EQ (gui->module (7).rearPanel.getParentComponent(), nullptr);
    handler.emplaceMappingAndUpdateTreeState (hidden.parameterID, { 9, p->getParameterState().getParameter (hidden.parameterID) });

    click (gui->keyPatchView.learnButton);
    auto& cutoff3 = gui->module (3).frontPanel.vcfFrequencyKnob;
    ASSERT_EQ (cutoff3.ccNumber, 8);
    ASSERT_EQ (hidden.ccNumber, 9);
    click (gui->keyPatchView.learnButton);

    const auto clickClear = [this]
    {
        gui->keyPatchView.clearButton.setVisible (true);
        click (gui->keyPatchView.clearButton);
        pumpMessages();
    };

    // "Cancel" and an alert closed without an answer change nothing.
    clickClear();
    auto& first = onlyAlert();
    EXPECT_EQ (first.title, "Clear MIDI CC Mappings");
    EXPECT_TRUE (first.message.startsWith ("Pressing Yes will reset every current CC assignment"));
    EXPECT_EQ (first.firstButton.getButtonText(), "Yes");
    EXPECT_EQ (first.secondButton.getButtonText(), "Cancel");
    EXPECT_FALSE (first.thirdButton.isVisible());
    EXPECT_EQ (first.getBounds(), gui->getAlertArea());
    first.secondButton.triggerClick();
    pumpMessages();
    EXPECT_TRUE (gui->alertManager.openAlerts.empty());

    clickClear();
    onlyAlert().dismiss();
    pumpMessages();

    EXPECT_EQ (handler.getAssignedController ("DelayMix"), 7);
    EXPECT_EQ (cutoff3.ccNumber, 8);

    // Controller 7 keeps moving "DelayMix" on the audio thread until "Yes".
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> output (2, 256);
        juce::MidiBuffer midi;

        for (int i = 0; ! stop.load(); ++i)
        {
            midi.clear();
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, i % 2 == 0 ? 127 : 0), 0);
            p->processBlock (output, midi);
            ++blocks;
        }
    });

    const auto waitBlocks = [&blocks] (int n)
    {
        const int target = blocks.load() + n;

        while (blocks.load() < target)
            std::this_thread::yield();
    };

    waitBlocks (4);
    clickClear();
    onlyAlert().firstButton.triggerClick();
    pumpMessages();

    waitBlocks (2);
    p->getParameterState().getParameter ("DelayMix")->setValueNotifyingHost (0.25f);
    waitBlocks (20);
    stop = true;
    audio.join();

    EXPECT_FLOAT_EQ (p->getParameterState().getParameter ("DelayMix")->getValue(), 0.25f);

    for (const auto& node : handler.getMappingsTree())
        EXPECT_TRUE (node.getProperty (SN::MidiCCNumber).equals (-1));

    EXPECT_EQ (cutoff3.ccNumber, -1);
    EXPECT_EQ (hidden.ccNumber, -1);
    EXPECT_FALSE (handler.isLearnArmed()) << "the learn mode stays as it was";
}

// The confirmation read at the first-open window of a 1080p screen, the
// smallest and a large one, with the browser's font scale at 100 % and 130 %:
// "Yes" and "Cancel" each hold their captions on one line, the title stays in
// the box, and the long message keeps a font of at least 12 pixels and fits
// whole between the title and the buttons.
TEST_F (GUITest, TheClearMappingsConfirmationReadsWholeAtEverySize)
{
    build();
    const auto& style = KwJuce_ULKA_AlertLF::editorAlertStyle;
    const auto white = [] (juce::Colour c) { return c.getRed() > 240 && c.getGreen() > 240 && c.getBlue() > 240; };

    for (const auto scale : { 1.0f, 1.3f })
    {
        ulka::test::ScopedValue<float> multiplier (ZUZ_StyleSheet::fontSizeMultiplier, scale);

        for (const auto size : { juce::Point<int> (1220, 756), juce::Point<int> (891, 552), juce::Point<int> (2551, 1580) })
        {
            const auto name = juce::String (size.x) + "x" + juce::String (size.y) + "_" + juce::String (juce::roundToInt (scale * 100));
            SCOPED_TRACE (name);
            gui->setSize (size.x, size.y);
            gui->keyPatchView.clearButton.setVisible (true);
            click (gui->keyPatchView.clearButton);
            pumpMessages();
            auto& alert = onlyAlert();
            ASSERT_TRUE (alert.isVisible());

            ulka::test::expectButtonsReadWhole (alert);
            EXPECT_EQ (alert.firstButton.getWidth(), alert.secondButton.getWidth()) << "the pair stays even";

            const auto box = alert.alertBounds;
            const auto sheetFont = ZUZ_StyleSheet().getCustomFont();
            const auto message = KwJuce_ZUZ_LookAndFeel::layOutAlertMessage (
                alert.message, sheetFont.withHeight (sheetFont.getHeight() * style.messageScale), box, style, true);
            EXPECT_GE (message.font.getHeight(), 12.0f);
            EXPECT_TRUE (box.contains (message.area));
            EXPECT_LE (message.area.getBottom(), alert.firstButton.getY());

            // The whole message, wrapped at the area's width, is no taller than the area.
            juce::AttributedString text;
            text.setWordWrap (juce::AttributedString::byWord);
            text.append (alert.message, message.font);
            juce::TextLayout lines;
            lines.createLayout (text, (float) message.area.getWidth());
            EXPECT_LE (lines.getHeight(), (float) message.area.getHeight());
            EXPECT_GT (lines.getNumLines(), 1);

            // The alert alone over black: nothing white outside the box, not
            // the title, not a line of the message.
            juce::Image alone (juce::Image::RGB, alert.getWidth(), alert.getHeight(), true);
            {
                juce::Graphics g (alone);
                g.fillAll (juce::Colours::black);
                alert.paintEntireComponent (g, true);
            }
            auto outside = alone.getBounds();
            EXPECT_EQ (ulka::test::countPixels (alone, outside.removeFromTop (box.getY()), white), 0);
            EXPECT_EQ (ulka::test::countPixels (alone, outside.removeFromBottom (alone.getHeight() - box.getBottom()), white), 0);
            EXPECT_GT (ulka::test::countPixels (alone, message.area, white), 200);
            EXPECT_TRUE (ulka::test::writeSnapshot (renderComponent (*gui), "editor_clear_mappings_" + name + ".png"));

            alert.secondButton.triggerClick();
            pumpMessages();
        }
    }
}

//==============================================================================
TEST_F (GUITest, UndoAndRedoStepOneTransactionPerClick)
{
    build();
    juce::ValueTree tree ("T");
    auto& undo = p->getUndoManager();
    undo.clearUndoHistory();

    for (int v = 1; v <= 2; ++v)
    {
        undo.beginNewTransaction();
        tree.setProperty ("v", v, &undo);
    }

    undo.beginNewTransaction();
    auto& undoButton = gui->globalView.undoButton;
    auto& redoButton = gui->globalView.redoButton;

    click (undoButton);
    EXPECT_EQ ((int) tree["v"], 1);
    // Whatever value the button shows.
    undoButton.setValue (1.0f);
    click (undoButton);
    EXPECT_FALSE (tree.hasProperty ("v"));
    click (undoButton);
    EXPECT_FALSE (tree.hasProperty ("v"));

    click (redoButton);
    EXPECT_EQ ((int) tree["v"], 1);
    click (redoButton);
    EXPECT_EQ ((int) tree["v"], 2);
}

TEST_F (GUITest, TheLogoOpensTheInfoOverlayAndTheCogTheSettings)
{
    build();
    gui->addToDesktop (0);
    gui->setVisible (true);
    auto* peer = gui->getPeer();
    ASSERT_NE (peer, nullptr);

    // A real click through the window: listeners of the logo hear only those.
    const auto clickThroughPeer = [this, peer] (juce::Component& target, juce::int64 time)
    {
        const auto where = gui->getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        const juce::ModifierKeys down { juce::ModifierKeys::leftButtonModifier };

        for (const auto& [mods, t] : { std::pair { juce::ModifierKeys(), time }, std::pair { down, time + 1 },
                                       std::pair { juce::ModifierKeys(), time + 2 } })
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, t);

        pumpMessages();
    };

    auto& logo = gui->globalView.logo;
    ASSERT_FALSE (logo.getScreenBounds().isEmpty());
    EXPECT_FALSE (gui->infoView.isVisible());

    clickThroughPeer (logo, 1000);
    EXPECT_TRUE (gui->infoView.isVisible());
    EXPECT_EQ (gui->getChildren().getLast(), &gui->infoView) << "the overlay lies over every panel";

    clickThroughPeer (gui->infoView.closeButton, 3000);
    EXPECT_FALSE (gui->infoView.isVisible());

    EXPECT_EQ (gui->settingsWindow, nullptr);
    clickThroughPeer (gui->keyPatchView.settingsButton, 5000);
    ASSERT_NE (gui->settingsWindow, nullptr);
    EXPECT_TRUE (gui->settingsWindow->isVisible());
}

//==============================================================================
// Building and taking down, many times and beside another instance's editor.
TEST_F (GUITest, BuildsAndTearsDownRepeatedlyAndBesideAnotherInstance)
{
    p->getMidiCCHandler().emplaceMappingAndUpdateTreeState ("DelayMix", { 7, p->getParameterState().getParameter ("DelayMix") });

    for (int i = 0; i < 20; ++i)
    {
        build (i % 2 == 0 ? 891 : 1456, i % 2 == 0 ? 552 : 902);

        if (i % 5 == 0)
            click (gui->keyPatchView.learnButton);

        // An alert still open goes with the editor, unanswered.
        if (i % 3 == 0)
        {
            gui->keyPatchView.clearButton.setVisible (true);
            click (gui->keyPatchView.clearButton);
        }

        pumpMessages (5);
    }

    gui.reset();
    pumpMessages (5);
    EXPECT_EQ (p->getMidiCCHandler().getAssignedController ("DelayMix"), 7);

    for (const bool firstGoesFirst : { true, false })
    {
        SCOPED_TRACE (firstGoesFirst);
        auto other = ulka::test::makeProcessor();
        build();
        auto second = std::make_unique<KwJuce_ULKA_GUI> (*other);
        second->setSize (891, 552);

        const auto* firstLook = &gui->defaultLookAndFeel;
        const auto* secondLook = &second->defaultLookAndFeel;
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), secondLook);

        auto& goes = firstGoesFirst ? gui : second;
        auto& stays = firstGoesFirst ? second : gui;
        const auto* staysLook = firstGoesFirst ? secondLook : firstLook;
        goes.reset();

        // The survivor's look is the default and it still paints.
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), staysLook);
        EXPECT_FALSE (renderComponent (*stays).isNull());

        stays.reset();
        const auto* now = &juce::LookAndFeel::getDefaultLookAndFeel();
        EXPECT_NE (now, firstLook);
        EXPECT_NE (now, secondLook);
        EXPECT_EQ (other->getMidiCCHandler().getLearnTargetControl(), nullptr);
        EXPECT_EQ (p->getMidiCCHandler().getLearnTargetControl(), nullptr);
    }
}

// Every parameter changes from two threads while the processor sends its
// messages and the settings change; run under the sanitizers this shows that
// nothing of the editor is touched off the message thread.
TEST_F (GUITest, ChangesFromTwoThreadsWhileTheEditorRuns)
{
    build();
    click (gui->keyPatchView.learnButton);

    auto& parameters = p->getParameters();
    std::atomic<int> running { 2 };

    // Each thread owns half of the parameters: two writers of one parameter
    // would leave its attachment showing whichever listener call came last,
    // which need not be the value stored last.
    const auto changeAll = [&parameters, &running] (int seed)
    {
        juce::Random random (seed);

        for (int round = 0; round < 3; ++round)
            for (int i = seed - 1; i < parameters.size(); i += 2)
                parameters[i]->setValueNotifyingHost (random.nextFloat());

        --running;
    };

    std::thread first (changeAll, 1);
    std::thread second (changeAll, 2);

    for (int i = 0; running.load() > 0; ++i)
    {
        p->sendActionMessage ("setLearnMode");
        p->getUserSettings()->setProperty (SN::ParameterDisplayTimerLength, i % 4, nullptr);
        p->getUserSettings()->setProperty (SN::ZUZFontSize, i % 3, nullptr);
        pumpMessages (5);
    }

    first.join();
    second.join();
    pumpMessages (100);

    // Once the loop has run, the controls show where the parameters ended.
    const auto controls = gui->globalView.boundControls();
    const auto& ids = KwJuce_ULKA_GlobalView::boundParameterIDs();

    for (size_t i = 0; i < controls.size(); ++i)
    {
        auto* parameter = p->getParameterState().getParameter (ids[i]);
        auto shown = parameter->convertFrom0to1 (parameter->getValue());

        // A stepped control (the tune display shows whole hertz) shows the nearest step.
        if (! controls[i]->continuous)
            shown = std::nearbyint (shown);

        EXPECT_NEAR (controls[i]->getEffectiveValue(), shown, 1.0e-3f * (controls[i]->maximum - controls[i]->minimum)) << ids[i];
    }

    const auto zoomed = (int) plain (ParameterSuffix::Global::GlobalZoomState);
    EXPECT_EQ (gui->mainView.getCurrentTabIndex(), zoomed != 0 ? 1 : 0);
}

//==============================================================================
// Pictures for a person to look at: the split on, module 4 zoomed, learn on.
TEST_F (GUITest, Snapshots)
{
    for (const auto& [w, h] : { std::pair { 2551, 1580 }, std::pair { 891, 552 } })
    {
        SCOPED_TRACE (w);
        build (w, h);
        setPlain (ParameterSuffix::Keyboard::KeyboardSplit, 1.0f);
        setPlain (ParameterSuffix::Global::GlobalZoomState, 4.0f);
        click (gui->keyPatchView.learnButton);
        pumpMessages();

        const auto image = renderComponent (*gui);
        EXPECT_TRUE (ulka::test::writeSnapshot (image, "main-component-" + juce::String (w) + "x" + juce::String (h) + ".png"));

        // The gold strip runs over the volume column only.
        const auto top = gui->splitStripTop;
        const auto column = gui->splitStripWidth;
        EXPECT_TRUE (sameColour (image.getPixelAt (column / 2, top), juce::Colour (0xffe0be40)));
        EXPECT_FALSE (sameColour (image.getPixelAt (column + 20, top), juce::Colour (0xffe0be40)));
        EXPECT_TRUE (gui->keyPatchView.clearButton.isVisible());
        EXPECT_TRUE (gui->mainView.zoomView.isParentOf (&gui->module (4).frontPanel));

        click (gui->keyPatchView.learnButton);
    }
}
}
