#include "controls/ButtonTestSupport.h"
#include "controls/KwJuce_ULKA_LED.h"
#include "support/PixelChecks.h"

#include <gtest/gtest.h>

using ulka::test::MessageLog;
using ulka::test::mouseAt;
using ulka::test::renderComponent;

namespace
{
struct LedFixture : ::testing::Test
{
    LedFixture()
    {
        led.setBounds (0, 0, 40, 40);
        led.addListener (&listener);
        led.valueCallback = [this] (float v)
        {
            // What the lamp shows while its owner is told.
            calls.add (juce::String (v) + "@" + juce::String (led.value));
        };
    }

    void press() { led.mouseDown (mouseAt (led, 20, 20)); }
    void release() { led.mouseUp (mouseAt (led, 20, 20)); }

    KwJuce_ULKA_LED led;
    ulka::test::ListenerCount listener;
    juce::StringArray calls;
    MessageLog log { led };
};
}

TEST_F (LedFixture, UsesTheLedPictureOfTheImageSet)
{
    const Images images;
    EXPECT_EQ (led.image, images.led);
    EXPECT_EQ (led.image.getWidth(), 2 * led.image.getHeight());
}

TEST_F (LedFixture, FortyPixelLampGeometry)
{
    led.image = ulka::test::twoFramePicture();
    const auto image = renderComponent (led);
    EXPECT_EQ (led.shadowSize, 4);

    // The picture covers (4, 0, 32, 32) exactly; the margin of 8 lies below it.
    const juce::Rectangle<int> picture (4, 0, 32, 32);
    EXPECT_EQ (ulka::test::countPixels (image, picture, [] (juce::Colour c) { return c == juce::Colours::red; }), 32 * 32);
    EXPECT_EQ (ulka::test::countPixels (image, { 0, 0, 40, 40 }, [] (juce::Colour c) { return c == juce::Colours::red; }), 32 * 32);

    // The circle of radius 10 at the centre casts a black shadow of radius 4,
    // one pixel down: it shows below the picture, not at the far sides.
    const auto below = image.getPixelAt (20, 33);
    EXPECT_GT (below.getAlpha(), 0);
    EXPECT_EQ (below.getRed(), 0);
    EXPECT_EQ (image.getPixelAt (20, 38).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (1, 36).getAlpha(), 0);

    led.setValue (1.0f);
    EXPECT_EQ (renderComponent (led).getPixelAt (20, 16), juce::Colours::blue);
}

TEST_F (LedFixture, ZeroHeightDrawsNothing)
{
    led.setBounds (0, 0, 40, 0);
    led.shadowSize = 3;
    EXPECT_TRUE (ulka::test::isBlank (ulka::test::paintOnCanvas (led, 40, 40)));
    EXPECT_EQ (led.shadowSize, 0);
}

TEST_F (LedFixture, PressAndReleaseAnnounceInOrder)
{
    press();
    EXPECT_TRUE (led.pressed);
    EXPECT_EQ (led.value, 1.0f);
    release();
    EXPECT_FALSE (led.pressed);
    EXPECT_EQ (led.value, 0.0f);

    // The owner hears the press before the lamp lights, the release after it went dark.
    EXPECT_EQ (calls.joinIntoString ("|"), "1@0|0@0");
    EXPECT_EQ (log.take(), "cg,1,-1|cg,0,-1");

    led.index = 5;
    press();
    release();
    EXPECT_EQ (log.take(), "cg,1,5|cg,0,5");

    // No gesture, no listener: owners act through the callback.
    EXPECT_EQ (listener.changes, 0);
}

TEST_F (LedFixture, LockedLampStillReportsItsRelease)
{
    led.locked = true;
    press();
    EXPECT_FALSE (led.pressed);
    EXPECT_EQ (led.value, 0.0f);
    EXPECT_EQ (log.take(), "");

    release();
    EXPECT_EQ (calls.joinIntoString ("|"), "0@0");
    EXPECT_EQ (log.take(), "cg,0,-1");
}

TEST_F (LedFixture, LearnModeReleaseCarriesTheUnchangedValue)
{
    led.setValue (1.0f); // lit by its owner, a sequencer step say
    led.learnMode = true;
    press();
    release();
    EXPECT_EQ (led.value, 1.0f);
    EXPECT_TRUE (calls.isEmpty());
    EXPECT_EQ (log.take(), "cg,1,-1");
}
