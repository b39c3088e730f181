#include "support/ReferenceRender.h"
#include "support/ReferenceScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
double decibels (double ratio)
{
    return 20.0 * std::log10 (ratio);
}

double rms (const std::vector<float>& v, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double> (v[i]) * static_cast<double> (v[i]);
    return std::sqrt (sum / static_cast<double> (to - from));
}
}

// The render path may run its arithmetic differently (other summation orders,
// single-precision approximations in place of exact functions, shared tables),
// but what it plays must not change: the fixed scene, rendered by this build,
// nulls against the same scene rendered by the baseline build to at least
// 60 dB below the signal. The reference comes from
// bench/compare_with_baseline.sh --reference, run with ULKA_BASELINE set to
// the last commit before the render-path optimisations (cccccca0). When the
// instrument's sound changes on purpose, render it again from the commit
// before the change.
TEST (RenderNull, TheReferenceSceneMatchesTheBaselineRender)
{
    const auto file = juce::File (ULKA_TEST_DATA_DIR).getChildFile ("processor/golden/reference_scene.ukr");
    const auto reference = ulka::test::ReferenceRender::read (file);
    ASSERT_FALSE (reference.empty()) << "reference render missing or unreadable: " << file.getFullPathName();

    const auto render = ulka::test::ReferenceScene::render();
    ASSERT_EQ (render.size(), reference.size());

    std::vector<float> difference (render.size());
    for (std::size_t i = 0; i < render.size(); ++i)
        difference[i] = render[i] - reference[i];

    const double signal = rms (reference, 0, reference.size());
    ASSERT_GT (signal, 0.01) << "the scene should be clearly audible";
    const double overall = decibels (rms (difference, 0, difference.size()) / signal);
    EXPECT_LT (overall, -60.0);
    RecordProperty ("difference_db", std::to_string (overall));
    std::printf ("reference scene: difference %.1f dB below the signal\n", -overall);

    // No second may stray either, against the level of the scene as a
    // whole, so that a fault confined to the tail or the attack shows.
    const std::size_t second = 2 * 48000;
    for (std::size_t from = 0; from + second <= render.size(); from += second)
        EXPECT_LT (decibels (rms (difference, from, from + second) / signal), -60.0) << "second " << from / second;
}
