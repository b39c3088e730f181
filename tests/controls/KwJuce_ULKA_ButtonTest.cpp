/*
 * Tests three button controls by rendering them and reading pixels at fixed points, and by sending
 * mouse events. For the ULKA button, the face colour, shadow and caption follow toggle, value,
 * pressed and showText, and the body needs room beyond its shadow margin. The diagonal button
 * fills one corner with a colour chosen by its value and casts a shadow only with a margin. The
 * MIDI drag button is checked for how many export messages each press sends.
 */
#include "controls/ButtonTestSupport.h"
#include "controls/KwJuce_DiagonalButton.h"
#include "controls/KwJuce_ULKA_Button.h"
#include "controls/KwJuce_ULKA_MidiDragButton.h"
#include "support/PixelChecks.h"

#include <gtest/gtest.h>

using ulka::test::click;
using ulka::test::MessageLog;
using ulka::test::mouseAt;
using ulka::test::near;
using ulka::test::renderComponent;

namespace
{
// Base colours from which the expected unlit and lit face colours are built.
const juce::Colour faceGrey { 0xff9d9e93 };
const juce::Colour amber { 0xfff8d576 };
}

//==============================================================================
TEST (KwJuceULKAButton, DrawsNothingWithoutRoomForItsBody)
{
    struct Case { int w, h, shadow; };

    // Height 0; height exactly twice the shadow margin; width exactly twice it.
    for (const auto c : { Case { 60, 0, 1 }, Case { 60, 6, 3 }, Case { 6, 30, 3 } })
    {
        KwJuce_ULKA_Button button;
        button.setBounds (0, 0, c.w, c.h);
        // In each case the margin leaves the body no room on one axis. Caption and learn mode are
        // turned on too, and still nothing may be drawn.
        button.shadowSize = c.shadow;
        button.showText = true;
        button.text = "SAVE";
        button.font = KwJuce_View::getOptimaFont().withHeight (12.0f);
        button.learnMode = true;
        // The 80 × 40 canvas is larger than every button tried, and it must stay blank.
        EXPECT_TRUE (ulka::test::isBlank (ulka::test::paintOnCanvas (button, 80, 40))) << c.w << " x " << c.h;
    }
}

TEST (KwJuceULKAButton, LitLookAndShadowFollowToggleValueAndPress)
{
    // The face colour at its centre: the face, the 20 % veil of the default
    // on colour, then the lit colour with the centre of the white glow, or
    // the centre of the grey-to-white sheen.
    const auto veiled = faceGrey.overlaidWith (juce::Colour (0x33ffffff));
    const auto litCentre = amber.overlaidWith (juce::Colour (0x80ffffff));
    const auto darkCentre = veiled.overlaidWith (juce::Colour (0x1a808080));

    struct Case
    {
        const char* name;
        bool toggle;
        float value;
        bool pressed, lit, shadow;
    };

    // Only an unpressed toggle that is off casts a shadow. A momentary button at value 1 stays
    // unlit, and only a held one lights.
    const Case cases[] {
        { "toggle off", true, 0, false, false, true },
        { "toggle on", true, 1, false, true, false },
        { "toggle off, pressed", true, 0, true, false, false },
        { "momentary at maximum", false, 1, false, false, false }, // the shadow follows the value
        { "momentary, held", false, 0, true, true, false },
    };

    for (const auto& c : cases)
    {
        KwJuce_ULKA_Button button;
        button.setBounds (0, 0, 80, 30);
        button.shadowSize = 3; // body 74 x 24 from the top; shadow radius 2 below it
        button.toggle = c.toggle;
        button.value = c.value;
        button.pressed = c.pressed;
        const auto image = renderComponent (button);

        // (40, 12) is the face centre, compared within 4 per channel. (40, 25) lies below the
        // 24-high body, in the shadow band.
        EXPECT_TRUE (near (image.getPixelAt (40, 12), c.lit ? litCentre : darkCentre, 4)) << c.name;
        EXPECT_EQ (image.getPixelAt (40, 25).getAlpha() > 0, c.shadow) << c.name;
        // The frame hangs from the top edge: nothing above the face is margin.
        EXPECT_EQ (image.getPixelAt (40, 0).getAlpha(), 255) << c.name;
    }
}

TEST (KwJuceULKAButton, AMomentaryButtonIsLitExactlyWhileHeld)
{
    KwJuce_ULKA_Button button;
    button.setBounds (0, 0, 80, 30);
    button.toggle = false;
    // The face counts as lit when its centre's red channel is above 240.
    const auto isLit = [&button] { return renderComponent (button).getPixelAt (40, 12).getRed() > 240; };

    EXPECT_FALSE (isLit());
    button.mouseDown (mouseAt (button, 40, 12));
    EXPECT_TRUE (isLit());
    button.mouseUp (mouseAt (button, 40, 12));
    EXPECT_EQ (button.value, 1.0f); // the release still toggles the value...
    EXPECT_FALSE (isLit());         // ...but only the press lights it
}

