#pragma once

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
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
//
// A message thread that let a hold run out is taken to be stuck (waiting for
// the asking thread, say, as a host's UI thread joining its project loader
// does) until it is seen running again: later holds wait for it only
// limitWhenStuckMs, instead of their whole limit each. What such a short
// wait is for is still served: a message thread that comes back is held as
// usual, and a callback it had under way when the caller stopped them ends
// within that time, as they are all short (unless that thread is paused for
// the whole wait, the one case a full-length wait that runs out leaves too). A caller that only wants the
// message thread's trees, and never needs its callbacks ended, may give up
// at once (0).
class MessageThreadHold
{
public:
    // How long a caller that can do without the hold waits for it.
    static constexpr int shortWaitMs = 100;
    // How long it waits while the message thread seems stuck.
    static constexpr int stuckWaitMs = 10;

    explicit MessageThreadHold (int limitMs, int limitWhenStuckMs = stuckWaitMs)
    {
        auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

        if (messageManager == nullptr || messageManager->currentThreadHasLockedMessageManager())
        {
            held = true;
            return;
        }

        auto& watch = Watch::shared();
        const int waitMs = watch.seemsStuck() ? std::min (limitMs, limitWhenStuckMs) : limitMs;
        held = waitMs > 0 && tryEnterWithin (waitMs);

        if (held)
            watch.noteRunning();
        else
            watch.noteRanOut();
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

    // Shared by every hold in the process, as the message thread is.
    class Watch
    {
    public:
        static Watch& shared()
        {
            static Watch watch;
            return watch;
        }

        bool seemsStuck() const noexcept { return stuck.load(); }

        void noteRunning() noexcept { stuck.store (false); }

        // A hold ran out: stuck until the message thread handles a beat
        // posted from here on. One beat at a time; a hold that runs out
        // while none is on its way posts the next.
        void noteRanOut()
        {
            stuck.store (true);

            if (! beatOnItsWay.exchange (true))
                (new Beat())->post();
        }

    private:
        // Clears the mark when the message thread handles it; a beat never
        // delivered (the message manager went first) lets the next be posted.
        struct Beat : juce::CallbackMessage
        {
            ~Beat() override
            {
                if (! delivered)
                    shared().beatOnItsWay.store (false);
            }

            void messageCallback() override
            {
                delivered = true;
                auto& watch = shared();
                watch.beatOnItsWay.store (false);
                watch.stuck.store (false);
            }

            bool delivered = false;
        };

        std::atomic<bool> stuck { false };
        std::atomic<bool> beatOnItsWay { false };
    };

    std::unique_ptr<juce::MessageManager::Lock> lock;
    bool held = false;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadHold)
};
