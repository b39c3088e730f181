/*
 * Drives the editor's main component through its command-target interface and checks what each key
 * command does to the processor's parameters, the module views, the settings window and the patch
 * browser. Each fixture builds a real processor and a KwJuce_ULKA_GUI over it. Its perform helper
 * invokes a command id and then pumps the message loop, so checks read settled parameters and
 * component state. BrowserCommandsTest adds a folder of three factory patches and a listener on
 * the patch manager that records each loaded patch's name. Teardown releases the GUI before the
 * processor it was built over.
 */
#include "controls/ControlsTestSupport.h"
#include "editor/ParameterSnapshot.h"
#include "editor/commands/KeyCommandTable.h"
#include "editor/main/KwJuce_ULKA_GUI.h"
#include "PatchFolderTestSupport.h"
#include "params/ParameterSuffix.h"
#include "params/StateIdentifiers.h"
#include "patchstore/BrowserIdentifiers.h"
#include "processor/ProcessorTestSupport.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <map>

using ulka::test::pumpMessages;

namespace
{
namespace PS = ParameterSuffix;
using C = KeyCommandTable;

// A real processor and its editor's main component as the command target.
class EditorCommandsTest : public ::testing::Test
{
protected:
    EditorCommandsTest()
    {
        ulka::test::ignoreXErrors();
        p = ulka::test::makeProcessor();
        gui = std::make_unique<KwJuce_ULKA_GUI> (*p);
        // Gives the component a real size so that its child views are laid out before any command
        // acts on them.
        gui->setSize (1456, 902);
    }

    ~EditorCommandsTest() override
    {
        // The GUI is destroyed before the processor it refers to, and learn mode is switched off
        // so that no test leaves the MIDI CC handler armed.
        gui.reset();
        p->getMidiCCHandler().setLearnArmed (false);
        p.reset();
    }

    bool perform (int id)
    {
        const bool handled = gui->perform (juce::ApplicationCommandTarget::InvocationInfo (id));
        // A command's effects may reach listeners only through the message loop, so pumping here
        // lets the caller's checks see them.
        pumpMessages();
        return handled;
    }

    void setPlain (const juce::String& id, float v)
    {
        // Pumping after the host change lets the GUI react to the new value before the next
        // command runs from it.
        ulka::test::setHostValue (*p, id, v);
        pumpMessages();
    }

    float plain (const juce::String& id) const { return ulka::test::hostValue (*p, id); }

    std::map<juce::String, float> allParameters() { return ulka::test::parameterSnapshot (*p); }

    std::unique_ptr<UlkaAudioProcessor> p;
    std::unique_ptr<KwJuce_ULKA_GUI> gui;
};
}

// The target must end the command chain and list ids 1 to 11 in order. Id 11 carries its name and
// a single Ctrl+comma default key. An unknown id such as 42 leaves the info with no name and no
// keys.
TEST_F (EditorCommandsTest, TheTargetOffersTheElevenCommandsAndEndsTheChain)
{
    EXPECT_EQ (gui->getNextCommandTarget(), nullptr);

    juce::Array<juce::CommandID> ids;
    gui->getAllCommands (ids);
    EXPECT_EQ (ids, juce::Array<juce::CommandID> ({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }));

    juce::ApplicationCommandInfo info (11);
    gui->getCommandInfo (11, info);
    EXPECT_EQ (info.shortName, juce::String ("Open Settings Window"));
    ASSERT_EQ (info.defaultKeypresses.size(), 1);
    EXPECT_EQ (info.defaultKeypresses[0], juce::KeyPress (',', juce::ModifierKeys::ctrlModifier, 0));

    juce::ApplicationCommandInfo unknown (42);
    gui->getCommandInfo (42, unknown);
    EXPECT_TRUE (unknown.shortName.isEmpty());
    EXPECT_TRUE (unknown.defaultKeypresses.isEmpty());
}

TEST_F (EditorCommandsTest, EditModeKeysGoIntoTheirModeOrBackToSingle)
{
    struct Step { int command; float from; float to; };
    // Each step sets the edit mode first, so every command is checked from every mode it can start
    // in. With 1 as single, 2 as offset and 0 as group, offset mode toggles between 2 and 1 and
    // jumps from 0 to 2. Group mode mirrors this around 0.
    const Step steps[] {
        { C::offsetMode, 1, 2 }, { C::offsetMode, 2, 1 },   // Alt-O twice from single
        { C::offsetMode, 0, 2 },                            // from group straight to offset
        { C::groupMode, 2, 0 },                             // from offset straight to group
        { C::groupMode, 0, 1 }, { C::groupMode, 1, 0 },
    };

    for (const auto& s : steps)
    {
        setPlain (PS::Global::EditMode, s.from);
        EXPECT_TRUE (perform (s.command));
        EXPECT_EQ (plain (PS::Global::EditMode), s.to) << "command " << s.command << " from " << s.from;
    }
}

