#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

// The source of the modules' analogue drift: Gaussian white noise and the same
// noise through a pink filter, one pair of values per sample. The processor
// writes both into rings that every module reads at its own positions, so one
// generator serves all eight modules.
//
// Uniform draws come from the minimal-standard generator (x * 48271 mod
// 2^31 - 1), Gaussian values from the polar method, pink noise from Kellet's
// refined filter. Audio thread only after seeding; no allocation, no lock.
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
        state = multiplyModulo (state, multiplier);
        return state;
    }

    // Uniform in [0, 1) from two draws.
    double nextUniform() noexcept
    {
        const auto d1 = nextDraw();
        const auto d2 = nextDraw();
        return uniformOf (d1, d2);
    }

    // Standard normal value (polar method; every second value is cached).
    double nextGaussian() noexcept
    {
        if (hasCachedValue)
        {
            hasCachedValue = false;
            return cachedValue;
        }

        std::uint64_t x = state;
        double a = 0.0, b = 0.0, s = 0.0;

        do
            x = polarCandidate (x, a, b, s);
        while (! accepted (s));

        state = static_cast<std::uint32_t> (x);
        const double m = polarScale (s);
        cachedValue = b * m;
        hasCachedValue = true;
        return a * m;
    }

    // This sample's white and pink values.
    void next (double& white, double& pink) noexcept
    {
        white = nextGaussian() * deviation + mean;
        PinkFilter filter { b0, b1, b2, b3, b4, b5, b6 };
        pink = filter.step (white);
        filter.store (*this);
    }

    // The values of count calls of next(), into white[0 .. count) and
    // pink[0 .. count), leaving the same state behind. In three passes, so
    // that no chain waits on another: the polar method's accepted pairs
    // (without a branch on the acceptance), their scaling, the pink filter.
    void generate (double* white, double* pink, int count) noexcept
    {
        if (count <= 0)
            return;

        int first = 0;
        if (hasCachedValue)
        {
            hasCachedValue = false;
            white[first++] = cachedValue;
        }

        // Whole pairs land in place: a, b in white, s in pink until scaled.
        // An odd count leaves the last pair's second value in the cache.
        const int pairs = (count - first) / 2;
        std::uint64_t x = state;

        for (int filled = 0; filled < pairs;)
        {
            double a = 0.0, b = 0.0, s = 0.0;
            x = polarCandidate (x, a, b, s);

            const auto k = static_cast<std::size_t> (first + 2 * filled);
            white[k] = a;
            white[k + 1] = b;
            pink[k] = s;
            filled += accepted (s) ? 1 : 0;
        }

        for (int i = 0; i < pairs; ++i)
        {
            const auto k = static_cast<std::size_t> (first + 2 * i);
            const double m = polarScale (pink[k]);
            white[k] *= m;
            white[k + 1] *= m;
        }

        if (first + 2 * pairs < count)
        {
            double a = 0.0, b = 0.0, s = 0.0;
            do
                x = polarCandidate (x, a, b, s);
            while (! accepted (s));

            const double m = polarScale (s);
            white[count - 1] = a * m;
            cachedValue = b * m;
            hasCachedValue = true;
        }

        state = static_cast<std::uint32_t> (x);

        PinkFilter filter { b0, b1, b2, b3, b4, b5, b6 };
        const double scale = deviation, offset = mean;
        for (int i = 0; i < count; ++i)
        {
            const auto k = static_cast<std::size_t> (i);
            white[k] = white[k] * scale + offset;
            pink[k] = filter.step (white[k]);
        }
        filter.store (*this);
    }

    std::uint32_t state = 1;
    double mean = 0.0;
    double deviation = 0.1;
    double cachedValue = 0.0;
    bool hasCachedValue = false;
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, b3 = 0.0, b4 = 0.0, b5 = 0.0, b6 = 0.0;

private:
    static constexpr std::uint64_t multiplier = 48271;

    // x * factor mod 2^31 - 1 for x, factor below 2^31. Since 2^31 is 1
    // modulo 2^31 - 1, the high bits fold onto the low ones: twice brings
    // the product below 2^31 + 1, one subtraction into range.
    static constexpr std::uint32_t multiplyModulo (std::uint64_t x, std::uint64_t factor) noexcept
    {
        std::uint64_t t = x * factor;
        t = (t & modulus) + (t >> 31);
        t = (t & modulus) + (t >> 31);
        return static_cast<std::uint32_t> (t >= modulus ? t - modulus : t);
    }

    static constexpr std::uint64_t multiplierPower (int n) noexcept
    {
        std::uint64_t p = 1;
        for (int i = 0; i < n; ++i)
            p = multiplyModulo (p, multiplier);
        return p;
    }

    // The uniform value of two draws, exactly as nextUniform() forms it.
    static double uniformOf (std::uint32_t d1, std::uint32_t d2) noexcept
    {
        constexpr double range = modulus - 1.0; // draws - 1 span 0 .. range - 1
        const double x1 = d1 - 1.0;
        const double x2 = d2 - 1.0;
        return (x1 + x2 * range) / (range * range);
    }

    // One try of the polar method from generator state x: its four draws
    // come straight from x (x times the multiplier's first four powers), so
    // that they do not wait on one another. Returns the state after them.
    static std::uint64_t polarCandidate (std::uint64_t x, double& a, double& b, double& s) noexcept
    {
        constexpr auto p1 = multiplierPower (1), p2 = multiplierPower (2);
        constexpr auto p3 = multiplierPower (3), p4 = multiplierPower (4);
        const auto d1 = multiplyModulo (x, p1);
        const auto d2 = multiplyModulo (x, p2);
        const auto d3 = multiplyModulo (x, p3);
        const auto d4 = multiplyModulo (x, p4);
        a = 2.0 * uniformOf (d1, d2) - 1.0;
        b = 2.0 * uniformOf (d3, d4) - 1.0;
        s = a * a + b * b;
        return d4;
    }

    static bool accepted (double s) noexcept { return s > 0.0 && s <= 1.0; }

    static double polarScale (double s) noexcept { return std::sqrt (-2.0 * std::log (s) / s); }

    // The pink filter's state in locals, away from the buffers being
    // written, so that it stays in registers over a run.
    struct PinkFilter
    {
        double b0, b1, b2, b3, b4, b5, b6;

        double step (double w) noexcept
        {
            b0 = 0.99886 * b0 + 0.0555179 * w;
            b1 = 0.99332 * b1 + 0.0750759 * w;
            b2 = 0.96900 * b2 + 0.1538520 * w;
            b3 = 0.86650 * b3 + 0.3104856 * w;
            b4 = 0.55000 * b4 + 0.5329522 * w;
            b5 = -0.7616 * b5 - 0.0168980 * w;
            const double pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + 0.5362 * w;
            b6 = 0.115926 * w;
            return pink;
        }

        void store (DriftNoise& noise) const noexcept
        {
            noise.b0 = b0; noise.b1 = b1; noise.b2 = b2; noise.b3 = b3;
            noise.b4 = b4; noise.b5 = b5; noise.b6 = b6;
        }
    };
};
