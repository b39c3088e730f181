/*
 * Checks that Images chooses between a small and a large image set by the width of a display area,
 * with 1920 as the first width that gets the large set. It also checks that two holders built for
 * the same width refer to the same decoded pixel data. PrimaryDisplay::userAreaOf is expected to
 * fall back to a 1920 x 1080 area when it has no display or an empty one, and the default Images
 * constructor follows PrimaryDisplay::userArea.
 */
#include "resources/Images.h"
#include "resources/PrimaryDisplay.h"

#include <gtest/gtest.h>

namespace
{
// Only the width varies, because only the width is expected to choose the set.
juce::Rectangle<int> display (int width) { return { 0, 0, width, 1080 }; }

// SCOPED_TRACE puts the slot name on any failure, and ASSERT_TRUE leaves this helper on an invalid
// image, so the size checks never run against a null image.
void expectSize (const juce::Image& image, int width, int height, const char* slot)
{
    SCOPED_TRACE (slot);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), width);
    EXPECT_EQ (image.getHeight(), height);
    EXPECT_TRUE (image.hasAlphaChannel());
}
}

TEST (Images, DisplayWidthChoosesTheSet)
{
    // 1919 sits one pixel below the boundary and 1920 sits on it, which pins the threshold at
    // width >= 1920.
    const Images small (display (1919));
    expectSize (small.led, 88, 44, "led");
    expectSize (small.productLogo, 107, 37, "product logo");
    expectSize (small.brandLogo, 196, 37, "brand logo");
    expectSize (small.logoGraphic, 30, 30, "logo graphic");
    expectSize (small.zoomLogoGraphic, 65, 65, "zoom logo graphic");
    // In the small set the zoom graphic is its own 65 px image, not the 30 px one.
    EXPECT_NE (small.logoGraphic, small.zoomLogoGraphic);

    const Images large (display (1920));
    expectSize (large.led, 176, 88, "led");
    expectSize (large.productLogo, 214, 74, "product logo");
    expectSize (large.brandLogo, 392, 74, "brand logo");
    expectSize (large.logoGraphic, 332, 308, "logo graphic");
    EXPECT_EQ (large.zoomLogoGraphic, large.logoGraphic) << "one decoded graphic serves both module sizes";

    // Retina-wide and tiny displays fall on the obvious sides.
    EXPECT_EQ (Images (display (3840)).led.getWidth(), 176);
    EXPECT_EQ (Images (display (800)).led.getWidth(), 88);
}

TEST (Images, HoldersShareOneDecodedCopy)
{
    // 2560 is above the threshold, so both holders take the large set.
    const Images first (display (2560));
    const Images second (display (2560));
    // juce::Image compares the decoded pixel data it refers to.
    EXPECT_EQ (first.led, second.led);
    EXPECT_EQ (first.productLogo, second.productLogo);
    EXPECT_EQ (first.brandLogo, second.brandLogo);
    EXPECT_EQ (first.logoGraphic, second.logoGraphic);

    // 1280 takes the small set, so its LED must differ from the large one.
    const Images small (display (1280));
    EXPECT_NE (small.led, first.led);
}

TEST (Images, NoPrimaryDisplayMeansAFullHDArea)
{
    EXPECT_EQ (PrimaryDisplay::userAreaOf (nullptr), juce::Rectangle<int> (0, 0, 1920, 1080));

    // A default-constructed Display is expected to give the same fallback as no display at all.
    juce::Displays::Display empty;
    EXPECT_EQ (PrimaryDisplay::userAreaOf (&empty), juce::Rectangle<int> (0, 0, 1920, 1080));

    juce::Displays::Display laptop;
    laptop.userArea = { 0, 25, 1440, 875 };
    EXPECT_EQ (PrimaryDisplay::userAreaOf (&laptop), laptop.userArea);

    // The default constructor follows whatever the desktop reports (or the fallback).
    const Images fromDesktop;
    // This mirrors the 1920 threshold against whatever area the desktop or the fallback gives.
    EXPECT_EQ (fromDesktop.led.getWidth(), PrimaryDisplay::userArea().getWidth() >= 1920 ? 176 : 88);
}