TEST_F (EditorCommandsTest, FlipTurnsAllModulesOnlyInTheOverview)
{
    auto& flip = gui->globalView.flipButton;

    // With module 2 zoomed, flip is still reported as handled, but it must leave the global flip
    // button and all eight module flip buttons at 0.
    setPlain (PS::Global::GlobalZoomState, 2.0f);
    EXPECT_TRUE (perform (C::flip));

    for (int m = 1; m <= 8; ++m)
        EXPECT_EQ (gui->module (m).flipButton.value, 0.0f) << "zoomed: module " << m;

    EXPECT_EQ (flip.value, 0.0f);

    setPlain (PS::Global::GlobalZoomState, 0.0f);

    // In the overview each flip turns the global button and all eight modules to the same side.
    // Each module's tab index follows that side: 1 after the first flip and 0 after the second.
    for (const float side : { 1.0f, 0.0f })
    {
        EXPECT_TRUE (perform (C::flip));
        EXPECT_EQ (flip.value, side);

        for (int m = 1; m <= 8; ++m)
        {
            EXPECT_EQ (gui->module (m).flipButton.value, side) << m;
            EXPECT_EQ (gui->module (m).getCurrentTabIndex(), (int) side) << m;
        }
    }
}

TEST_F (EditorCommandsTest, ZoomGoesToModuleFourFromTheOverviewAndBackFromAnyModule)
{
    // Module 6 was the last one zoomed by hand.
    setPlain (PS::Global::GlobalZoomState, 6.0f);
    setPlain (PS::Global::GlobalZoomState, 0.0f);

    // From the overview the command goes to module 4 rather than to 6, the module zoomed last, and
    // the main view switches to its zoomed tab, index 1.
    EXPECT_TRUE (perform (C::zoom));
    EXPECT_EQ (plain (PS::Global::GlobalZoomState), 4.0f);
    EXPECT_EQ (gui->mainView.getCurrentTabIndex(), 1);

    // Whichever module is zoomed, here 4 and 7, the same command returns to zoom state 0 and tab
    // 0.
    for (const float zoomed : { 4.0f, 7.0f })
    {
        setPlain (PS::Global::GlobalZoomState, zoomed);
        EXPECT_TRUE (perform (C::zoom));
        EXPECT_EQ (plain (PS::Global::GlobalZoomState), 0.0f) << "from module " << zoomed;
        EXPECT_EQ (gui->mainView.getCurrentTabIndex(), 0);
    }
}

TEST_F (EditorCommandsTest, DrumModeToggles)
{
    EXPECT_EQ (plain (PS::Keyboard::DrumMode), 0.0f);
    EXPECT_TRUE (perform (C::drumMode));
    EXPECT_EQ (plain (PS::Keyboard::DrumMode), 1.0f);
    EXPECT_TRUE (perform (C::drumMode));
    EXPECT_EQ (plain (PS::Keyboard::DrumMode), 0.0f);
}

// The key must have the same effects as the switch: the handler armed, the strip's learn light on,
// its clear button shown, and a knob on module 5 in learn mode. A second press undoes every one of
// them.
TEST_F (EditorCommandsTest, LearnKeyArmsAndDisarmsLikeTheSwitch)
{
    auto& strip = gui->keyPatchView;

    EXPECT_TRUE (perform (C::midiLearnMode));
    EXPECT_TRUE (p->getMidiCCHandler().isLearnArmed());
    EXPECT_EQ (strip.learnButton.value, 1.0f);
    EXPECT_TRUE (strip.clearButton.isVisible());
    EXPECT_TRUE (gui->module (5).frontPanel.vco1FrequencyKnob.learnMode);

    EXPECT_TRUE (perform (C::midiLearnMode));
    EXPECT_FALSE (p->getMidiCCHandler().isLearnArmed());
    EXPECT_EQ (strip.learnButton.value, 0.0f);
    EXPECT_FALSE (strip.clearButton.isVisible());
    EXPECT_FALSE (gui->module (5).frontPanel.vco1FrequencyKnob.learnMode);
}

TEST_F (EditorCommandsTest, SettingsKeyOpensTheDialogue)
{
    // No settings window exists until the command creates one.
    EXPECT_EQ (gui->settingsWindow, nullptr);
    EXPECT_TRUE (perform (C::openSettingsWindow));
    ASSERT_NE (gui->settingsWindow, nullptr);
    EXPECT_TRUE (gui->settingsWindow->isVisible());
}

TEST_F (EditorCommandsTest, EveryIdIsHandledAndTheAmpKeyChangesNothing)
{
    // Every parameter is snapshotted so the test can prove that the amp-edit command and the ids
    // outside 1 to 11 (0, 12, -3 and 1000) are all reported as handled yet change nothing and open
    // no window.
    const auto before = allParameters();

    for (const int id : { (int) C::groupedAmpEdit, 0, 12, -3, 1000 })
        EXPECT_TRUE (perform (id)) << id;

    EXPECT_EQ (allParameters(), before);
    EXPECT_EQ (gui->settingsWindow, nullptr);
}

