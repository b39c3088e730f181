// Instance life-cycle benchmark: run by hand, never as a test. A worker
// thread builds N instances, restores a saved state into each, then releases
// them all, as a host's project loader does; meanwhile this thread, the
// message thread, either (a) dispatches messages, or (b) waits for the worker
// without dispatching, as a host's UI thread joining its loader does. Prints
// the time of both phases per instance in each case, and what waiting costs
// on top of dispatching.
//
//   ulka_lifecycle_bench [instances, 10 by default] [rounds, 1 by default]
//
// Runs with HOME (and the XDG folders and TMPDIR) in a fresh temporary folder,
// so that no user's files are read or written and every round starts alike.

#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

struct Times
{
    double buildAndRestoreMs = 0.0;
    double releaseMs = 0.0;
};

// The worker's whole run: every instance built and restored, then every one
// released.
Times runWorker (int instances, const juce::MemoryBlock& chunk)
{
    Times times;
    std::vector<std::unique_ptr<UlkaAudioProcessor>> built;

    const auto start = Clock::now();

    for (int i = 0; i < instances; ++i)
    {
        built.push_back (std::make_unique<UlkaAudioProcessor>());
        built.back()->setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
    }

    times.buildAndRestoreMs = msSince (start);

    const auto releaseStart = Clock::now();
    built.clear();
    times.releaseMs = msSince (releaseStart);
    return times;
}

void dispatchFor (double ms)
{
    const auto start = Clock::now();

    while (msSince (start) < ms)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

Times runWhileDispatching (int instances, const juce::MemoryBlock& chunk)
{
    auto result = std::async (std::launch::async, [&] { return runWorker (instances, chunk); });

    while (result.wait_for (std::chrono::milliseconds (0)) != std::future_status::ready)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    return result.get();
}

Times runWhileWaiting (int instances, const juce::MemoryBlock& chunk)
{
    // The worker never needs the message thread to go on, so the plain wait
    // ends; what it left for the message thread is handled afterwards.
    auto result = std::async (std::launch::async, [&] { return runWorker (instances, chunk); });
    result.wait();
    return result.get();
}

void print (const char* how, const Times& t, int instances)
{
    std::printf ("  %-34s build+restore %8.1f ms (%6.1f per instance)   release %7.1f ms (%6.1f per instance)\n",
                 how, t.buildAndRestoreMs, t.buildAndRestoreMs / instances, t.releaseMs, t.releaseMs / instances);
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

std::string makeTemporaryHome()
{
    char pattern[] = "/tmp/ulka-lifecycle-bench-XXXXXX";
    const char* folder = mkdtemp (pattern);
    return folder != nullptr ? std::string (folder) : std::string();
}
}

int main (int argc, char* argv[])
{
    const int instances = argc > 1 ? std::max (1, std::atoi (argv[1])) : 10;
    const int rounds = argc > 2 ? std::max (1, std::atoi (argv[2])) : 1;

    const auto home = makeTemporaryHome();

    if (home.empty())
    {
        std::fprintf (stderr, "no temporary folder for HOME\n");
        return 1;
    }

    for (const char* variable : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "TMPDIR" })
        setenv (variable, home.c_str(), 1);

    {
        juce::ScopedJuceInitialiser_GUI juce;

        // The chunk a host restores: a saved instance's state.
        juce::MemoryBlock chunk;
        {
            UlkaAudioProcessor donor;
            donor.getStateInformation (chunk);
        }

        // One instance first, so that the first round does not pay for what
        // the process sets up once (the shared wavetables, the folders).
        runWhileDispatching (1, chunk);
        dispatchFor (200.0);

        std::printf ("%d instances built and restored on a worker, then released; %d round(s)\n", instances, rounds);

        // What waiting costs per instance in each round; their median is
        // printed last, as a busy machine makes single rounds scatter.
        std::vector<double> extraBuild, extraRelease, extraTogether;

        for (int round = 1; round <= rounds; ++round)
        {
            std::printf ("round %d\n", round);

            const auto dispatching = runWhileDispatching (instances, chunk);
            dispatchFor (200.0);
            print ("(a) message thread dispatches:", dispatching, instances);

            const auto waiting = runWhileWaiting (instances, chunk);
            dispatchFor (200.0);
            print ("(b) message thread waits:", waiting, instances);

            extraBuild.push_back ((waiting.buildAndRestoreMs - dispatching.buildAndRestoreMs) / instances);
            extraRelease.push_back ((waiting.releaseMs - dispatching.releaseMs) / instances);
            extraTogether.push_back (extraBuild.back() + extraRelease.back());
            std::printf ("  waiting costs per instance: build+restore %+.1f ms, release %+.1f ms, together %+.1f ms\n",
                         extraBuild.back(), extraRelease.back(), extraTogether.back());
        }

        std::printf ("median over %d round(s), waiting costs per instance: build+restore %+.1f ms, release %+.1f ms, "
                     "together %+.1f ms\n",
                     rounds, median (extraBuild), median (extraRelease), median (extraTogether));
    }

    juce::File (home).deleteRecursively();
    return 0;
}
