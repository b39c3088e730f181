#include "processor/MessageThreadGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace
{
constexpr MessageThreadGate::Deferred first = 1, second = 2, third = 4;
}

// Callbacks that come while the object is being built are turned away and
// asked for again, once each, when it opens; once it closes they are turned
// away for good and nothing is asked for again.
TEST (MessageThreadGate, EarlyCallbacksAreReplayedOnceAndLateOnesDropped)
{
    MessageThreadGate gate;

    EXPECT_FALSE (MessageThreadGate::Entry (gate, first));
    EXPECT_FALSE (MessageThreadGate::Entry (gate, third));
    EXPECT_FALSE (MessageThreadGate::Entry (gate, first));

    EXPECT_EQ (gate.open(), first | third);

    {
        const MessageThreadGate::Entry entry (gate, second);
        EXPECT_TRUE (entry);
        // A callback may call into another one of the same object.
        EXPECT_TRUE (MessageThreadGate::Entry (gate, first));
    }

    gate.close();
    EXPECT_FALSE (MessageThreadGate::Entry (gate, second));
    EXPECT_EQ (gate.open(), 0u) << "nothing noted after the close";
}

// The destructor's close returns only once a callback already inside has
// left, and a callback that comes meanwhile stays out.
TEST (MessageThreadGate, CloseWaitsForTheCallbackInside)
{
    MessageThreadGate gate;
    gate.open();

    std::promise<void> inside, mayLeave;
    auto leave = mayLeave.get_future().share();

    std::thread callback ([&]
    {
        const MessageThreadGate::Entry entry (gate, first);
        EXPECT_TRUE (entry);
        inside.set_value();
        leave.wait();
    });

    inside.get_future().wait();

    std::atomic<bool> closed { false };
    std::thread closer ([&] { gate.close(); closed = true; });

    // Long enough for a close that does not wait to have returned.
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    EXPECT_FALSE (closed.load()) << "closed while a callback was inside";

    mayLeave.set_value();
    callback.join();
    closer.join();
    EXPECT_TRUE (closed.load());
    EXPECT_FALSE (MessageThreadGate::Entry (gate, second));
}
