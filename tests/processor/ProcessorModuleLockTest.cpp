#include "processor/ProcessorTestSupport.h"

#include "engine/voice/ulkavoice.h"

#include "params/ParameterSuffix.h"
#include "params/StateIdentifiers.h"
#include "processor/StateChunkFormat.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <utility>
#include <vector>

// A module's lock has four faces: the engine's, the "lock" of its node in
// the per-instance tree (which the LOCK lamp shows and the host chunk keeps),
// and the host parameter "voice" + N + "lock". Whichever of them changes,
// the others follow, and the newest change holds.

namespace
{
using ulka::test::engineLocks;
using ulka::test::makeProcessor;
using ulka::test::parameterLocks;
using ulka::test::setHostValue;
using ulka::test::settle;

namespace PS = ParameterSuffix;
namespace SN = Constants::StateNodes;
using Locks = std::vector<int>;

juce::ValueTree lockNode (UlkaAudioProcessor& p, int m)
{
    return p.getPerInstanceState().getChildWithProperty (SN::VoiceId, juce::String (m));
}

// The tree's locks are what the LOCK lamps show.
Locks treeLocks (UlkaAudioProcessor& p) { return ulka::test::moduleLocks (p); }

juce::MemoryBlock saveChunk (UlkaAudioProcessor& p)
{
    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    return chunk;
}

// The locks a fresh instance takes from the chunk.
Locks chunkLocks (const juce::MemoryBlock& chunk)
{
    Locks locks (8, -1);
    const auto xml = StateChunkFormat::readCurrent (chunk.getData(), chunk.getSize());

    if (xml == nullptr)
        return locks;

    const auto instance = juce::ValueTree::fromXml (*xml).getChildWithName (SN::PerInstanceState);

    for (int m = 1; m <= 8; ++m)
        locks[(size_t) m - 1] = instance.getChildWithProperty (SN::VoiceId, juce::String (m)).getProperty (SN::TavoLock, -1);

    return locks;
}

void expectAgreement (UlkaAudioProcessor& p, const Locks& expected)
{
    EXPECT_EQ (engineLocks (p), expected) << "engine";
    EXPECT_EQ (treeLocks (p), expected) << "tree (LOCK lamps)";
    EXPECT_EQ (parameterLocks (p), expected) << "host lock parameters";
    EXPECT_EQ (chunkLocks (saveChunk (p)), expected) << "saved chunk";
}

void setOnAHostThread (UlkaAudioProcessor& p, const juce::String& id, float value)
{
    std::thread host ([&] { setHostValue (p, id, value); });
    host.join();
}
}

// Each step starts where the one before it left off, so that every kind of
// change meets locks another kind made.
TEST (ProcessorModuleLock, EveryWayALockChangesIsObeyedAndSeenAlike)
{
    struct Step
    {
        const char* name;
        std::function<void (UlkaAudioProcessor&)> change;
        Locks expected;
    };

    const auto lockParameter = [] (int m) { return PS::moduleParameterId (m, PS::TAVO::lock); };

    const Step steps[] {
        { "LOCK button of module 3", [] (UlkaAudioProcessor& p) { lockNode (p, 3).setProperty (SN::TavoLock, 1, nullptr); },
          { 0, 0, 1, 0, 0, 0, 0, 0 } },
        { "host unlocks module 3", [&] (UlkaAudioProcessor& p) { setHostValue (p, lockParameter (3), 0.0f); },
          { 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "host locks module 2", [&] (UlkaAudioProcessor& p) { setHostValue (p, lockParameter (2), 1.0f); },
          { 0, 1, 0, 0, 0, 0, 0, 0 } },
        { "LOCK buttons of modules 3 and 6", [] (UlkaAudioProcessor& p)
          {
              lockNode (p, 3).setProperty (SN::TavoLock, 1, nullptr);
              lockNode (p, 6).setProperty (SN::TavoLock, 1, nullptr);
          },
          { 0, 1, 1, 0, 0, 1, 0, 0 } },
        { "host unlocks module 3 from its own thread", [&] (UlkaAudioProcessor& p) { setOnAHostThread (p, lockParameter (3), 0.0f); },
          { 0, 1, 0, 0, 0, 1, 0, 0 } },
        { "host upper group lock on", [] (UlkaAudioProcessor& p) { setHostValue (p, PS::Global::UpperModuleLock, 1.0f); },
          { 0, 1, 0, 0, 1, 1, 1, 1 } },
        { "host upper group lock off", [] (UlkaAudioProcessor& p) { setHostValue (p, PS::Global::UpperModuleLock, 0.0f); },
          { 0, 1, 0, 0, 0, 0, 0, 0 } },
        { "host lower group lock on from its own thread",
          [] (UlkaAudioProcessor& p) { setOnAHostThread (p, PS::Global::LowerModuleLock, 1.0f); },
          { 1, 1, 1, 1, 0, 0, 0, 0 } },
        { "LOCK button unlocks module 1", [] (UlkaAudioProcessor& p) { lockNode (p, 1).setProperty (SN::TavoLock, 0, nullptr); },
          { 0, 1, 1, 1, 0, 0, 0, 0 } },
        { "patch load", [] (UlkaAudioProcessor& p)
          {
              auto patch = p.getPatchManager().createPatchTemplateWithDefaultParameters();
              p.getPatchManager().restoreState (patch);
          },
          { 0, 1, 1, 1, 0, 0, 0, 0 } },
        { "host lower group lock off", [] (UlkaAudioProcessor& p) { setHostValue (p, PS::Global::LowerModuleLock, 0.0f); },
          { 0, 0, 0, 0, 0, 0, 0, 0 } },
    };

    auto p = makeProcessor();
    ulka::test::prepare (*p, 48000.0, 64);
    settle (*p);

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.change (*p);
        settle (*p);
        expectAgreement (*p, step.expected);
    }
}

