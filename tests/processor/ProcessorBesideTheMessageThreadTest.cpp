#include "processor/ProcessorTestSupport.h"

#include "engine/voice/ulkavoice.h"
#include "params/ParameterSuffix.h"
#include "params/StateIdentifiers.h"
#include "patchstore/Paths.h"
#include "processor/StateChunkFormat.h"
#include "support/HangGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <future>
#include <thread>
#include <vector>

// A host's UI thread is JUCE's message thread once the host gives the
// plug-in a run loop (and always on Windows and macOS). Hosts build, restore
// and release instances on worker threads while that thread does other
// things: it may be busy, and it may wait for the worker without
// dispatching, as it does when it joins its project loader. None of that may
// hang the worker or keep it waiting for the message thread's work.

namespace
{
using ulka::test::hangLimitMs;
using ulka::test::makeProcessor;

namespace SN = Constants::StateNodes;

using ulka::test::Bytes;
using ulka::test::moduleLocks;
using ulka::test::restoreState;
using ulka::test::saveState;

// A chunk whose module 5 is locked, unlike a fresh instance's.
Bytes chunkWithModuleFiveLocked()
{
    auto donor = makeProcessor();
    donor->getPerInstanceState().getChildWithProperty (SN::VoiceId, "5").setProperty (SN::TavoLock, 1, nullptr);
    return saveState (*donor);
}

const std::vector<int> fiveLocked { 0, 0, 0, 0, 1, 0, 0, 0 };
const std::vector<int> noneLocked (8, 0);

double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

// Runs work on a worker thread while this, the message thread, waits for it
// without dispatching, for at most limitMs. A worker still running then is
// a failure, described by where(); the message thread then dispatches until
// it has finished, so that a worker waiting for the message thread does not
// outlive the test.
void joinWithoutDispatching (const std::function<void()>& work, double limitMs, const std::function<std::string()>& where)
{
    std::promise<void> finished;
    auto future = finished.get_future();
    std::thread worker ([&] { work(); finished.set_value(); });

    const auto waited = std::chrono::duration<double, std::milli> (limitMs);

    if (future.wait_for (waited) != std::future_status::ready)
    {
        ADD_FAILURE() << where() << ": the worker was still blocked after " << limitMs
                      << " ms while the message thread waited for it";

        while (future.wait_for (std::chrono::milliseconds (0)) != std::future_status::ready)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    worker.join();
}

// Patch files for the constructor's folder scan, and no library file, so
// that it scans; all removed again.
struct ScannedUserFolder
{
    explicit ScannedUserFolder (int count)
    {
        const auto factoryPatch = juce::File (ULKA_TEST_DATA_DIR).getSiblingFile ("src")
                                      .getChildFile ("resources/factory/Presets/Alpha Patches V2/Distant Lights V2.xml");
        const auto folder = Paths::getUserPatchFolder();
        folder.createDirectory();

        for (int i = 0; i < count; ++i)
        {
            copies.add (folder.getChildFile ("Scanned " + juce::String (i) + ".xml"));
            factoryPatch.copyFileTo (copies.getLast());
        }

        libraryFile.deleteFile();
    }

    ~ScannedUserFolder()
    {
        for (const auto& copy : copies)
            copy.deleteFile();

        libraryFile.deleteFile();
    }

    bool complete() const
    {
        return std::all_of (copies.begin(), copies.end(), [] (const juce::File& f) { return f.existsAsFile(); });
    }

    const juce::File libraryFile = juce::File (Paths::getPathToUserSettingsFile()).getSiblingFile ("ZUZ_md_lib.xml");
    juce::Array<juce::File> copies;
};

// Dispatches until everything posted so far has been handled.
void letTheMessageThreadCatchUp()
{
    auto handled = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([handled] { handled->store (true); });

    const auto due = nowMs() + hangLimitMs (1000.0);

    while (! handled->load() && nowMs() < due)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    ASSERT_TRUE (handled->load()) << "the message thread did not get through its queue";
}
}

TEST (ProcessorBesideTheMessageThread, AWorkerBuildsRestoresAndReleasesWhileTheMessageThreadJoinsIt)
{
    const auto chunk = chunkWithModuleFiveLocked();
    std::atomic<int> stage { 0 };

    joinWithoutDispatching ([&]
    {
        auto p = makeProcessor();
        stage = 1;
        restoreState (*p, chunk);
        stage = 2;
        p.reset();
    },
    hangLimitMs (1000.0),
    [&]
    {
        const char* const stages[] { "construction", "restore", "release" };
        return std::string ("blocked in the ") + stages[std::clamp (stage.load(), 0, 2)];
    });

    // What the worker left queued for the message thread finds no instance.
    letTheMessageThreadCatchUp();
}

// A restore made while the message thread cannot run is what the instance
// saves from then on, and reaches the trees once the message thread runs.
TEST (ProcessorBesideTheMessageThread, ARestoreMadeWhileTheMessageThreadWaitsIsSavedAndAppliedWhenItRuns)
{
    const auto chunk = chunkWithModuleFiveLocked();
    auto p = makeProcessor();
    ASSERT_EQ (moduleLocks (*p), noneLocked);

    Bytes savedMeanwhile;

    joinWithoutDispatching ([&]
    {
        restoreState (*p, chunk);
        savedMeanwhile = saveState (*p);
    },
    hangLimitMs (1000.0), [] { return std::string ("restore"); });

    EXPECT_EQ (savedMeanwhile, chunk) << "a save right after the restore gives the restored state";

    letTheMessageThreadCatchUp();
    EXPECT_EQ (moduleLocks (*p), fiveLocked);
    EXPECT_EQ (saveState (*p), chunk);

    // A later restore on the message thread is not undone by an older one.
    const auto fresh = saveState (*makeProcessor());
    joinWithoutDispatching ([&] { restoreState (*p, chunk); }, hangLimitMs (1000.0), [] { return std::string ("second restore"); });
    restoreState (*p, fresh);
    letTheMessageThreadCatchUp();
    EXPECT_EQ (moduleLocks (*p), noneLocked);
    EXPECT_EQ (saveState (*p), fresh);
}

// The message thread busy with something else for a second does not hold up
// a host's restore: the host may be calling from its audio thread. (The
// second is stretched by the slowdown of a sanitizer build.)
TEST (ProcessorBesideTheMessageThread, ARestoreReturnsWhileTheMessageThreadIsBusyForASecond)
{
    const double busyMs = 1000.0 * ulka::test::buildSlowdown;
    const auto chunk = chunkWithModuleFiveLocked();
    auto p = makeProcessor();

    std::atomic<bool> busy { false };
    std::atomic<bool> restoreDone { false };
    std::atomic<double> restoreMs { -1.0 };

    juce::MessageManager::callAsync ([&]
    {
        busy = true;
        std::this_thread::sleep_for (std::chrono::duration<double, std::milli> (busyMs));
    });

    std::thread host ([&]
    {
        while (! busy.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        const auto start = nowMs();
        restoreState (*p, chunk);
        restoreMs = nowMs() - start;
        restoreDone = true;
    });

    const auto due = nowMs() + hangLimitMs (1000.0) + busyMs;

    while (! restoreDone.load() && nowMs() < due)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    host.join();

    EXPECT_LT (restoreMs.load(), busyMs / 2.0);
    EXPECT_GE (restoreMs.load(), 0.0);

    letTheMessageThreadCatchUp();
    EXPECT_EQ (moduleLocks (*p), fiveLocked);
}

// Building an instance on a host's thread scans the patch folders (here
// a user folder of many patches and no library file) and loads the start-up
// patch; the message thread goes on handling its messages meanwhile instead
// of standing still for all of it.
TEST (ProcessorBesideTheMessageThread, ConstructionOnAHostThreadLeavesTheMessageThreadRunning)
{
    const ScannedUserFolder folder (300);
    ASSERT_TRUE (folder.complete());

    std::atomic<bool> built { false };
    std::unique_ptr<UlkaAudioProcessor> p;
    double constructionMs = 0.0;

    std::thread host ([&]
    {
        const auto start = nowMs();
        p = makeProcessor();
        constructionMs = nowMs() - start;
        built = true;
    });

    double longestGapMs = 0.0;
    auto last = nowMs();

    while (! built.load())
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        const auto now = nowMs();
        longestGapMs = std::max (longestGapMs, now - last);
        last = now;
    }

    host.join();

    ASSERT_NE (p, nullptr);
    EXPECT_LT (longestGapMs, constructionMs / 2.0)
        << "the message thread stood still for " << longestGapMs << " ms of a " << constructionMs << " ms construction";

    letTheMessageThreadCatchUp();
    p.reset();
}

namespace
{
using ulka::test::hostValue;
using ulka::test::renderBlocks;
using ulka::test::setHostValue;

const juce::String cutoffId = ParameterSuffix::moduleParameterId (1, ParameterSuffix::TAVO::vcfcutoff);
const juce::String lockFiveId = ParameterSuffix::moduleParameterId (5, ParameterSuffix::TAVO::lock);
const juce::String lockSixId = ParameterSuffix::moduleParameterId (6, ParameterSuffix::TAVO::lock);
const juce::String delayMixId = ParameterSuffix::Delay::DelayMix;
const juce::String delayFeedbackId = ParameterSuffix::Delay::DelayFeedback;

// The engine's side of the values below: the value each engine parameter's
// reader, the audio thread, last took.
std::map<juce::String, float> playedValues (UlkaAudioProcessor& p)
{
    std::map<juce::String, float> played;
    played[cutoffId] = p.getVoices()[0]->parametersById().at (cutoffId)->lastTarget;
    played[lockFiveId] = p.getVoices()[4]->engineParameters().lockParam->lastTarget;
    played[lockSixId] = p.getVoices()[5]->engineParameters().lockParam->lastTarget;

    for (auto* param : p.SimpleObject::parameters)
        if (param != nullptr && (param->parameterID == delayMixId || param->parameterID == delayFeedbackId))
            played[param->parameterID] = param->lastTarget;

    return played;
}

std::map<juce::String, float> hostValues (UlkaAudioProcessor& p)
{
    std::map<juce::String, float> values;

    for (const auto& id : { cutoffId, lockFiveId, lockSixId, delayMixId, delayFeedbackId })
        values[id] = hostValue (p, id);

    return values;
}

// The same values as the instance's own saved chunk holds them.
std::map<juce::String, float> savedValues (const Bytes& chunk)
{
    std::map<juce::String, float> values;
    const auto xml = StateChunkFormat::readCurrent (chunk.data(), chunk.size());

    if (xml == nullptr)
    {
        ADD_FAILURE() << "the saved chunk is not of the current form";
        return values;
    }

    const auto data = juce::ValueTree::fromXml (*xml).getChildWithName ("patch").getChildWithName ("parameter_data");

    for (const auto& id : { cutoffId, lockFiveId, lockSixId, delayMixId, delayFeedbackId })
        values[id] = data.getChildWithProperty ("id", id).getProperty ("value", -1.0f);

    return values;
}

void expectValues (const std::map<juce::String, float>& actual, const std::map<juce::String, float>& expected, const char* what)
{
    for (const auto& [id, value] : expected)
    {
        ASSERT_EQ (actual.count (id), 1u) << what << ": no " << id;
        EXPECT_NEAR (actual.at (id), value, 1.0e-6f) << what << ": " << id;
    }
}
}

// A host restores on its loader thread while its UI thread, the message
// thread, waits for that thread; right after the restore it sets values of
// its own (its automation, or its own parameter restore after the state).
// What the host set after the restore had returned wins, also once the
// message thread has caught up with the restore; every other restored value,
// a module's lock among them, plays from the next block on, whether or not
// the message thread has run meanwhile.
TEST (ProcessorBesideTheMessageThread, WhatAHostSetsAfterARestoreThatWaitsForTheMessageThreadWins)
{
    Bytes chunk;
    {
        auto donor = makeProcessor();
        setHostValue (*donor, cutoffId, 0.2f);
        setHostValue (*donor, delayMixId, 0.2f);
        setHostValue (*donor, delayFeedbackId, 0.3f);

        for (const char* module : { "5", "6" })
            donor->getPerInstanceState().getChildWithProperty (SN::VoiceId, module).setProperty (SN::TavoLock, 1, nullptr);

        chunk = saveState (*donor);
    }

    // The chunk's values, and what the host sets after the restore.
    const std::map<juce::String, float> afterTheHost {
        { cutoffId, 0.8f }, { delayMixId, 0.8f }, { delayFeedbackId, 0.3f }, { lockFiveId, 1.0f }, { lockSixId, 0.0f }
    };

    for (const bool live : { false, true })
    {
        SCOPED_TRACE (live ? "into a live instance" : "into a fresh instance");
        auto p = makeProcessor();
        ulka::test::prepare (*p, 48000.0, 64);

        if (live)
        {
            // Another state, played already.
            for (const auto& id : { cutoffId, delayMixId, delayFeedbackId })
                setHostValue (*p, id, 0.5f);

            p->getPerInstanceState().getChildWithProperty (SN::VoiceId, "3").setProperty (SN::TavoLock, 1, nullptr);
        }

        renderBlocks (*p, 4);

        std::map<juce::String, float> hostMeanwhile, playedMeanwhile;

        joinWithoutDispatching ([&]
        {
            restoreState (*p, chunk);
            setHostValue (*p, cutoffId, 0.8f);
            setHostValue (*p, delayMixId, 0.8f);
            setHostValue (*p, lockSixId, 0.0f);

            // This thread plays the host's audio thread now.
            renderBlocks (*p, 4);
            hostMeanwhile = hostValues (*p);
            playedMeanwhile = playedValues (*p);
        },
        hangLimitMs (1000.0), [] { return std::string ("restore"); });

        expectValues (hostMeanwhile, afterTheHost, "host parameters before the message thread ran");
        expectValues (playedMeanwhile, afterTheHost, "played before the message thread ran");

        letTheMessageThreadCatchUp();
        renderBlocks (*p, 4);

        expectValues (hostValues (*p), afterTheHost, "host parameters");
        expectValues (playedValues (*p), afterTheHost, "played");
        expectValues (savedValues (saveState (*p)), afterTheHost, "saved");
        EXPECT_EQ (moduleLocks (*p), fiveLocked);
    }
}
