// One measurement per run, for bench/compare_with_baseline.sh, which builds
// this same file against an older commit and runs both builds interleaved.
// It uses nothing but the processor's public face (parameters, blocks), so it
// compiles against either tree.
//
//   ulka_ratio_bench rt <block> <fx 0|1> <seconds>   chord held, fx on or off
//   ulka_ratio_bench idle <block> <fx 0|1> <seconds> no note
//   ulka_ratio_bench memory <instances>              resident growth, construction
//
// Each prints "key value" lines on stdout.

#include "BenchScene.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
using namespace ulka::bench;

double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}

double residentMegabytes()
{
    std::ifstream statm ("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double> (resident) * static_cast<double> (sysconf (_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Timing
{
    double cpuSeconds = 0.0;
    double worstBlockCpuMs = 0.0;
    double worstBlockWallMs = 0.0;
    double worstUnpreemptedCpuMs = 0.0;   // over blocks the thread ran through without being switched out
    double samples = 0.0;
};

// Thread CPU time rather than wall time, so that another process taking the
// core for a while does not count against us (the wall figure is printed too).
// With probe set, every block is timed on its own for the worst block; the
// probes cost three system calls a block, which at small blocks is a
// noticeable share of the total, so the throughput comes from a pass without
// them.
Timing render (UlkaAudioProcessor& p, int blockSize, double seconds, bool probe, const juce::MidiBuffer& firstMidi = {})
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi (firstMidi);
    const int blocks = std::max (1, static_cast<int> (seconds * benchRate / blockSize));

    Timing t;
    const double start = threadSeconds();

    for (int b = 0; b < blocks && ! probe; ++b)
    {
        p.processBlock (buffer, midi);
        midi.clear();
    }

    for (int b = 0; b < blocks && probe; ++b)
    {
        rusage r0 {}, r1 {};
        getrusage (RUSAGE_THREAD, &r0);
        const double c0 = threadSeconds();
        const auto w0 = Clock::now();
        p.processBlock (buffer, midi);
        const auto w1 = Clock::now();
        const double c1 = threadSeconds();
        getrusage (RUSAGE_THREAD, &r1);
        midi.clear();
        if (r1.ru_nivcsw == r0.ru_nivcsw)
            t.worstUnpreemptedCpuMs = std::max (t.worstUnpreemptedCpuMs, 1000.0 * (c1 - c0));
        t.worstBlockCpuMs = std::max (t.worstBlockCpuMs, 1000.0 * (c1 - c0));
        t.worstBlockWallMs = std::max (t.worstBlockWallMs, std::chrono::duration<double, std::milli> (w1 - w0).count());
    }

    t.cpuSeconds = threadSeconds() - start;
    t.samples = static_cast<double> (blocks) * blockSize;
    return t;
}

void printTiming (const Timing& t, int blockSize)
{
    const double budgetMs = 1000.0 * blockSize / benchRate;
    std::printf ("rt %.3f\n", t.samples / benchRate / t.cpuSeconds);
    std::printf ("ns_per_sample %.2f\n", t.cpuSeconds * 1e9 / t.samples);
    std::printf ("worst_cpu_ms %.4f\n", t.worstBlockCpuMs);
    std::printf ("worst_wall_ms %.4f\n", t.worstBlockWallMs);
    std::printf ("worst_budget_fraction %.4f\n", t.worstBlockCpuMs / budgetMs);
    std::printf ("worst_unpreempted_cpu_ms %.4f\n", t.worstUnpreemptedCpuMs);
    std::printf ("worst_unpreempted_budget_fraction %.4f\n", t.worstUnpreemptedCpuMs / budgetMs);
}

int usage()
{
    std::fprintf (stderr, "usage: ulka_ratio_bench rt|idle <block> <fx 0|1> <seconds> | memory <instances>\n");
    return 2;
}
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    const std::string mode = argc > 1 ? argv[1] : "";
    int result = 0;

    if ((mode == "rt" || mode == "idle") && argc == 5)
    {
        const int block = std::atoi (argv[2]);
        const bool effects = std::atoi (argv[3]) != 0;
        const double seconds = std::atof (argv[4]);
        auto p = makeSoundingInstance (block, effects);

        if (mode == "rt")
        {
            // The worst block includes the chord's start.
            const auto attack = render (*p, block, 0.5, true, chord (true));
            auto held = render (*p, block, seconds, false);
            const auto probed = render (*p, block, seconds, true);
            held.worstBlockCpuMs = std::max (probed.worstBlockCpuMs, attack.worstBlockCpuMs);
            held.worstBlockWallMs = std::max (probed.worstBlockWallMs, attack.worstBlockWallMs);
            held.worstUnpreemptedCpuMs = std::max (probed.worstUnpreemptedCpuMs, attack.worstUnpreemptedCpuMs);
            printTiming (held, block);
        }
        else
        {
            auto idle = render (*p, block, seconds, false);
            const auto probed = render (*p, block, seconds, true);
            idle.worstBlockCpuMs = probed.worstBlockCpuMs;
            idle.worstBlockWallMs = probed.worstBlockWallMs;
            idle.worstUnpreemptedCpuMs = probed.worstUnpreemptedCpuMs;
            printTiming (idle, block);
        }
    }
    else if (mode == "memory" && argc == 3)
    {
        // Every instance is prepared and plays the chord with fx for six
        // seconds, long enough for every delay ring to have been written
        // through, so that its memory counts as a host would see it.
        const int count = std::max (2, std::atoi (argv[2]));
        std::vector<std::unique_ptr<UlkaAudioProcessor>> instances;
        std::vector<double> constructionMs, resident;
        resident.push_back (residentMegabytes());

        for (int i = 0; i < count; ++i)
        {
            const auto c0 = Clock::now();
            auto p = std::make_unique<UlkaAudioProcessor>();
            constructionMs.push_back (std::chrono::duration<double, std::milli> (Clock::now() - c0).count());
            p->setPlayConfigDetails (0, 2, benchRate, 512);
            p->prepareToPlay (benchRate, 512);
            setHostValue (*p, "DelayBypass", 1.0f);
            setHostValue (*p, "DelaySplit", 1.0f);
            setHostValue (*p, "MatrixReverbSplit", 1.0f);
            render (*p, 512, 6.0, false, chord (true));
            instances.push_back (std::move (p));
            resident.push_back (residentMegabytes());
        }

        std::vector<double> later (constructionMs.begin() + 1, constructionMs.end());
        std::sort (later.begin(), later.end());
        std::printf ("first_construction_ms %.2f\n", constructionMs.front());
        std::printf ("later_construction_ms %.2f\n", later[later.size() / 2]);
        std::printf ("first_instance_mb %.2f\n", resident[1] - resident[0]);
        std::printf ("additional_instance_mb %.2f\n", (resident.back() - resident[1]) / (count - 1));
    }
    else
    {
        result = usage();
    }

    juce::DeletedAtShutdown::deleteAll();
    return result;
}