// A chunk's locks, restored before or after the first block, on the message
// thread or a host's, hold and agree everywhere; later changes of either
// kind are obeyed again.
TEST (ProcessorModuleLock, RestoredLocksAgreeAndLaterChangesAreObeyed)
{
    auto source = makeProcessor();
    lockNode (*source, 3).setProperty (SN::TavoLock, 1, nullptr);
    lockNode (*source, 6).setProperty (SN::TavoLock, 1, nullptr);
    const auto chunk = saveChunk (*source);
    const Locks restored { 0, 0, 1, 0, 0, 1, 0, 0 };

    struct Case
    {
        const char* name;
        bool blockFirst;
        bool hostThread;
    };

    const Case cases[] { { "before the first block", false, false },
                         { "before the first block on a host thread", false, true },
                         { "after the first block", true, false },
                         { "after the first block on a host thread", true, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = makeProcessor();
        ulka::test::prepare (*p, 48000.0, 64);

        if (c.blockFirst)
        {
            setHostValue (*p, PS::moduleParameterId (2, PS::TAVO::lock), 1.0f); // one the restore takes off
            settle (*p);
        }

        const auto restore = [&] { p->setStateInformation (chunk.getData(), (int) chunk.getSize()); };

        if (c.hostThread)
            ulka::test::onHostThread (restore);
        else
            restore();

        ulka::test::renderBlocks (*p, 1);
        EXPECT_EQ (engineLocks (*p), restored) << "first block";
        settle (*p);
        expectAgreement (*p, restored);

        setHostValue (*p, PS::moduleParameterId (6, PS::TAVO::lock), 0.0f);
        settle (*p);
        expectAgreement (*p, { 0, 0, 1, 0, 0, 0, 0, 0 });
    }
}

// A module's node takes its lock from the host lock parameter in two ways:
// the follower on the message thread, a moment after the parameter changed,
// and a restore's tree, made from the parameters as the restore left them.
// A host's thread may set the parameter again in between, after the lock was
// read and before the node takes it. The newer value holds: the node's
// change does not set the parameter back, and the node follows it in turn.
TEST (ProcessorModuleLock, ALockSetWhileItsNodeTakesAnOlderValueHolds)
{
    const auto lockedModule5 = []
    {
        auto source = makeProcessor();
        setHostValue (*source, PS::moduleParameterId (5, PS::TAVO::lock), 1.0f);
        return saveChunk (*source);
    }();

    // Called before the processor: listeners of one tree are called in
    // reverse order of registration. Sets module 5's parameter to 0 when
    // the node is about to take its older lock.
    struct HostMeanwhile : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree& node, const juce::Identifier& property) override
        {
            if (property == SN::TavoLock && static_cast<int> (node.getProperty (SN::VoiceId)) == 5)
                unlock();
        }

        void valueTreeRedirected (juce::ValueTree&) override { unlock(); }

        void unlock()
        {
            if (std::exchange (done, true))
                return;

            setHostValue (*processor, PS::moduleParameterId (5, PS::TAVO::lock), 0.0f);
        }

        UlkaAudioProcessor* processor = nullptr;
        bool done = false;
    };

    for (const bool restoredTree : { false, true })
    {
        SCOPED_TRACE (restoredTree ? "a restored tree" : "the follower");

        auto p = makeProcessor();
        ulka::test::prepare (*p, 48000.0, 64);
        settle (*p);

        HostMeanwhile meanwhile;
        meanwhile.processor = p.get();
        p->getPerInstanceState().addListener (&meanwhile);

        if (restoredTree)
        {
            p->setStateInformation (lockedModule5.getData(), static_cast<int> (lockedModule5.getSize()));
        }
        else
        {
            setHostValue (*p, PS::moduleParameterId (5, PS::TAVO::lock), 1.0f);
            p->followModuleLockParameter (5);
        }

        p->getPerInstanceState().removeListener (&meanwhile);

        ASSERT_TRUE (meanwhile.done);
        EXPECT_EQ (parameterLocks (*p), Locks (8, 0)) << "the newer value";
        settle (*p);
        expectAgreement (*p, Locks (8, 0));
    }
}
