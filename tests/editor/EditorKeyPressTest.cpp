#include "controls/ControlsTestSupport.h"
#include "editor/window/UlkaAudioProcessorEditor.h"
#include "params/ParameterSuffix.h"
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
    ASSERT_NE (editor, nullptr);
    editor->addToDesktop (0);
    editor->setVisible (true);

    // Focus comes within a few hundred milliseconds; the wait ends as soon
    // as it has, so a generous limit costs nothing.
    const auto until = juce::Time::getMillisecondCounter() + 20000;

    while (! editor->mainComponent.hasKeyboardFocus (true) && juce::Time::getMillisecondCounter() < until)
        pumpMessages (20);

    ASSERT_TRUE (editor->mainComponent.hasKeyboardFocus (true));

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
