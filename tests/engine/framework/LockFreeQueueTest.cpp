/*
 * Tests LockFreeQueue, a fixed-size ring whose push returns false when full and whose pop and
 * popAll take items out oldest first. Single-threaded cases cover an empty queue, filling to one
 * below capacity, wrapping past the ring's end, a tiny ring over many laps, and a non-trivial
 * element type. AllocationCounter checks that push and popAll stay off the heap. A templated
 * stress run has several producer threads pushing while one consumer drains; every item must
 * arrive exactly once and in each producer's order.
 */
#include "engine/framework/LockFreeQueue.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using IntQueue = LockFreeQueue<int, 8192>;

std::vector<int> drainAll (IntQueue& queue)
{
    // popAll fills a caller-supplied array and returns the count, so only the first n slots become
    // the vector; the array is on the heap like the queues.
    auto buffer = std::make_unique<std::array<int, 8192>>();
    const int n = queue.popAll (*buffer);
    return { buffer->begin(), buffer->begin() + n };
}
}

TEST (LockFreeQueue, EmptyQueueHasNothingToPop)
{
    auto queue = std::make_unique<IntQueue>();
    int item = 42;

    EXPECT_EQ (queue->getNumReady(), 0);
    EXPECT_FALSE (queue->pop (item));
    // A failed pop leaves item untouched.
    EXPECT_EQ (item, 42);
    EXPECT_TRUE (drainAll (*queue).empty());
}

TEST (LockFreeQueue, FullRingDropsFurtherPushesAndKeepsOrder)
{
    auto queue = std::make_unique<IntQueue>();

    // A ring of 8192 accepts only 8191 items, one fewer than its size; the next push is refused.
    for (int i = 0; i < 8191; ++i)
        ASSERT_TRUE (queue->push (i)) << i;

    EXPECT_FALSE (queue->push (-1));
    EXPECT_EQ (queue->getNumReady(), 8191);

    const auto items = drainAll (*queue);
    ASSERT_EQ (items.size(), 8191u);
    for (int i = 0; i < 8191; ++i)
        ASSERT_EQ (items[static_cast<std::size_t> (i)], i);

    EXPECT_EQ (queue->getNumReady(), 0);
    EXPECT_TRUE (queue->push (7)); // room again once drained
}

TEST (LockFreeQueue, ItemsWrapAroundTheEndOfTheRing)
{
    auto queue = std::make_unique<IntQueue>();

    // Each push is popped at once, so the queue stays empty while moving 8000 places on; the 300
    // pushes after that run to 8300 and cross the end at 8192.
    for (int i = 0; i < 8000; ++i)
    {
        int item = -1;
        ASSERT_TRUE (queue->push (i));
        ASSERT_TRUE (queue->pop (item));
        ASSERT_EQ (item, i);
    }

    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE (queue->push (1000 + i));

    const auto items = drainAll (*queue);
    ASSERT_EQ (items.size(), 300u);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ (items[static_cast<std::size_t> (i)], 1000 + i);
}

TEST (LockFreeQueue, SmallRingStaysFifoOverManyLaps)
{
    LockFreeQueue<int, 4> queue;
    std::array<int, 4> out {};
    int next = 0, expected = 0;

    for (int lap = 0; lap < 50; ++lap)
    {
        // toPush cycles 1, 2, 3, 4; a ring of 4 holds at most 3, so the fourth push of every
        // fourth lap is refused.
        const int toPush = 1 + lap % 4; // 4 overfills a ring of 4 by one
        int accepted = 0;
        for (int i = 0; i < toPush; ++i)
            if (queue.push (next))
                ++next, ++accepted;

        EXPECT_EQ (accepted, std::min (toPush, 3));

        const int n = queue.popAll (out);
        ASSERT_EQ (n, accepted);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ (out[static_cast<std::size_t> (i)], expected++);
    }
}

TEST (LockFreeQueue, CarriesMidiMessagePairs)
{
    // The element here is a pair holding a juce::MidiMessage rather than a plain int, and it must
    // come back out intact.
    auto queue = std::make_unique<LockFreeQueue<std::pair<int, juce::MidiMessage>, 8192>>();
    ASSERT_TRUE (queue->push ({ 3, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) }));
    ASSERT_TRUE (queue->push ({ 5, juce::MidiMessage::noteOff (1, 60) }));

    std::pair<int, juce::MidiMessage> item;
    ASSERT_TRUE (queue->pop (item));
    EXPECT_EQ (item.first, 3);
    EXPECT_TRUE (item.second.isNoteOn());
    EXPECT_EQ (item.second.getNoteNumber(), 60);
    ASSERT_TRUE (queue->pop (item));
    EXPECT_EQ (item.first, 5);
    EXPECT_TRUE (item.second.isNoteOff());
}

