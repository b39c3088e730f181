#include "controls/ControlsTestSupport.h"
#include "editor/window/UlkaAudioProcessorEditor.h"
#include "params/StateIdentifiers.h"
#include "patchstore/Paths.h"
#include "processor/ProcessorTestSupport.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using ulka::test::pumpMessages;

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

struct PropertyRecorder : juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
    {
        heard.add (property.toString());
    }

    juce::StringArray heard;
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

TEST_F (EditorWindowTest, MainComponentHasTheKeyboardFocusOnceTheWindowShows)
{
    auto& e = open();
    EXPECT_TRUE (e.isTimerRunning());
    e.addToDesktop (0);
    e.setVisible (true);

    const auto until = juce::Time::getMillisecondCounter() + 1000;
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
