#include "engine/dsp/Simd.h"
#include "support/ReferenceScene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
namespace simd = kestrow::simd;

// The first sample at which two renders differ in their bits, or -1.
long firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        std::uint32_t x = 0, y = 0;
        std::memcpy (&x, &a[i], sizeof (x));
        std::memcpy (&y, &b[i], sizeof (y));
        if (x != y)
            return static_cast<long> (i);
    }
    return -1;
}

struct RestoreVariant
{
    ~RestoreVariant() { simd::chooseAvx2 (was); }
    const bool was = simd::avx2Chosen();
};
} // namespace

// Every kernel built for AVX2 and for any x86-64 gives the same bits: the
// whole processor (voices with their filter lanes, envelopes and pan lines,
// the delay, the reverb and the output clipper) renders the reference scene
// with the plain variants and with the AVX2 ones, at a short and a long
// block, and the two renders agree sample for sample.
TEST (SimdVariants, PlainAndAvx2KernelsRenderTheSameBits)
{
    const RestoreVariant restore;

    for (const int block : { 64, 2048 })
    {
        ASSERT_TRUE (simd::chooseAvx2 (false));
        ASSERT_FALSE (simd::avx2Chosen());
        const auto plain = ulka::test::ReferenceScene::render (block);

        if (! simd::avx2Available())
            GTEST_SKIP() << "this processor has no AVX2; only the plain variants ran";

        ASSERT_TRUE (simd::chooseAvx2 (true));
        ASSERT_TRUE (simd::avx2Chosen());
        const auto avx2 = ulka::test::ReferenceScene::render (block);

        ASSERT_EQ (plain.size(), avx2.size());
        EXPECT_EQ (firstDifference (plain, avx2), -1) << "blocks of " << block;
    }
}

TEST (SimdVariants, Avx2IsOnlyChosenWhereTheProcessorHasIt)
{
    const RestoreVariant restore;

    EXPECT_EQ (simd::chooseAvx2 (true), simd::avx2Available());
    EXPECT_EQ (simd::avx2Chosen(), simd::avx2Available());
    EXPECT_TRUE (simd::chooseAvx2 (false));
    EXPECT_FALSE (simd::avx2Chosen());
}
