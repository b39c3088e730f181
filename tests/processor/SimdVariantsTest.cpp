#include "engine/dsp/Simd.h"
#include "support/ReferenceScene.h"
#include "support/SimdVariants.h"

#include <gtest/gtest.h>

namespace
{
namespace simd = kestrow::simd;

using ulka::test::firstBitDifference;
using ulka::test::RestoreSimdVariant;
} // namespace

// Every kernel built for AVX2 and for any x86-64 gives the same bits: the
// whole processor (voices with their filter lanes, envelopes and pan lines,
// the delay, the reverb and the output clipper) renders the reference scene
// with the plain variants and with the AVX2 ones, at a short and a long
// block, and the two renders agree sample for sample. Each component's
// reference test also runs both variants over paths this scene does not
// reach.
TEST (SimdVariants, PlainAndAvx2KernelsRenderTheSameBits)
{
    const RestoreSimdVariant restore;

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
        EXPECT_EQ (firstBitDifference (plain, avx2), -1) << "blocks of " << block;
    }
}

TEST (SimdVariants, Avx2IsOnlyChosenWhereTheProcessorHasIt)
{
    const RestoreSimdVariant restore;

    EXPECT_EQ (simd::chooseAvx2 (true), simd::avx2Available());
    EXPECT_EQ (simd::avx2Chosen(), simd::avx2Available());
    EXPECT_TRUE (simd::chooseAvx2 (false));
    EXPECT_FALSE (simd::avx2Chosen());
}
