#pragma once

#include <atomic>
#include <cstdint>

namespace kestrow
{
// The engine's one source of random numbers: table noise, tuning offsets,
// glide lengths, reset phases. It replaces the C library's rand(), which takes
// a lock and has a platform-dependent range. A splitmix64 step over one atomic
// counter: lock-free, safe from any thread, and a fixed sequence from start-up.
class EngineRandom
{
public:
    // Largest value nextInt() returns; draws are uniform over 0..maxValue.
    static constexpr std::uint32_t maxValue = 0x7fffffffu;

    static std::uint32_t nextInt() noexcept
    {
        std::uint64_t z = counter().fetch_add (gamma, std::memory_order_relaxed) + gamma;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        return static_cast<std::uint32_t> (z >> 33);
    }

    // nextInt() scaled by its maximum: uniform in [0, 1], both ends included,
    // as rand() / RAND_MAX would be.
    static double nextUnit() noexcept
    {
        return static_cast<double> (nextInt()) / static_cast<double> (maxValue);
    }

    // Moves the sequence on by count draws at once, as if they had been taken.
    static void skip (std::uint64_t count) noexcept
    {
        counter().fetch_add (count * gamma, std::memory_order_relaxed);
    }

    // Restarts the sequence; for tests that need repeatable draws.
    static void reseed (std::uint64_t seed) noexcept
    {
        counter().store (seed, std::memory_order_relaxed);
    }

private:
    static constexpr std::uint64_t gamma = 0x9e3779b97f4a7c15ull;

    static std::atomic<std::uint64_t>& counter() noexcept
    {
        static std::atomic<std::uint64_t> state { 0x2545f4914f6cdd1dull };
        return state;
    }
};
}
