#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

// Lets an object's own message-thread callbacks (its async updates, its
// posted tasks) act on it only while it is whole: not before its
// constructor has finished on whatever thread it runs, and not once its
// destructor has begun. Nobody waits for the message thread here: a callback
// that comes too early is noted and asked for again when the gate opens; one
// that comes too late does nothing; the destructor waits only for a
// callback that is running already, which never waits for anything.
class MessageThreadGate
{
public:
    // A callback of this kind came before the gate opened.
    using Deferred = std::uint32_t;

    // Entered by a callback; false means the object may not be touched (its
    // kind is noted while the gate has not opened yet).
    class Entry
    {
    public:
        Entry (MessageThreadGate& gateToUse, Deferred kind) : gate (gateToUse), entered (gate.enter (kind)) {}
        ~Entry() { if (entered) gate.leave(); }
        explicit operator bool() const noexcept { return entered; }

    private:
        MessageThreadGate& gate;
        const bool entered;

        Entry (const Entry&) = delete;
        Entry& operator= (const Entry&) = delete;
    };

    // Opens the gate; returns the kinds of the callbacks that came before.
    Deferred open()
    {
        const std::lock_guard<std::mutex> guard (mutex);
        phase = Phase::open;
        return std::exchange (deferred, 0u);
    }

    // Closes the gate for good and waits until no callback is inside it.
    void close()
    {
        std::unique_lock<std::mutex> guard (mutex);
        phase = Phase::closed;
        idle.wait (guard, [this] { return inside == 0; });
    }

private:
    enum class Phase { building, open, closed };

    bool enter (Deferred kind)
    {
        const std::lock_guard<std::mutex> guard (mutex);

        if (phase == Phase::open)
        {
            ++inside;
            return true;
        }

        if (phase == Phase::building)
            deferred |= kind;

        return false;
    }

    void leave()
    {
        const std::lock_guard<std::mutex> guard (mutex);

        if (--inside == 0)
            idle.notify_all();
    }

    std::mutex mutex;
    std::condition_variable idle;
    Phase phase = Phase::building;
    int inside = 0;
    Deferred deferred = 0;
};
