#include "controls/ControlsTestSupport.h"
#include "editor/window/UlkaAudioProcessorEditor.h"
#include "patchstore/Paths.h"
#include "processor/ProcessorTestSupport.h"
#include "support/HangGuard.h"
#include "support/SlowUserFolder.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

using ulka::test::pumpMessages;

// The instance's whole life the way a plug-in lives it on Linux before any
// editor gave it the host's run loop: the host creates and releases it on a
// thread of its own while the plug-in's message thread keeps dispatching,
// plays it on an audio thread and automates it and restores states on
// another. Written for the thread sanitizer (scripts/run-tsan-tests.sh); in
// the other builds it checks that every stage did its work.
//
// The host thread waits for the message thread to have handled each
// iteration's posts before it makes the next. JUCE's Linux message queue
// handles every queued message before its dispatch returns, so on a loaded
// machine, with the editor on screen, automation that outran the message
// thread would keep the dispatch from ever returning to the test, the only
// place that tells the host thread to stop.
namespace
{
juce::File libraryFile()
{
    return juce::File (Paths::getPathToUserSettingsFile()).getSiblingFile ("ZUZ_md_lib.xml");
}

juce::File writeSlowUserPatch()
{
    const auto file = Paths::getDefaultGlobalDirectoryList()[1].getChildFile ("Deeply Nested.xml");
    EXPECT_TRUE (ulka::test::writeDeeplyNestedPatch (file));
    return file;
}

using ulka::test::onHostThread;

class ProcessorLifeOnThreads : public ::testing::Test
{
protected:
    ProcessorLifeOnThreads() { ulka::test::ignoreXErrors(); }

    ~ProcessorLifeOnThreads() override
    {
        slowPatch.deleteFile();
        libraryFile().deleteFile();
        juce::File (Paths::getPathToUserSettingsFile()).deleteFile();
        pumpMessages (20);
    }

    const juce::File slowPatch = writeSlowUserPatch();
};
}

TEST_F (ProcessorLifeOnThreads, BuiltPlayedAutomatedEditedAndReleasedBesideTheMessageThread)
{
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round));

        // No library file: the constructor scans the patch folders.
        libraryFile().deleteFile();
        std::unique_ptr<UlkaAudioProcessor> p;
        onHostThread ([&p] { p = ulka::test::makeProcessor(); });
        ASSERT_NE (p, nullptr);

        const auto& invalid = p->getPatchManager().getLibrary().invalidFiles;
        EXPECT_NE (std::find (invalid.begin(), invalid.end(), slowPatch), invalid.end()) << "the scan ran";

        ulka::test::prepare (*p, 48000.0, 256);
        juce::MemoryBlock chunk;
        p->getStateInformation (chunk);

        std::atomic<bool> running { true };
        std::atomic<int> blocks { 0 }, restores { 0 };
        std::atomic<bool> finite { true };

        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;

            for (int b = 0; running.load() || b < 8; ++b)
            {
                buffer.clear();
                midi.clear();

                if (b % 16 == 0)
                    for (const int note : { 48, 55, 60, 64, 67, 71, 72, 76 })
                        midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)), 0);
                else if (b % 16 == 8)
                    midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);

                p->processBlock (buffer, midi);

                if (! std::isfinite (buffer.getMagnitude (0, 256)))
                    finite.store (false);

                blocks.fetch_add (1);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

        auto* mix = p->getParameterState().getParameter ("DelayMix");
        auto* cutoff = p->getParameterState().getParameter ("voice3vcfcutoff");
        ASSERT_NE (mix, nullptr);
        ASSERT_NE (cutoff, nullptr);

        // The host's automation and restores, while the message thread opens
        // and closes the editor three times between its messages, then waits
        // for the audio thread to have had its turns too, which a loaded
        // machine may have kept from it so far.
        int openings = 0;
        double audioTurnsDue = 0.0;
        bool messagesStalled = false;

        onHostThread ([&]
        {
            for (int i = 0; running.load() || i < 4; ++i)
            {
                if (! ulka::test::messageThreadCaughtUp (ulka::test::hangLimitMs (1000.0)))
                {
                    messagesStalled = true;
                    running.store (false);
                    break;
                }

                mix->setValueNotifyingHost (0.5f + 0.4f * std::sin (0.1f * static_cast<float> (i)));

                cutoff->setValueNotifyingHost (static_cast<float> (i % 10) / 10.0f);

                if (i % 8 == 0)
                {
                    p->setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
                    restores.fetch_add (1);
                }

                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        },
        [&]
        {
            if (openings++ >= 3)
            {
                const auto now = juce::Time::getMillisecondCounterHiRes();

                if (audioTurnsDue == 0.0)
                    audioTurnsDue = now + ulka::test::hangLimitMs (1000.0);

                if (blocks.load() >= 16 || now > audioTurnsDue)
                    running.store (false);

                return;
            }

            std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditor());
            EXPECT_NE (editor, nullptr);

            // The last round's editor is on screen, so that it also paints
            // while the restores announce the locks to its panels.
            if (editor != nullptr && round == 2)
            {
                editor->addToDesktop (0);
                editor->setVisible (true);
            }

            pumpMessages (30);
            editor.reset();
            pumpMessages (5);
        });

        audio.join();

        EXPECT_FALSE (messagesStalled) << "the message thread handled the host's posts";
        EXPECT_GE (blocks.load(), 16) << "the audio thread rendered beside it all";
        EXPECT_GT (restores.load(), 0);
        EXPECT_TRUE (finite.load());
        EXPECT_FALSE (p->isEditorOpen());

        // Released at once, under the message manager's lock as JUCE's VST3
        // client releases it: the restores' announcements and the parameter
        // state's writes are still queued for the message thread.
        onHostThread ([&p]
        {
            const juce::MessageManagerLock lock;
            p.reset();
        });
    }
}
