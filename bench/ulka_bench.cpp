// Offline render benchmark: run by hand, never as a test.
// Prints the real-time factor (audio seconds per CPU second) and the worst
// block time against the block's real-time budget.

#include "processor/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace
{
using Clock = std::chrono::steady_clock;

struct Result
{
    double realTimeFactor = 0.0;
    double nsPerSample = 0.0;
    double worstBlockMs = 0.0;
    double budgetMs = 0.0;
};

Result render (UlkaAudioProcessor& p, double sampleRate, int blockSize, double seconds)
{
    p.setPlayConfigDetails (0, 2, sampleRate, blockSize);
    p.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto totalBlocks = static_cast<int> (seconds * sampleRate / blockSize);

    double worst = 0.0;
    const auto start = Clock::now();

    for (int b = 0; b < totalBlocks; ++b)
    {
        const auto t0 = Clock::now();
        p.processBlock (buffer, midi);
        const auto t1 = Clock::now();
        worst = std::max (worst, std::chrono::duration<double, std::milli> (t1 - t0).count());
    }

    const double elapsed = std::chrono::duration<double> (Clock::now() - start).count();
    const double audio = static_cast<double> (totalBlocks) * blockSize / sampleRate;
    p.releaseResources();

    Result r;
    r.realTimeFactor = elapsed > 0.0 ? audio / elapsed : 0.0;
    r.nsPerSample = elapsed * 1e9 / (static_cast<double> (totalBlocks) * blockSize);
    r.worstBlockMs = worst;
    r.budgetMs = 1000.0 * blockSize / sampleRate;
    return r;
}
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    const auto c0 = Clock::now();
    auto processor = std::make_unique<UlkaAudioProcessor>();
    const double constructMs = std::chrono::duration<double, std::milli> (Clock::now() - c0).count();
    std::printf ("construction: %.1f ms\n", constructMs);

    std::printf ("%-28s %12s %12s %14s %12s\n", "scenario", "RT factor", "ns/sample", "worst block", "budget");
    for (const int block : { 64, 512, 2048 })
    {
        const auto r = render (*processor, 48000.0, block, 20.0);
        char name[64];
        std::snprintf (name, sizeof (name), "idle, 48 kHz, block %d", block);
        std::printf ("%-28s %12.1f %12.2f %11.4f ms %9.3f ms\n", name, r.realTimeFactor, r.nsPerSample, r.worstBlockMs, r.budgetMs);
    }

    processor.reset();
    juce::DeletedAtShutdown::deleteAll();
    return 0;
}
