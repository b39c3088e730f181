#pragma once

#include <atomic>
#include <functional>

namespace kestrow
{
// Hands one int from the message thread to the audio thread: the writer stores
// a value and raises the flag; the audio thread, at the start of a block, runs
// the callback with the value and lowers the flag. A value written while the
// flag is still raised replaces the waiting one.
class ThreadSafeValue
{
public:
    // Message thread (or any thread other than the audio thread).
    void set (int newValue) noexcept
    {
        value.exchange (newValue);
        flag.exchange (true);
    }

    // Audio thread. The flag is lowered before the value is read, so a set()
    // that lands while the callback runs raises it again and is applied at
    // the next call instead of being lost. A plain load comes first: the
    // exchange is a locked instruction, paid every block otherwise.
    void applyIfSet()
    {
        if (! flag.load (std::memory_order_relaxed) || ! flag.exchange (false))
            return;

        if (callback)
            callback (value.load());
    }

    std::atomic<bool> flag { false };
    // Installed once during construction, before any set() can happen.
    std::function<void (int)> callback;
    std::atomic<int> value { 0 };
};
}
