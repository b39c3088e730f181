#pragma once

#include "engine/dsp/Simd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace ulka::test
{
// The first element at which two renders differ in their bits, or -1.
template <typename T>
long firstBitDifference (const std::vector<T>& a, const std::vector<T>& b)
{
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (std::memcmp (&a[i], &b[i], sizeof (T)) != 0)
            return static_cast<long> (i);
    return a.size() == b.size() ? -1 : static_cast<long> (std::min (a.size(), b.size()));
}

// Puts back the kernel variant a test found.
struct RestoreSimdVariant
{
    ~RestoreSimdVariant() { kestrow::simd::chooseAvx2 (was); }
    const bool was = kestrow::simd::avx2Chosen();
};

// Renders with the plain kernels, then with the AVX2 ones where the
// processor has them (the whole-processor variant test says when it has
// not), requires the two to agree to the bit, channel by
// channel, and returns the plain render for the caller to judge. So one
// comparison against a reference holds for both variants.
template <typename Render>
auto onBothVariants (const std::string& what, Render&& render)
{
    const RestoreSimdVariant restore;

    kestrow::simd::chooseAvx2 (false);
    auto plain = render();

    if (kestrow::simd::chooseAvx2 (true))
    {
        const auto avx2 = render();
        EXPECT_EQ (avx2.size(), plain.size()) << what;
        for (std::size_t c = 0; c < plain.size() && c < avx2.size(); ++c)
            EXPECT_EQ (firstBitDifference (plain[c], avx2[c]), -1) << what << ", channel " << c << ": the AVX2 kernels differ";
    }
    return plain;
}
} // namespace ulka::test
