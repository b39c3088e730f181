/*
 * Tests the drain that empties the engine-parameter queue and runs each queued parameter's
 * callback. DrainFixture wires one QueueingNode to a heap queue. It adds parameters whose
 * callbacks log (parameter, value) pairs into calls, and drain() empties the queue through a
 * separate scratch buffer. The tests check call order, ramp stepping and re-queueing, that pushes
 * made during a drain wait for the next one, and that draining makes no allocation.
 */
#include "engine/framework/EngineFrameworkFixture.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
struct DrainFixture
{
    std::unique_ptr<EngineParameterQueue> queue = std::make_unique<EngineParameterQueue>();
    std::unique_ptr<EngineParameterDrainBuffer> scratch = std::make_unique<EngineParameterDrainBuffer>();
    ulka::test::QueueingNode node { queue.get() };
    std::vector<std::pair<SimpleParam*, float>> calls;

    // The node does not free its parameters here, so the fixture deletes every one set up through
    // it, including those a test initialises directly.
    ~DrainFixture()
    {
        for (auto* p : node.parameters)
            delete p;
    }

    SimpleParam* add (const char* name, SimpleParamType type, bool smoothed, float initial = 0.0f)
    {
        auto* p = new SimpleParam (name, initial, -100.0f, 100.0f, type, smoothed, "");
        // callNow is false, so nothing is queued at setup; a parameter enters the queue only when
        // its changeHook runs.
        node.initialiseParameter (p, [this, p] (float v) { calls.emplace_back (p, v); }, "", false);
        return p;
    }

    // Returns how many entries were popped, counting null entries and parameters without a
    // callback, not how many callbacks ran.
    int drain() { return drainEngineParameterQueue (*queue, *scratch); }
};
}

TEST (EngineParameterDrain, RunsCallbacksInQueueOrderWithOneRampStepEach)
{
    DrainFixture fx;
    auto* jump = fx.add ("Jump", SimpleParamType::Int, false);
    auto* ramp = fx.add ("Ramp", SimpleParamType::Float, true);
    auto* silent = new SimpleParam ("NoCallback", 0.0f, 0.0f, 1.0f, SimpleParamType::Float, false, "");
    fx.node.initialiseParameter (silent, {}, "", false);

    ramp->target = 48.0f;
    jump->target = 3.9f;
    silent->target = 0.5f;
    ramp->changeHook();
    fx.queue->push (nullptr); // an empty entry is skipped
    silent->changeHook();
    jump->changeHook();

    // Four entries were popped (ramp, the null, silent and jump), but only ramp and jump have
    // callbacks.
    EXPECT_EQ (fx.drain(), 4);
    ASSERT_EQ (fx.calls.size(), 2u);
    EXPECT_EQ (fx.calls[0], std::make_pair (ramp, 1.0f));
    EXPECT_EQ (fx.calls[1], std::make_pair (jump, 3.0f)); // truncated for Int

    // The ramping parameter re-queued itself; the others did not.
    EXPECT_EQ (fx.queue->getNumReady(), 1);
}

TEST (EngineParameterDrain, ARampQueuedOnceReachesItsTargetOverOneDrainPerStep)
{
    DrainFixture fx;
    auto* ramp = fx.add ("Ramp", SimpleParamType::Float, true);
    ramp->target = 1.0f;
    ramp->changeHook();

    int drains = 0;
    while (fx.queue->getNumReady() > 0 && drains < 1000)
    {
        EXPECT_EQ (fx.drain(), 1);
        ++drains;
    }

    // From 0 towards 1, a first value of 1/48 and 48 drains show the ramp moves one forty-eighth
    // of the way per drain, lands exactly on the target and then stops re-queueing.
    EXPECT_EQ (drains, 48);
    ASSERT_EQ (fx.calls.size(), 48u);
    EXPECT_NEAR (fx.calls.front().second, 1.0f / 48.0f, 1e-6f);
    EXPECT_EQ (fx.calls.back().second, 1.0f);
}

TEST (EngineParameterDrain, EntriesPushedDuringADrainWaitForTheNextOne)
{
    DrainFixture fx;
    auto* second = fx.add ("Second", SimpleParamType::Float, false);
    auto* first = new SimpleParam ("First", 0.0f, 0.0f, 1.0f, SimpleParamType::Float, false, "");
    // This callback pushes second while the drain is still running, so second must stay queued
    // until the following drain.
    fx.node.initialiseParameter (first, [&] (float) { second->changeHook(); }, "", false);

    first->changeHook();
    EXPECT_EQ (fx.drain(), 1);
    EXPECT_TRUE (fx.calls.empty());
    EXPECT_EQ (fx.queue->getNumReady(), 1);

    EXPECT_EQ (fx.drain(), 1);
    ASSERT_EQ (fx.calls.size(), 1u);
    EXPECT_EQ (fx.calls[0].first, second);
    EXPECT_EQ (fx.drain(), 0);
}

TEST (EngineParameterDrain, NeitherDrainNorRequeueAllocates)
{
    DrainFixture fx;
    std::vector<SimpleParam*> params;
    for (int i = 0; i < 64; ++i)
        params.push_back (fx.add ("P", SimpleParamType::Float, true));
    // Reserving room for every call keeps the log's own growth out of the allocation count.
    fx.calls.reserve (64 * 50);

    for (auto* p : params)
    {
        p->target = 2.0f;
        p->changeHook();
    }

    ulka::test::AllocationCounter counter;
    int total = 0;
    for (int block = 0; block < 50; ++block)
        total += fx.drain();

    EXPECT_EQ (counter.count(), 0u);
    // Each of the 64 ramps needs 48 drains to reach 2.0, so 50 drains pop 64 × 48 = 3072 entries
    // and the last two return 0.
    EXPECT_EQ (total, 64 * 48);
}
