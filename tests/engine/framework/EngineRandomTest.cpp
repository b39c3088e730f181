/*
 * Tests the static EngineRandom generator. Values must stay in range and spread evenly, reseeding
 * must repeat a sequence, and skip must advance exactly as far as the same number of draws.
 * Concurrent draws from several threads must share one sequence. Every test reseeds first, because
 * all callers draw from the same generator state.
 */
#include "engine/framework/EngineRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

using kestrow::EngineRandom;

TEST (EngineRandom, StaysInRangeAndSpreadsEvenly)
{
    EngineRandom::reseed (2024);

    constexpr int draws = 160000;
    constexpr int bins = 16;
    int high[bins] {};
    int low[bins] {};
    double unitSum = 0.0;

    for (int n = 0; n < draws; ++n)
    {
        const auto v = EngineRandom::nextInt();
        ASSERT_LE (v, EngineRandom::maxValue);
        // Dividing by maxValue / bins + 1 sorts values into bins 0 to 15 by their top bits; the +1
        // keeps maxValue itself out of a 17th bin, since maxValue / (maxValue / 16 + 1) is always
        // below 16.
        ++high[v / (EngineRandom::maxValue / bins + 1)];
        // The remainder mod 16 checks the lowest four bits separately from the top ones.
        ++low[v % bins];

        const double u = EngineRandom::nextUnit();
        ASSERT_GE (u, 0.0);
        ASSERT_LE (u, 1.0);
        unitSum += u;
    }

    // Chi-square over 16 bins (15 degrees of freedom): 37.7 is the 0.1 % point.
    const auto chiSquare = [] (const int (&counts)[bins])
    {
        // Each bin expects 160000 / 16 = 10000 draws.
        const double expected = static_cast<double> (draws) / bins;
        double chi = 0.0;
        for (const int c : counts)
            chi += (c - expected) * (c - expected) / expected;
        return chi;
    };

    EXPECT_LT (chiSquare (high), 37.7) << "top bits";
    EXPECT_LT (chiSquare (low), 37.7) << "bottom bits";
    // Uniform values in [0, 1] average 0.5.
    EXPECT_NEAR (unitSum / draws, 0.5, 0.005);
}

TEST (EngineRandom, ReseedRepeatsTheSequence)
{
    EngineRandom::reseed (7);
    std::vector<std::uint32_t> first;
    for (int n = 0; n < 100; ++n)
        first.push_back (EngineRandom::nextInt());

    EngineRandom::reseed (7);
    for (int n = 0; n < 100; ++n)
        EXPECT_EQ (EngineRandom::nextInt(), first[static_cast<size_t> (n)]) << n;

    EngineRandom::reseed (8);
    // A different seed must change at least the first value.
    EXPECT_NE (EngineRandom::nextInt(), first[0]);
}

// Skipping n draws must land exactly where n draws would: the sequencer
// passes over the draws of samples whose value nobody reads.
TEST (EngineRandom, SkipMovesOnAsFarAsTheSameNumberOfDraws)
{
    // The counts run from no skip at all up to thousands of draws, each checked against the same
    // number of plain draws.
    for (const std::uint64_t count : { 0ull, 1ull, 2ull, 63ull, 511ull, 4096ull })
    {
        EngineRandom::reseed (31);
        for (std::uint64_t n = 0; n < count; ++n)
            EngineRandom::nextInt();
        const auto drawn = EngineRandom::nextInt();

        EngineRandom::reseed (31);
        EngineRandom::skip (count);
        EXPECT_EQ (EngineRandom::nextInt(), drawn) << count;
    }
}

TEST (EngineRandom, ConcurrentDrawsShareOneSequenceWithoutLosingOrRepeatingSteps)
{
    constexpr int threads = 4;
    constexpr int perThread = 20000;

    EngineRandom::reseed (99);
    std::vector<std::uint32_t> sequential;
    for (int n = 0; n < threads * perThread; ++n)
        sequential.push_back (EngineRandom::nextInt());

    // Every draw takes its own step of the shared counter, so the threads
    // between them see exactly the sequential draws, in some interleaving.
    EngineRandom::reseed (99);
    std::vector<std::vector<std::uint32_t>> perThreadDraws (threads);
    std::vector<std::thread> workers;
    for (auto& out : perThreadDraws)
        workers.emplace_back ([&out]
        {
            out.reserve (perThread);
            for (int n = 0; n < perThread; ++n)
                out.push_back (EngineRandom::nextInt());
        });

    for (auto& w : workers)
        w.join();

    std::vector<std::uint32_t> concurrent;
    for (const auto& out : perThreadDraws)
        concurrent.insert (concurrent.end(), out.begin(), out.end());

    // Sorting drops the interleaving, so equality checks only that each value came out as many
    // times as in the sequential run.
    std::sort (sequential.begin(), sequential.end());
    std::sort (concurrent.begin(), concurrent.end());
    EXPECT_EQ (concurrent, sequential);
}