TEST (KwJuceULKAButton, CaptionIsDrawnInTheFaceOnlyWhenShown)
{
    KwJuce_ULKA_Button button;
    button.setBounds (0, 0, 120, 40);
    button.text = "COPY";
    button.textColour = juce::Colours::black;
    button.font = KwJuce_View::getOptimaFont().withHeight (20.0f);
    const auto inked = [&button]
    {
        const auto image = renderComponent (button);
        // Counts pixels darker than 0.3 in the box x 20..100, y 8..30, where the caption sits.
        return ulka::test::countPixels (image, { 20, 8, 80, 22 }, [] (juce::Colour c) { return c.getBrightness() < 0.3f; });
    };

    // Until showText is set the caption leaves no dark pixel; once it is set, more than 40 appear.
    EXPECT_EQ (inked(), 0);
    button.showText = true;
    EXPECT_GT (inked(), 40);
}

//==============================================================================
TEST (KwJuceDiagonalButton, FillsTheChosenCornerWithTheValueColour)
{
    struct Case
    {
        bool bottomRight;
        float value;
        juce::Point<int> inner, rim, opposite;
    };

    // 60 x 40, no shadow, inset 2: the rim is the outer triangle's 2-pixel band.
    const Case cases[] {
        { false, 0, { 8, 8 }, { 1, 20 }, { 55, 35 } },
        { false, 1, { 8, 8 }, { 20, 1 }, { 55, 35 } },
        { true, 0, { 51, 31 }, { 58, 20 }, { 4, 4 } },
        { true, 1, { 51, 31 }, { 30, 38 }, { 4, 4 } },
    };

    // inner lies inside the filled corner, rim in the outer band, and opposite in the unfilled
    // half.
    for (const auto& c : cases)
    {
        KwJuce_DiagonalButton button;
        button.setBounds (0, 0, 60, 40);
        button.bottomRight = c.bottomRight;
        button.value = c.value;
        button.learnMode = true; // draws no learn overlay
        const auto image = renderComponent (button);
        const auto label = juce::String (c.bottomRight ? "bottom-right " : "top-left ") + juce::String (c.value);

        // Value 1 fills with amber and value 0 with a grey. The rim is faceGrey at either value,
        // and the opposite corner stays transparent.
        EXPECT_EQ (image.getPixelAt (c.inner.x, c.inner.y), c.value == 1 ? juce::Colour (0xfff8d576) : juce::Colour (0xffa2999e)) << label;
        EXPECT_EQ (image.getPixelAt (c.rim.x, c.rim.y), juce::Colour (0xff9d9e93)) << label;
        EXPECT_EQ (image.getPixelAt (c.opposite.x, c.opposite.y).getAlpha(), 0) << label;
    }
}

TEST (KwJuceDiagonalButton, CastsAShadowOnlyWithAMarginAndWhileNotPressed)
{
    struct Case { int shadow; bool pressed, expected; };

    // Only a margin of 3 on a button that is not pressed leaves shadow at the test pixel.
    for (const auto c : { Case { 0, false, false }, Case { 3, false, true }, Case { 3, true, false } })
    {
        KwJuce_DiagonalButton button;
        button.setBounds (0, 0, 60, 40); // shadow radius 0.08 h = 3
        button.shadowSize = c.shadow;
        button.pressed = c.pressed;
        const auto image = renderComponent (button);
        // Just beyond the long edge, which crosses the middle row at x = 30.
        EXPECT_EQ (image.getPixelAt (33, 20).getAlpha() > 0, c.expected) << c.shadow << (c.pressed ? " pressed" : "");
    }
}

//==============================================================================
TEST (KwJuceULKAMidiDragButton, AsksForOneExportPerPress)
{
    // A momentary drag button; log records its action messages.
    KwJuce_ULKA_MidiDragButton drag;
    drag.setBounds (0, 0, 80, 30);
    drag.toggle = false;
    MessageLog log (drag);

    // A click without movement: no export, only the button's own toggle.
    click (drag);
    // A click with no movement sends nothing but still toggles the value to 1.
    EXPECT_EQ (log.take(), "");
    EXPECT_EQ (drag.value, 1.0f);

    struct Case { const char* name; bool locked, learn; int drags; };

    // Each press gives exactly one "midiDrag" message, whether 2 or 5 drag steps follow, and also
    // when locked or in learn mode.
    for (const auto c : { Case { "plain", false, false, 5 }, Case { "again", false, false, 2 },
                          Case { "locked", true, false, 3 }, Case { "learn mode", false, true, 3 } })
    {
        drag.locked = c.locked;
        drag.learnMode = c.learn;
        drag.mouseDown (mouseAt (drag, 10, 10));

        for (int i = 1; i <= c.drags; ++i)
            drag.mouseDrag (mouseAt (drag, 10.0f + 12.0f * (float) i, 10));

        drag.mouseUp (mouseAt (drag, 70, 10));
        EXPECT_EQ (log.take(), "midiDrag") << c.name;
    }
}