TEST (LockFreeQueue, PushAndPopAllDoNotAllocate)
{
    auto queue = std::make_unique<LockFreeQueue<void*, 8192>>();
    auto buffer = std::make_unique<std::array<void*, 8192>>();
    int dummy = 0;

    // Counting starts after the queue and buffer exist, so only push and popAll are measured.
    ulka::test::AllocationCounter counter;
    for (int i = 0; i < 100; ++i)
        queue->push (&dummy);
    const int n = queue->popAll (*buffer);

    EXPECT_EQ (n, 100);
    EXPECT_EQ (counter.count(), 0u);
}

namespace
{
// Several producers push concurrently while one consumer drains; every item
// must arrive exactly once and each producer's items in the order pushed.
template <int Capacity>
void runProducersAgainstOneConsumer (int producerCount, int itemsPerProducer)
{
    using Queue = LockFreeQueue<int, Capacity>;
    auto queue = std::make_unique<Queue>();
    std::atomic<bool> go { false };
    std::atomic<int> producersDone { 0 };
    std::atomic<bool> stop { false };

    std::vector<std::thread> producers;
    for (int p = 0; p < producerCount; ++p)
    {
        // Producers spin until go is set, so none starts before the consumer is ready.
        producers.emplace_back ([&, p] {
            while (! go.load())
                std::this_thread::yield();

            for (int i = 0; i < itemsPerProducer; ++i)
                while (! queue->push (p * itemsPerProducer + i)) // full: wait for the consumer
                {
                    // stop lets a producer stuck on a full ring give up once the consumer has
                    // quit, for example at the deadline, so the joins below return.
                    if (stop.load())
                        return;
                    std::this_thread::yield();
                }

            producersDone.fetch_add (1);
        });
    }

    std::vector<int> seen (static_cast<std::size_t> (producerCount * itemsPerProducer), 0);
    std::vector<int> lastFromProducer (static_cast<std::size_t> (producerCount), -1);
    bool orderKept = true;
    int received = 0;
    int outOfRange = 0;
    auto buffer = std::make_unique<std::array<int, Capacity>>();

    go.store (true);
    const int total = producerCount * itemsPerProducer;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (240);

    while (received < total && std::chrono::steady_clock::now() < deadline)
    {
        // allDone is read before popAll: if every producer had finished by then, all their pushes
        // precede this pop, so an empty pop with nothing ready means no more can come.
        const bool allDone = producersDone.load() == producerCount;
        const int n = queue->popAll (*buffer);

        for (int i = 0; i < n; ++i)
        {
            const int item = (*buffer)[static_cast<std::size_t> (i)];
            if (item < 0 || item >= total)
            {
                ++outOfRange; // never return early: the producers must be joined
                continue;
            }
            ++seen[static_cast<std::size_t> (item)];
            auto& last = lastFromProducer[static_cast<std::size_t> (item / itemsPerProducer)];
            // Each producer pushes in increasing value, so an item not above the last one seen
            // from its producer means reordering or a duplicate.
            orderKept = orderKept && item > last;
            last = item;
        }

        received += n;

        if (n == 0 && allDone && queue->getNumReady() == 0)
            break; // nothing more can come
    }

    // Set before joining so no producer keeps waiting on a full queue that is no longer drained.
    stop.store (true);
    for (auto& t : producers)
        t.join();

    EXPECT_EQ (received, total);
    EXPECT_EQ (outOfRange, 0);
    EXPECT_TRUE (orderKept);
    for (std::size_t i = 0; i < seen.size(); ++i)
        ASSERT_EQ (seen[i], 1) << "item " << i;
    EXPECT_EQ (queue->getNumReady(), 0);
}
}

TEST (LockFreeQueue, ConcurrentProducersDeliverEveryItemExactlyOnce)
{
    runProducersAgainstOneConsumer<8192> (4, 200000);
}

TEST (LockFreeQueue, ConcurrentProducersOnATinyRingThatIsOftenFull)
{
    // Fewer items than the roomy case: every push may wait for the consumer,
    // and a loaded machine under the sanitizers moves a few thousand a second.
    runProducersAgainstOneConsumer<16> (6, 20000);
}
