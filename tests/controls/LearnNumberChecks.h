#pragma once

#include "support/PixelChecks.h"

#include <gtest/gtest.h>

#include <functional>

namespace ulka::test
{
// Checks that a learn number of two or three digits, drawn in the colour
// that match picks out, reads whole: inside area with a pixel to spare on
// every side (not cut by the control's edge), tall enough to read, and not
// shortened to a digit and an ellipsis (the right half of the ink reaches up
// into its top third, as the last digit does and dots do not).
inline void expectLearnNumberReads (const juce::Image& image, juce::Rectangle<int> area,
                                    const std::function<bool (juce::Colour)>& match, int minimumHeight = 6)
{
    const auto ink = boundsOfPixels (image, image.getBounds(), match);
    ASSERT_FALSE (ink.isEmpty()) << "no number drawn";
    EXPECT_TRUE (area.reduced (1).contains (ink)) << ink.toString() << " not inside " << area.toString();
    EXPECT_GE (ink.getHeight(), minimumHeight);
    EXPECT_GE (ink.getWidth(), ink.getHeight() / 2);

    const auto rightHalf = ink.withLeft (ink.getCentreX() + 1);
    EXPECT_GT (countPixels (image, rightHalf.withHeight (juce::jmax (1, ink.getHeight() / 3)), match), 0)
        << "the last digit is missing";
}
}
