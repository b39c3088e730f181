#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <thread>

// A value tree that any thread may replace while others read it, without a
// lock. publish() stores a deep copy, which nobody changes from then on, and
// makes it the current one; read() hands out the current copy, which the
// reader then holds by the tree's own reference count for as long as it
// likes. The copies live in a few slots: a slot is filled again only when it
// is not the current one and no reader is in the middle of taking a handle
// from it, so a reader never sees a tree half built or already freed.
class PublishedValueTree
{
public:
    PublishedValueTree() = default;

    // Any thread. Several may publish at once; the last to finish wins.
    void publish (const juce::ValueTree& tree)
    {
        auto copy = tree.createCopy();
        auto& slot = slots[static_cast<size_t> (claimFreeSlot())];
        slot.tree = std::move (copy);

        // The slot that was current may be filled again once its readers,
        // if any, have taken their handles.
        const int previous = current.exchange (static_cast<int> (&slot - slots.data()));

        if (previous >= 0)
            slots[static_cast<size_t> (previous)].claimed.store (false);
    }

    // Any thread: the tree last published, or an invalid tree before the
    // first publish().
    juce::ValueTree read() const
    {
        for (;;)
        {
            const int index = current.load();

            if (index < 0)
                return {};

            auto& slot = slots[static_cast<size_t> (index)];
            slot.readers.fetch_add (1);

            // Still current after this reader announced itself: no publisher
            // can take the slot until the count drops again.
            if (current.load() == index)
            {
                juce::ValueTree handle (slot.tree);
                slot.readers.fetch_sub (1);
                return handle;
            }

            slot.readers.fetch_sub (1);
        }
    }

private:
    struct Slot
    {
        juce::ValueTree tree;
        // Taken by a publisher while it fills the slot, and held while the
        // slot is the current one.
        std::atomic<bool> claimed { false };
        // Readers taking a handle right now.
        std::atomic<int> readers { 0 };
    };

    // A slot that is neither current nor being filled, with no reader in it.
    // Readers stay for a handle's copy only, so with more slots than threads
    // that publish at once, one is nearly always free; otherwise this waits
    // for a reader to step out.
    int claimFreeSlot()
    {
        for (;;)
        {
            for (size_t i = 0; i < slots.size(); ++i)
            {
                auto& slot = slots[i];

                if (slot.claimed.exchange (true))
                    continue;

                if (slot.readers.load() == 0)
                    return static_cast<int> (i);

                slot.claimed.store (false);
            }

            std::this_thread::yield();
        }
    }

    mutable std::array<Slot, 4> slots;
    std::atomic<int> current { -1 };

    JUCE_DECLARE_NON_COPYABLE (PublishedValueTree)
};
