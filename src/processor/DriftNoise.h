#pragma once

#include <cmath>
#include <cstdint>

// The source of the modules' analogue drift: Gaussian white noise and the same
// noise through a pink filter, one pair of values per sample. The processor
// writes both into rings that every module reads at its own positions, so one
// generator serves all eight modules.
//
// Uniform draws come from the minimal-standard generator (x * 48271 mod
// 2^31 - 1, by Schrage's method so nothing overflows), Gaussian values from
// the polar method, pink noise from Kellet's refined filter. Audio thread
// only after seeding; no allocation, no lock.
class DriftNoise
{
public:
    static constexpr std::uint32_t modulus = 2147483647u;

    // Any 32-bit value: reduced modulo 2^31 - 1, with 0 (the generator's fixed
    // point) replaced by 1.
    void seed (std::uint32_t seedValue) noexcept
    {
        state = seedValue % modulus;
        if (state == 0)
            state = 1;
    }

    // One draw in 1 .. 2^31 - 2.
    std::uint32_t nextDraw() noexcept
    {
        constexpr std::int64_t a = 48271, q = 44488, r = 3399;
        const auto x = static_cast<std::int64_t> (state);
        std::int64_t next = a * (x % q) - r * (x / q);
        if (next <= 0)
            next += modulus;
        state = static_cast<std::uint32_t> (next);
        return state;
    }

    // Uniform in [0, 1) from two draws.
    double nextUniform() noexcept
    {
        constexpr double range = modulus - 1.0; // draws - 1 span 0 .. range - 1
        const double x1 = nextDraw() - 1.0;
        const double x2 = nextDraw() - 1.0;
        return (x1 + x2 * range) / (range * range);
    }

    // Standard normal value (polar method; every second value is cached).
    double nextGaussian() noexcept
    {
        if (hasCachedValue)
        {
            hasCachedValue = false;
            return cachedValue;
        }

        double a = 0.0, b = 0.0, s = 0.0;

        do
        {
            a = 2.0 * nextUniform() - 1.0;
            b = 2.0 * nextUniform() - 1.0;
            s = a * a + b * b;
        }
        while (! (s > 0.0 && s <= 1.0));

        const double m = std::sqrt (-2.0 * std::log (s) / s);
        cachedValue = b * m;
        hasCachedValue = true;
        return a * m;
    }

    // This sample's white and pink values.
    void next (double& white, double& pink) noexcept
    {
        const double w = nextGaussian() * deviation + mean;

        b0 = 0.99886 * b0 + 0.0555179 * w;
        b1 = 0.99332 * b1 + 0.0750759 * w;
        b2 = 0.96900 * b2 + 0.1538520 * w;
        b3 = 0.86650 * b3 + 0.3104856 * w;
        b4 = 0.55000 * b4 + 0.5329522 * w;
        b5 = -0.7616 * b5 - 0.0168980 * w;
        pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + 0.5362 * w;
        b6 = 0.115926 * w;

        white = w;
    }

    std::uint32_t state = 1;
    double mean = 0.0;
    double deviation = 0.1;
    double cachedValue = 0.0;
    bool hasCachedValue = false;
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, b3 = 0.0, b4 = 0.0, b5 = 0.0, b6 = 0.0;
};
