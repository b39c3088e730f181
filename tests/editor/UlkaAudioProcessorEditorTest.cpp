#include "controls/ControlsTestSupport.h"
#include "browser/lookandfeel/ZUZ_StyleSheet.h"
#include "editor/PropertyRecorder.h"
#include "editor/window/UlkaAudioProcessorEditor.h"
#include "params/StateIdentifiers.h"
#include "patchstore/Paths.h"
#include "processor/ProcessorTestSupport.h"
#include "support/Snapshots.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using ulka::test::pumpMessages;
using ulka::test::PropertyRecorder;

namespace
{
using Size = EditorSizeRules::Size;

// A real processor whose editor the test opens through createEditor, as a
// host does, on a user area the test chooses. No settings or mapping files
// are left behind.
class EditorWindowTest : public ::testing::Test
{
protected:
    EditorWindowTest()
    {
        ulka::test::ignoreXErrors();
        removeUserFiles();
        p = ulka::test::makeProcessor();
    }

    ~EditorWindowTest() override
    {
        editor.reset();
        p.reset();
        EditorSizeRules::setUserAreaForTesting (std::nullopt);
        ZUZ_StyleSheet::fontSizeMultiplier = 1.0f;
        removeUserFiles();
    }

    static void removeUserFiles()
    {
        juce::File (Paths::getPathToUserSettingsFile()).deleteRecursively();
        juce::File (Paths::getPathToMidiCCXML()).deleteFile();
    }

    UlkaAudioProcessorEditor& open()
    {
        editor.reset (dynamic_cast<UlkaAudioProcessorEditor*> (p->createEditor()));
        EXPECT_NE (editor, nullptr);
        return *editor;
    }

    // As the host does when its window closes.
    void close()
    {
        editor.reset();
    }

    Size settingsSize() const { return EditorSizeRules::storedSize (*p->userSettings); }
    static Size sizeOf (const juce::Component& c) { return { c.getWidth(), c.getHeight() }; }

    std::unique_ptr<UlkaAudioProcessor> p;
    std::unique_ptr<UlkaAudioProcessorEditor> editor;
};
}

