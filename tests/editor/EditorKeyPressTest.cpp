#include "controls/ControlsTestSupport.h"
#include "editor/window/UlkaAudioProcessorEditor.h"
#include "params/ParameterSuffix.h"
#include "params/StateIdentifiers.h"
#include "patchstore/Paths.h"
#include "processor/ProcessorTestSupport.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

using ulka::test::pumpMessages;

namespace
{
namespace PS = ParameterSuffix;

// The editor in a window of its own, focused as a host shows it; key presses
// arrive through the window's peer as the platform delivers them.
class EditorKeyPressTest : public ::testing::Test
{
protected:
    EditorKeyPressTest()
    {
        ulka::test::ignoreXErrors();
        p = ulka::test::makeProcessor();
        editor.reset (dynamic_cast<UlkaAudioProcessorEditor*> (p->createEditor()));
    }

    ~EditorKeyPressTest() override
    {
        editor.reset();
        p.reset();
        juce::File (Paths::getPathToUserSettingsFile()).deleteRecursively();
        juce::File (Paths::getPathToMidiCCXML()).deleteFile();
    }

    // Shows the editor in a window of its own and waits for its focus.
    void showWindow()
    {
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);

        // Focus comes within a few hundred milliseconds; the wait ends as soon
        // as it has, so a generous limit costs nothing.
        const auto until = juce::Time::getMillisecondCounter() + 20000;

        while (! editor->mainComponent.hasKeyboardFocus (true) && juce::Time::getMillisecondCounter() < until)
            pumpMessages (20);

        ASSERT_TRUE (editor->mainComponent.hasKeyboardFocus (true));
    }

    // Closes the editor and opens a new one, as a host does.
    void reopenWindow()
    {
        editor.reset();
        editor.reset (dynamic_cast<UlkaAudioProcessorEditor*> (p->createEditor()));
        showWindow();
    }

    void press (juce::juce_wchar key, int modifiers)
    {
        auto* peer = editor->getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleKeyPress (juce::KeyPress ((int) key, juce::ModifierKeys (modifiers), 0));
        pumpMessages();
    }

    std::unique_ptr<UlkaAudioProcessor> p;
    std::unique_ptr<UlkaAudioProcessorEditor> editor;
};
}

TEST_F (EditorKeyPressTest, DefaultKeysReachTheCommandsThroughTheWindow)
{
    showWindow();
    ASSERT_FALSE (HasFatalFailure());

    constexpr int alt = juce::ModifierKeys::altModifier;
    constexpr int ctrl = juce::ModifierKeys::ctrlModifier;

    press ('z', alt);
    EXPECT_EQ (ulka::test::hostValue (*p, PS::Global::GlobalZoomState), 4.0f);
    EXPECT_EQ (editor->mainComponent.mainView.getCurrentTabIndex(), 1);

    press ('z', alt);
    EXPECT_EQ (ulka::test::hostValue (*p, PS::Global::GlobalZoomState), 0.0f);

    press ('o', alt);
    EXPECT_EQ (ulka::test::hostValue (*p, PS::Global::EditMode), 2.0f);

    // Without Alt the letter is no command.
    press ('o', 0);
    EXPECT_EQ (ulka::test::hostValue (*p, PS::Global::EditMode), 2.0f);

    EXPECT_EQ (editor->mainComponent.settingsWindow, nullptr);
    press (',', ctrl);
    ASSERT_NE (editor->mainComponent.settingsWindow, nullptr);
    EXPECT_TRUE (editor->mainComponent.settingsWindow->isVisible());
}

// Alt+L, BROWSE and SAVE in any order, and an editor closed and opened again
// in between: what the browser shows, the "isBrowserVisible" setting and the
// two lights always tell the same story.
TEST_F (EditorKeyPressTest, BrowserKeyButtonsSettingAndLightsAgreeInEveryOrder)
{
    showWindow();
    ASSERT_FALSE (HasFatalFailure());

    enum Action { key, browse, save, reopen };

    struct Step
    {
        Action action;
        const char* shows; // "-" hidden, "L" the library, "S" the save panel
        bool setting;
        const char* lights; // BROWSE then SAVE
    };

    const Step steps[] {
        { key, "L", true, "10" },
        { browse, "-", false, "00" },
        { key, "L", true, "10" },
        { save, "S", true, "01" },
        { save, "-", false, "00" },
        { save, "S", true, "01" },
        { key, "-", false, "00" },
        { key, "L", true, "10" },
        { save, "S", true, "01" },
        { reopen, "S", true, "01" },
        { key, "-", false, "00" },
        { key, "L", true, "10" },
        { reopen, "L", true, "10" },
        { browse, "-", false, "00" },
        { reopen, "-", false, "00" },
        { browse, "L", true, "10" },
        { key, "-", false, "00" },
    };

    const auto click = [] (juce::Component& c)
    {
        c.mouseDown (ulka::test::mouseAt (c, 3, 3));
        c.mouseUp (ulka::test::mouseAt (c, 3, 3));
        pumpMessages();
    };

    int n = 0;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (n++);

        if (step.action == key)
            press ('l', juce::ModifierKeys::altModifier);
        else if (step.action == browse)
            click (editor->mainComponent.keyPatchView.browseButton);
        else if (step.action == save)
            click (editor->mainComponent.keyPatchView.saveButton);
        else
            reopenWindow();

        const auto& gui = editor->mainComponent;
        const auto& browser = gui.patchBrowser;
        const auto shows = ! browser.isVisible() ? "-" : browser.savePanel.isVisible() ? "S" : "L";
        const auto lights = juce::String ((int) gui.keyPatchView.browseButton.value) + juce::String ((int) gui.keyPatchView.saveButton.value);

        EXPECT_EQ (juce::String (shows), juce::String (step.shows));
        EXPECT_EQ ((bool) (*p->getUserSettings())[Constants::StateNodes::BrowserVisibility], step.setting);
        EXPECT_EQ (lights, juce::String (step.lights));
    }
}
