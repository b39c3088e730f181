#pragma once

#include <juce_events/juce_events.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// Stops the message thread at its next message, like a MessageManagerLock,
// but waits for that at most a given time. A host's message thread may be
// busy, or may be waiting for the very thread that asks (a host's UI thread
// joining its project loader): a plain lock would wait as long as that
// lasts, for ever in the second case. Whoever takes a hold must therefore be
// ready to do without: isHeld() says which it got.
//
// On the message thread, while this thread holds the message manager's lock
// already (JUCE's VST3 client releases an instance under it), or without a
// message manager, there is nothing to stop and the hold counts as held.
//
// Gained, the hold also tells that the message thread has finished whatever
// it was doing when the hold was asked for: a caller that first keeps its
// callbacks from starting learns from it that none is still running.
class MessageThreadHold
{
public:
    // How long a caller that can do without the hold waits for it.
    static constexpr int shortWaitMs = 100;

    explicit MessageThreadHold (int limitMs)
    {
        auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

        if (messageManager == nullptr || messageManager->currentThreadHasLockedMessageManager())
        {
            held = true;
            return;
        }

        held = tryEnterWithin (limitMs);
    }

    ~MessageThreadHold()
    {
        if (lock != nullptr && held)
            lock->exit();
    }

    bool isHeld() const noexcept { return held; }

private:
    // The lock's own wait has no limit; a watchdog ends it after limitMs. An
    // attempt given up leaves a message behind that lets the message thread
    // straight through when it comes to it.
    bool tryEnterWithin (int limitMs)
    {
        lock = std::make_unique<juce::MessageManager::Lock>();

        std::mutex mutex;
        std::condition_variable answered;
        bool finished = false;

        std::thread watchdog ([&]
        {
            std::unique_lock<std::mutex> guard (mutex);

            if (! answered.wait_for (guard, std::chrono::milliseconds (limitMs), [&] { return finished; }))
                lock->abort();
        });

        const bool gained = lock->tryEnter();

        {
            const std::lock_guard<std::mutex> guard (mutex);
            finished = true;
        }

        answered.notify_one();
        watchdog.join();
        return gained;
    }

    std::unique_ptr<juce::MessageManager::Lock> lock;
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadHold)
};