namespace
{
namespace BI = BrowserIdentifiers;

struct PatchLoads : KwJuce_UniversalPatchManager::Listener
{
    // Records the name from the manager's current metadata on each load. The tests clear this list
    // after their own selections, so it holds only the loads made by commands.
    void patchChanged (KwJuce_UniversalPatchManager* m) override { names.add (m->currentMetadata[BI::nameID].toString()); }
    juce::StringArray names;
};

// The main component over a library of three factory patches.
class BrowserCommandsTest : public ::testing::Test
{
protected:
    BrowserCommandsTest()
    {
        ulka::test::ignoreXErrors();
        // The patch folder is a member initialised before this body runs, so the flag that all its
        // files were written can be checked before anything reads them.
        EXPECT_TRUE (patches.allWritten);
        p = ulka::test::makeProcessor();
        gui = std::make_unique<KwJuce_ULKA_GUI> (*p);
        gui->setSize (1456, 902);
        gui->patchBrowser.setBounds (0, 0, 1456, 623);
        p->getPatchManager().addListener (&loads);
        pumpMessages();
    }

    ~BrowserCommandsTest() override
    {
        // Removed first, while the processor and its patch manager still exist.
        p->getPatchManager().removeListener (&loads);
        gui.reset();
        p.reset();
    }

    bool perform (int id)
    {
        const bool handled = gui->perform (juce::ApplicationCommandTarget::InvocationInfo (id));
        pumpMessages();
        return handled;
    }

    juce::StringArray listedNames() const
    {
        juce::StringArray names;

        // Each row of the list tree carries a patch name as its type, so these strings give the
        // names in listed order, which the tests then pass to selectPatch.
        for (const auto& row : gui->patchBrowser.patchLibrary.patchList.listTree)
            names.add (row.getType().toString());

        return names;
    }

    // Declared before the processor, so the folder exists before the processor is made and is
    // destroyed after it.
    ulka::test::FactoryPatchFolder patches { { "Alpha", {} }, { "Beta", {} }, { "Gamma", {} } };
    std::unique_ptr<UlkaAudioProcessor> p;
    std::unique_ptr<KwJuce_ULKA_GUI> gui;
    PatchLoads loads;
};
}

TEST_F (BrowserCommandsTest, PatchKeysLoadTheNeighboursAndStopAtTheEnds)
{
    const auto names = listedNames();
    ASSERT_EQ (names.size(), 3) << names.joinIntoString (", ");

    // The setup selection also notifies the listener, so its entry is cleared before the commands
    // run.
    p->getPatchManager().getLibrary().selectPatch (names[0], true);
    pumpMessages();
    loads.names.clear();

    // At row 0, prev loads nothing. Next, next and prev from row 0 then load rows 1, 2 and 1, in
    // that order.
    EXPECT_TRUE (perform (C::prevPatch));
    EXPECT_TRUE (loads.names.isEmpty()) << "nothing above the first row";

    EXPECT_TRUE (perform (C::nextPatch));
    EXPECT_TRUE (perform (C::nextPatch));
    EXPECT_TRUE (perform (C::prevPatch));
    EXPECT_EQ (loads.names, juce::StringArray (names[1], names[2], names[1]));

    // From the last row, next loads nothing.
    p->getPatchManager().getLibrary().selectPatch (names[2], true);
    pumpMessages();
    loads.names.clear();
    EXPECT_TRUE (perform (C::nextPatch));
    EXPECT_TRUE (loads.names.isEmpty()) << "nothing below the last row";
}

TEST_F (BrowserCommandsTest, BrowserKeyShowsAndHidesTheBrowserThroughTheSetting)
{
    auto& browser = gui->patchBrowser;
    const auto setting = [this] { return (bool) (*p->getUserSettings())[Constants::StateNodes::BrowserVisibility]; };
    ASSERT_FALSE (browser.isVisible());
    // The save panel is shown first, so the command is seen to open the browser on its load page
    // and not on the page last shown.
    browser.showSaveMenu();

    EXPECT_TRUE (perform (C::openPatchBrowser));
    EXPECT_TRUE (browser.isVisible());
    EXPECT_TRUE (setting());
    EXPECT_TRUE (browser.patchLibrary.isVisible()) << "on its load page";
    EXPECT_FALSE (browser.savePanel.isVisible());
    // Being the last child puts the browser in front of the rest of the main component.
    EXPECT_EQ (gui->getIndexOfChildComponent (&browser), gui->getNumChildComponents() - 1) << "in front";

    // The second press hides the browser and also clears the stored setting.
    EXPECT_TRUE (perform (C::openPatchBrowser));
    EXPECT_FALSE (browser.isVisible());
    EXPECT_FALSE (setting());
}