TEST_F (EditorWindowTest, OpensAtTheSizeTheRulesGiveAndRemembersItsSizeWhenClosed)
{
    struct Case { const char* what; juce::Rectangle<int> area; Size stored, opens; };
    const Case cases[] {
        { "first open, 875 high", { 0, 0, 1400, 875 }, { 0, 0 }, { 988, 612 } },
        { "first open on a small display", { 0, 0, 800, 560 }, { 0, 0 }, { 891, 552 } },
        { "stored beyond the display", { 0, 0, 1400, 875 }, { 3000, 1000 }, { 3000, 1000 } },
        { "stored with no height", { 0, 0, 1920, 1080 }, { 500, 0 }, { 1220, 756 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorSizeRules::setUserAreaForTesting (c.area);
        EditorSizeRules::store (*p->userSettings, c.stored);

        auto& e = open();
        EXPECT_EQ (sizeOf (e), c.opens);
        EXPECT_EQ (sizeOf (e.mainComponent), c.opens);
        // Stored at once when computed.
        EXPECT_EQ (settingsSize(), EditorSizeRules::isUsableStoredSize (c.stored) ? c.stored : c.opens);

        // The host may resize within the limits, at the fixed ratio.
        const auto limits = EditorSizeRules::limitsFor (c.area);
        auto* constrainer = e.getConstrainer();
        ASSERT_NE (constrainer, nullptr);
        EXPECT_TRUE (e.isResizable());
        EXPECT_EQ (constrainer->getFixedAspectRatio(), 1.614);
        EXPECT_EQ (constrainer->getMinimumWidth(), 891);
        EXPECT_EQ (constrainer->getMinimumHeight(), 552);
        EXPECT_EQ (constrainer->getMaximumWidth(), limits.maximum.width);
        EXPECT_EQ (constrainer->getMaximumHeight(), limits.maximum.height);

        // The corner resizes it; the closing size is what the next one opens at.
        e.setBoundsConstrained ({ 0, 0, 900, 2000 });
        const auto resized = sizeOf (e);
        EXPECT_GE (resized.width, 891);
        EXPECT_NEAR (static_cast<double> (resized.width) / resized.height, 1.614, 0.005);
        close();
        EXPECT_EQ (settingsSize(), resized);

        EXPECT_EQ (sizeOf (open()), resized);
        close();
    }
}

TEST_F (EditorWindowTest, EditorOpenFlagLearnTargetAndSettingsFileFollowTheWindow)
{
    ASSERT_FALSE (p->editorOpen.load());

    for (int round = 0; round < 2; ++round)
    {
        auto& e = open();
        EXPECT_TRUE (p->editorOpen.load());
        // The main component made one of its knobs the learn target.
        EXPECT_NE (p->midiCCHandler.getLearnTargetControl(), nullptr);
        EXPECT_TRUE (e.mainComponent.isVisible());
        EXPECT_EQ (e.mainComponent.getParentComponent(), &e);

        close();
        EXPECT_FALSE (p->editorOpen.load());
        EXPECT_EQ (p->midiCCHandler.getLearnTargetControl(), nullptr);
        EXPECT_TRUE (juce::File (Paths::getPathToUserSettingsFile()).existsAsFile());
    }
}

TEST_F (EditorWindowTest, CreationReplaysEverySettingOnceInOrder)
{
    // A stored size: opening stores nothing, so only the replay speaks.
    EditorSizeRules::store (*p->userSettings, { 1000, 620 });
    PropertyRecorder recorder;
    p->userSettings->addListener (&recorder);

    open();
    p->userSettings->removeListener (&recorder);

    juce::StringArray expected;
    for (int i = 0; i < p->userSettings->getNumProperties(); ++i)
        expected.add (p->userSettings->getPropertyName (i).toString());

    EXPECT_EQ (recorder.heard, expected);
}

TEST_F (EditorWindowTest, BrowserIsLaidOutOnceAtTheBaseSizeThenOnlyScaled)
{
    struct Case { const char* what; juce::Rectangle<int> area; Size stored; };
    const Case cases[] {
        { "first open, 875 high", { 0, 0, 1400, 875 }, { 0, 0 } },
        { "stored 1275 wide", { 0, 0, 1920, 1080 }, { 1275, 790 } },
        { "stored beyond the display", { 0, 0, 1400, 875 }, { 3000, 1000 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorSizeRules::setUserAreaForTesting (c.area);
        EditorSizeRules::store (*p->userSettings, c.stored);
        auto& browser = open().mainComponent.patchBrowser;

        EXPECT_EQ (browser.getBounds(), juce::Rectangle<int> (0, 0, 2551, 1091));
        const auto scale = static_cast<float> (editor->getWidth()) / 2551.0f;
        EXPECT_FLOAT_EQ (browser.getTransform().mat00, scale);
        EXPECT_FLOAT_EQ (browser.getTransform().mat11, scale);
        EXPECT_FLOAT_EQ (browser.getTransform().mat02, 0.0f);
        EXPECT_FLOAT_EQ (browser.getTransform().mat12, 0.0f);
        // Drawn scaled: the full width of the window.
        EXPECT_NEAR (browser.getBoundsInParent().getWidth(), editor->getWidth(), 1);

        if (editor->getWidth() == 1275)
        {
            EXPECT_NEAR (scale, 0.49980f, 0.000005f);
            EXPECT_NEAR (browser.patchLibrary.sortPopup.itemHeight, 24.99f, 0.0005f);
        }

        close();
    }
}

TEST_F (EditorWindowTest, StoredAndChangedSettingsShowAndScaleTheBrowser)
{
    namespace SN = Constants::StateNodes;
    EditorSizeRules::store (*p->userSettings, { 1275, 790 });
    p->userSettings->setProperty (SN::BrowserVisibility, true, nullptr);
    p->userSettings->setProperty (SN::ZUZFontSize, 3, nullptr);

    auto& browser = open().mainComponent.patchBrowser;
    EXPECT_TRUE (browser.isVisible());
    EXPECT_FLOAT_EQ (ZUZ_StyleSheet::fontSizeMultiplier, 1.3f);

    {
        pumpMessages (50);
        const auto shot = editor->createComponentSnapshot (editor->getLocalBounds());
        EXPECT_TRUE (ulka::test::writeSnapshot (shot, "editor-browser-open-1275x790.png"));
        // The scaled browser covers the module area (its bottom edge at
        // 1091 x 0.4998 = 545); the global panel shows below it.
        EXPECT_LT (shot.getPixelAt (600, 300).getBrightness(), 0.3f);
        EXPECT_LT (shot.getPixelAt (600, 540).getBrightness(), 0.3f);
        EXPECT_GT (shot.getPixelAt (10, 560).getBrightness(), 0.7f);
    }
    EXPECT_NEAR (browser.patchLibrary.sortPopup.itemHeight, 24.99f * 1.3f, 0.001f);

    struct Step { juce::Identifier property; juce::var value; bool visible; float multiplier; };
    const Step steps[] {
        { SN::BrowserVisibility, false, false, 1.3f },
        { SN::ZUZFontSize, 5, false, 1.5f },
        // A hand-edited value outside the choices is clamped.
        { SN::ZUZFontSize, 9, false, 1.5f },
        { SN::ZUZFontSize, -1, false, 1.0f },
        { SN::BrowserVisibility, true, true, 1.0f },
        { SN::ZUZFontSize, 2, true, 1.2f },
    };

    for (const auto& step : steps)
    {
        p->userSettings->setProperty (step.property, step.value, nullptr);
        EXPECT_EQ (browser.isVisible(), step.visible) << step.property.toString() << " " << step.value.toString();
        EXPECT_FLOAT_EQ (ZUZ_StyleSheet::fontSizeMultiplier, step.multiplier) << step.value.toString();
    }

    close();
}

TEST_F (EditorWindowTest, MainComponentTimerShowsTheEngineOnTheEditorsOwnLamps)
{
    auto& gui = open().mainComponent;
    gui.stopTimer();
    const auto& steps = gui.keyPatchView.sequencerPage.stepLEDs;
    ASSERT_EQ (steps.size(), 8u);

    p->sequencer.seqCurrentStep.store (5);
    p->seqEventQueue.push (StepSequencer::seqStepEvent);
    p->tavoUpdatesQueue.push ({ 2, true });
    gui.timerCallback();

    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ (steps[i]->getEffectiveValue(), i == 5 ? 1.0f : 0.0f) << i;
    EXPECT_EQ (gui.keyPatchView.sequencerPage.currentStep, 5);

    for (int m = 1; m <= 8; ++m)
    {
        const float lit = m == 3 ? 1.0f : 0.0f;
        EXPECT_EQ (gui.module (m).frontPanel.frontPlayLed.getEffectiveValue(), lit) << m;
        EXPECT_EQ (gui.module (m).rearPanel.rearPlayLed.getEffectiveValue(), lit) << m;
    }

    p->seqEventQueue.push (StepSequencer::seqHostStopEvent);
    p->tavoUpdatesQueue.push ({ 2, false });
    gui.timerCallback();
    EXPECT_EQ (steps[5]->getEffectiveValue(), 0.0f);
    EXPECT_EQ (gui.module (3).frontPanel.frontPlayLed.getEffectiveValue(), 0.0f);
    EXPECT_EQ (gui.module (3).rearPanel.rearPlayLed.getEffectiveValue(), 0.0f);
    close();
}

TEST_F (EditorWindowTest, MainComponentHasTheKeyboardFocusOnceTheWindowShows)
{
    auto& e = open();
    EXPECT_TRUE (e.isTimerRunning());
    e.addToDesktop (0);
    e.setVisible (true);

    // The timer stops after its first ticks (200 ms apart); the wait ends
    // as soon as it has.
    const auto until = juce::Time::getMillisecondCounter() + 10000;
    while (e.isTimerRunning() && juce::Time::getMillisecondCounter() < until)
        pumpMessages (20);

    EXPECT_FALSE (e.isTimerRunning());
    EXPECT_TRUE (e.mainComponent.hasKeyboardFocus (false));
    close();
}

TEST_F (EditorWindowTest, OpenResizeAndCloseWhileAnotherThreadPlaysAndAutomates)
{
    ulka::test::prepare (*p, 48000.0, 256);
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        auto* mix = p->parameters.getParameter ("DelayMix");
        auto* split = p->parameters.getParameter ("KeyboardSplit");

        for (int b = 0; running.load(); ++b)
        {
            buffer.clear();
            midi.clear();
            if (b % 32 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + (b / 32) % 24, static_cast<juce::uint8> (100)), 0);
            else if (b % 32 == 16)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);

            mix->setValueNotifyingHost (0.5f + 0.4f * std::sin (0.1f * static_cast<float> (b)));
            split->setValueNotifyingHost ((b / 50) % 2 == 0 ? 0.0f : 1.0f);
            p->processBlock (buffer, midi);

            if (! std::isfinite (buffer.getMagnitude (0, 256)))
                finite.store (false);

            blocks.fetch_add (1);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    for (int round = 0; round < 20; ++round)
    {
        auto& e = open();
        e.addToDesktop (0);
        e.setVisible (true);
        pumpMessages (20);

        for (const auto size : { Size { 891, 552 }, Size { 1220, 756 }, Size { 1500, 929 } })
        {
            e.setBoundsConstrained ({ 0, 0, size.width, size.height });
            pumpMessages (10);
            EXPECT_NEAR (e.getWidth(), size.width, 1);
            EXPECT_NEAR (e.getHeight(), size.height, 1);
        }

        close();
        pumpMessages (5);
    }

    running.store (false);
    audio.join();

    EXPECT_GT (blocks.load(), 20);
    EXPECT_TRUE (finite.load());
    EXPECT_FALSE (p->editorOpen.load());
}
