/*
 * Tests AsyncAudioParameterListener against a float parameter owned by a bare processor. Attaching
 * reads the plain value, and a change on the message thread calls back before returning. Changes
 * from other threads are delivered later on the message loop, collapsed, carrying the parameter's
 * current value. pump() runs the dispatch loop so queued updates arrive. Further tests cover
 * destruction with an update pending, running without a callback, and reattaching to another
 * parameter.
 */
#include "controls/AsyncAudioParameterListener.h"
#include "support/BareProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
struct Fixture : testing::Test
{
    Fixture()
    {
        // Range 430 to 450 with default 440, so normalised 0.0 is 430, 0.5 is 440 and 1.0 is 450.
        auto p = std::make_unique<juce::AudioParameterFloat> ("GlobalTune", "Tune", juce::NormalisableRange<float> (430.0f, 450.0f), 440.0f);
        tune = p.get();
        // The processor takes ownership through release(); tune stays valid for as long as the
        // processor lives.
        processor.addParameter (p.release());
    }

    // Lets queued messages arrive.
    static void pump (int milliseconds = 50)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    ulka::test::BareProcessor processor;
    juce::AudioParameterFloat* tune = nullptr;
};
}

TEST_F (Fixture, AttachReadsTheCurrentPlainValue)
{
    Kestrow::AsyncAudioParameterListener listener;
    EXPECT_EQ (listener.getParameter(), nullptr);
    listener.attachToParameter (tune);
    // The plain value 440 is read, not the normalised 0.5.
    EXPECT_FLOAT_EQ (listener.getValue(), 440.0f);
}

TEST_F (Fixture, MessageThreadChangeCallsBackBeforeReturning)
{
    Kestrow::AsyncAudioParameterListener listener;
    std::vector<float> seen;
    listener.setCallback ([&] { seen.push_back (listener.getValue()); });
    listener.attachToParameter (tune);

    // convertTo0to1(445) is 0.75, and the callback must see the plain value 445.
    tune->setValueNotifyingHost (tune->convertTo0to1 (445.0f));
    ASSERT_EQ (seen.size(), 1u);
    EXPECT_NEAR (seen[0], 445.0f, 1e-3f);
}

TEST_F (Fixture, BurstFromAnotherThreadCollapsesAndSeesTheLastValue)
{
    Kestrow::AsyncAudioParameterListener listener;
    std::vector<float> seen;
    listener.setCallback ([&]
    {
        EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
        seen.push_back (listener.getValue());
    });
    listener.attachToParameter (tune);

    std::thread automation ([this]
    {
        // The last write is i = 100, normalised 1.0, which is plain 450.
        for (int i = 1; i <= 100; ++i)
            tune->setValueNotifyingHost ((float) i / 100.0f);
    });
    automation.join();

    EXPECT_TRUE (seen.empty()) << "never called off the message thread or before the message loop runs";
    pump();
    ASSERT_GE (seen.size(), 1u);
    // A burst of 100 writes must collapse into at most three callbacks.
    EXPECT_LE (seen.size(), 3u);
    EXPECT_NEAR (seen.back(), 450.0f, 1e-3f);
    EXPECT_NEAR (listener.getValue(), 450.0f, 1e-3f);
}

// Two writers on two threads: the notification of the value that lost may
// arrive after the parameter already holds the winner's.
TEST_F (Fixture, ALateNotificationOfAnOverwrittenValueShowsTheParameter)
{
    Kestrow::AsyncAudioParameterListener listener;
    std::vector<float> seen;
    listener.setCallback ([&] { seen.push_back (listener.getValue()); });
    listener.attachToParameter (tune);

    std::thread ([this] { tune->setValueNotifyingHost (1.0f); }).join();
    // A stale notification for 0.0 (plain 430) arrives after the parameter holds 1.0; the callback
    // must still read 450, taking its value from the parameter rather than from the notification.
    std::thread ([&listener] { listener.parameterValueChanged (0, 0.0f); }).join();
    pump();

    ASSERT_FALSE (seen.empty());
    EXPECT_NEAR (seen.back(), 450.0f, 1e-3f);
    EXPECT_NEAR (listener.getValue(), 450.0f, 1e-3f);
}

TEST_F (Fixture, DestroyedWithAnUpdatePendingStaysSilent)
{
    int calls = 0;
    auto listener = std::make_unique<Kestrow::AsyncAudioParameterListener>();
    listener->setCallback ([&] { ++calls; });
    listener->attachToParameter (tune);

    std::thread ([this] { tune->setValueNotifyingHost (0.9f); }).join();
    // Destroyed while the update from the other thread is still queued.
    listener.reset();
    pump();
    EXPECT_EQ (calls, 0);

    // And it no longer listens to the parameter.
    tune->setValueNotifyingHost (0.1f);
    EXPECT_EQ (calls, 0);
}

TEST_F (Fixture, WithoutCallbackOnlyStoresTheValue)
{
    Kestrow::AsyncAudioParameterListener listener;
    listener.attachToParameter (tune);
    // The message-thread write stores 430; the 1.0 written from the other thread only lands after
    // pump().
    tune->setValueNotifyingHost (0.0f);
    std::thread ([this] { tune->setValueNotifyingHost (1.0f); }).join();
    pump();
    EXPECT_FLOAT_EQ (listener.getValue(), 450.0f);
}

TEST_F (Fixture, ReattachingMovesToTheOtherParameter)
{
    // An int range from 0 to 48 with default 2, so reattaching must read the plain value 2.
    auto p = std::make_unique<juce::AudioParameterInt> ("GlobalBendRange", "Bend", 0, 48, 2);
    auto* bend = p.get();
    processor.addParameter (p.release());

    Kestrow::AsyncAudioParameterListener listener;
    int calls = 0;
    listener.setCallback ([&] { ++calls; });
    listener.attachToParameter (tune);
    listener.attachToParameter (bend);
    EXPECT_FLOAT_EQ (listener.getValue(), 2.0f);

    // Changes to the old parameter no longer reach the listener.
    tune->setValueNotifyingHost (0.3f);
    EXPECT_EQ (calls, 0);
    // 12 of 48 is normalised 0.25; the callback fires once and the value reads 12.
    bend->setValueNotifyingHost (bend->convertTo0to1 (12.0f));
    EXPECT_EQ (calls, 1);
    EXPECT_FLOAT_EQ (listener.getValue(), 12.0f);
}
