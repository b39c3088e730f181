#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <type_traits>

// A bounded ring that hands items from any number of threads to one consumer
// thread without locks or allocation. The items live inside the object.
//
// Several producers may push at once (the engine-parameter queue is fed by the
// message thread, host threads and the audio thread together): a producer
// claims a position with a compare-and-swap on the write position, stores its
// item, then publishes the slot through the slot's sequence number. The single
// consumer takes published slots in position order and stops at the first slot
// whose producer has not finished yet; that item and those after it wait for
// the next pop.
//
// The ring keeps one slot free, so it holds at most capacity - 1 items; a push
// into a full ring is dropped and changes nothing.
template <typename T, int Capacity = 8192>
class LockFreeQueue
{
    static_assert (Capacity >= 2, "a ring needs room for at least one item");
    static_assert (std::is_default_constructible_v<T> && std::is_copy_assignable_v<T>,
                   "items are default-constructed in place and copied in and out");

public:
    static constexpr int capacity = Capacity;

    LockFreeQueue() noexcept (std::is_nothrow_default_constructible_v<T>)
    {
        for (std::size_t i = 0; i < slots.size(); ++i)
            slots[i].sequence.store (i, std::memory_order_relaxed);
    }

    LockFreeQueue (const LockFreeQueue&) = delete;
    LockFreeQueue& operator= (const LockFreeQueue&) = delete;

    // Producer side, any thread. Returns false when the item was dropped
    // because the ring is full; never waits for the consumer.
    bool push (const T& item) noexcept (std::is_nothrow_copy_assignable_v<T>)
    {
        auto pos = writeIndex.load (std::memory_order_relaxed);

        for (;;)
        {
            const auto read = readIndex.load (std::memory_order_acquire);

            if (read > pos)
            {
                // Our view of the write position is older than the consumer's
                // progress; look again rather than misjudge the fill level.
                pos = writeIndex.load (std::memory_order_relaxed);
                continue;
            }

            if (pos - read >= maxItems)
                return false;

            auto& slot = slots[pos % slotCount];
            const auto sequence = slot.sequence.load (std::memory_order_acquire);

            if (sequence == pos)
            {
                if (writeIndex.compare_exchange_weak (pos, pos + 1, std::memory_order_relaxed))
                {
                    slot.item = item;
                    slot.sequence.store (pos + 1, std::memory_order_release);
                    count.fetch_add (1, std::memory_order_acq_rel);
                    return true;
                }
                // Another producer took this position; pos now holds the new one.
            }
            else if (sequence < pos)
            {
                return false; // the consumer has not released this slot yet
            }
            else
            {
                pos = writeIndex.load (std::memory_order_relaxed);
            }
        }
    }

    // Consumer side: published items not yet popped. Under concurrent pushes
    // this may count an item behind a slot that is still being written, which
    // pop() and popAll() then leave for later.
    int getNumReady() const noexcept
    {
        return count.load (std::memory_order_acquire);
    }

    // Consumer side: takes the oldest item. Returns false, leaving item as it
    // was, when no published item is at the head of the ring.
    bool pop (T& item) noexcept (std::is_nothrow_copy_assignable_v<T>)
    {
        const auto pos = readIndex.load (std::memory_order_relaxed);
        auto& slot = slots[pos % slotCount];

        if (slot.sequence.load (std::memory_order_acquire) != pos + 1)
            return false;

        item = slot.item;
        slot.sequence.store (pos + slotCount, std::memory_order_release);
        readIndex.store (pos + 1, std::memory_order_release);
        count.fetch_sub (1, std::memory_order_acq_rel);
        return true;
    }

    // Consumer side: moves every item ready at the moment of the call, oldest
    // first, into dest[0..n) and returns n. Items pushed while it runs wait for
    // the next call. dest must have room for capacity items.
    int popAll (T* dest) noexcept (std::is_nothrow_copy_assignable_v<T>)
    {
        const int ready = count.load (std::memory_order_acquire);
        auto pos = readIndex.load (std::memory_order_relaxed);
        int n = 0;

        for (; n < ready; ++n, ++pos)
        {
            auto& slot = slots[pos % slotCount];

            if (slot.sequence.load (std::memory_order_acquire) != pos + 1)
                break;

            dest[n] = slot.item;
            slot.sequence.store (pos + slotCount, std::memory_order_release);
        }

        if (n > 0)
        {
            readIndex.store (pos, std::memory_order_release);
            count.fetch_sub (n, std::memory_order_acq_rel);
        }

        return n;
    }

    int popAll (std::array<T, Capacity>& dest) noexcept (std::is_nothrow_copy_assignable_v<T>)
    {
        return popAll (dest.data());
    }

private:
    static constexpr std::size_t slotCount = static_cast<std::size_t> (Capacity);
    static constexpr std::size_t maxItems = slotCount - 1;

    struct Slot
    {
        // Equals the position a producer may claim next for this slot; one past
        // it once the item is published; a lap later once the consumer is done.
        std::atomic<std::size_t> sequence { 0 };
        T item {};
    };

    static_assert (std::atomic<std::size_t>::is_always_lock_free);
    static_assert (std::atomic<int>::is_always_lock_free);

    // Positions only grow (they do not wrap in any realistic lifetime); the
    // slot is the position modulo the capacity.
    alignas (64) std::atomic<int> count { 0 };
    alignas (64) std::atomic<std::size_t> readIndex { 0 };
    alignas (64) std::atomic<std::size_t> writeIndex { 0 };
    std::array<Slot, slotCount> slots;
};
