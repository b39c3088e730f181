/*
 * Exercises three image-button controls by painting each into an image with renderComponent and
 * checking chosen pixels, or by sending it mouse events directly. For the plain button the tests
 * check which frame of a two-frame picture is stretched over its bounds. For the ULKA button they
 * check the fill behind the picture, its built-in picture and shadow margin, its caption and what
 * a double click does. For the zoom selector they check how its three flags choose fill and frame,
 * and how clicks toggle its value and reach clickCallback. Each test builds its own control, so no
 * state carries from one to the next.
 */
#include "controls/ButtonTestSupport.h"
#include "controls/KwJuce_ImageButton.h"
#include "controls/KwJuce_ULKA_ImageButton.h"
#include "controls/KwJuce_ULKA_ZoomImageButton.h"
#include "support/PixelChecks.h"

#include <gtest/gtest.h>

using ulka::test::click;
using ulka::test::MessageLog;
using ulka::test::mouseAt;
using ulka::test::near;
using ulka::test::renderComponent;
using ulka::test::twoFramePicture;

namespace
{
// The instrument's lit and body colours as the square buttons fill with them.
const auto litFill = juce::Colour (0xfff8d576).withBrightness (1.0f).withMultipliedSaturation (0.8f);
// EXPECT_EQ compares rendered pixels to these colours exactly, so each one is built with the same
// brightness and saturation steps that the button's fill is expected to use.
const auto unlitFill = juce::Colour (0xff9d9e93).withBrightness (0.725f).withMultipliedSaturation (0.4f);
}

//==============================================================================
TEST (KwJuceImageButton, ShowsTheFrameOfItsStateOverTheWholeButton)
{
    KwJuce_ImageButton button;
    button.setBounds (0, 0, 30, 20);
    button.image = twoFramePicture();

    // 0.5 is included to show that only exactly 1.0 selects the second frame: expected is blue
    // only for 1.0, so a half value must still show red.
    for (const auto value : { 0.0f, 0.5f, 1.0f })
    {
        button.value = value;
        const auto image = renderComponent (button);
        const auto expected = value == 1.0f ? juce::Colours::blue : juce::Colours::red;

        // Corners and centre: the one frame, stretched, with nothing of the other.
        for (const auto where : { juce::Point<int> (0, 0), { 28, 18 }, { 15, 10 } })
            EXPECT_TRUE (near (image.getPixelAt (where.x, where.y), expected)) << value << " at " << where.toString();
    }

    // Without a picture only the learn overlay is drawn.
    button.image = {};
    // With the picture cleared the button paints nothing at all; switching learnMode on must then
    // leave marks, so the overlay is drawn whether or not there is a picture.
    EXPECT_TRUE (ulka::test::isBlank (renderComponent (button)));
    button.learnMode = true;
    EXPECT_FALSE (ulka::test::isBlank (renderComponent (button)));
}

//==============================================================================
TEST (KwJuceULKAImageButton, FillsBehindThePictureByItsLitState)
{
    struct Case
    {
        const char* name;
        bool toggle;
        float value;
        bool pressed;
        juce::Colour fill;
    };

    // A toggle lights by value alone, so held but off stays unlit; a momentary button lights by
    // pressed alone, so value 1 with no press stays unlit.
    const Case cases[] {
        { "off", true, 0, false, unlitFill },
        { "on", true, 1, false, litFill },
        { "held toggle", true, 0, true, unlitFill },
        { "momentary at maximum", false, 1, false, unlitFill },
        { "momentary, held", false, 0, true, litFill },
    };

    for (const auto& c : cases)
    {
        KwJuce_ULKA_ImageButton button;
        button.setBounds (0, 0, 40, 40);
        // The picture is cleared so that the centre pixel shows the fill alone.
        button.image = {};
        button.toggle = c.toggle;
        button.value = c.value;
        button.pressed = c.pressed;
        EXPECT_EQ (renderComponent (button).getPixelAt (20, 20), c.fill) << c.name;
    }
}

TEST (KwJuceULKAImageButton, ItsOwnPictureLetsTheFillShowThroughInTheShadowMargin)
{
    KwJuce_ULKA_ImageButton button;
    button.setBounds (0, 0, 48, 48);
    button.shadowSize = 4;
    // The built-in picture must be present at 2048 x 1024 before rendering, because the hue,
    // brightness and alpha checks below read from it.
    ASSERT_EQ (button.image.getWidth(), 2048);
    ASSERT_EQ (button.image.getHeight(), 1024);

    const auto dark = renderComponent (button);
    button.value = 1.0f;
    const auto lit = renderComponent (button);

    // The centre of the face takes the fill's hue through the translucent frame.
    const auto litCentre = lit.getPixelAt (24, 24);
    // When lit, red must exceed blue by more than 25 at the centre, so the fill's hue shows
    // through. When dark, red and blue must stay within 20 of each other, a near-neutral grey. The
    // lit centre must also be the brighter of the two.
    EXPECT_GT (litCentre.getRed() - litCentre.getBlue(), 25) << litCentre.toDisplayString (true);
    const auto darkCentre = dark.getPixelAt (24, 24);
    EXPECT_LT (std::abs (darkCentre.getRed() - darkCentre.getBlue()), 20) << darkCentre.toDisplayString (true);
    EXPECT_GT (litCentre.getBrightness(), darkCentre.getBrightness());

    // The picture stays inside the 4-pixel margin; the shadow falls in it.
    EXPECT_GT (dark.getPixelAt (24, 46).getAlpha(), 0);
    // With shadowSize 4 on a 48-pixel button, row 46 lies in the bottom margin and must be partly
    // transparent shadow, while row 43 is still opaque picture.
    EXPECT_LT (dark.getPixelAt (24, 46).getAlpha(), 255);
    EXPECT_EQ (dark.getPixelAt (24, 43).getAlpha(), 255);
}

TEST (KwJuceULKAImageButton, CaptionIsBlackAndDrawnOnlyWhenShown)
{
    KwJuce_ULKA_ImageButton button;
    button.setBounds (0, 0, 40, 40);
    button.image = {};
    button.text = "M";
    // ink counts pixels darker than brightness 0.15 over the whole 40 x 40 button; with no picture
    // the fill alone must give zero.
    const auto ink = [&button]
    {
        return ulka::test::countPixels (renderComponent (button), { 0, 0, 40, 40 },
                                        [] (juce::Colour c) { return c.getBrightness() < 0.15f; });
    };

    EXPECT_EQ (ink(), 0);
    // The text was set earlier, yet nothing dark was drawn until showText became true, so showText
    // alone gates the caption.
    button.showText = true;
    EXPECT_GT (ink(), 60); // a bold letter 28 pixels high
}

TEST (KwJuceULKAImageButton, DoubleClickNeitherResetsNorRemovesAMapping)
{
    KwJuce_ULKA_ImageButton button;
    button.setBounds (0, 0, 40, 40);
    ulka::test::ListenerCount listener;
    button.addListener (&listener);
    button.value = 1.0f;
    button.defaultValue = 0.0f;
    button.ccNumber = 12;

    for (const auto learn : { false, true })
    {
        button.learnMode = learn;
        // mouseAt with a click count of 2 builds a double-click event at the centre, which is sent
        // straight to the handler both outside and inside learn mode.
        button.mouseDoubleClick (mouseAt (button, 20, 20, {}, 2));
        EXPECT_EQ (button.value, 1.0f);
        EXPECT_EQ (button.ccNumber, 12);
    }

    // Neither listener callback may fire in either mode: the value never goes back to
    // defaultValue, and the mapping to CC 12 survives.
    EXPECT_EQ (listener.changes + listener.doubleClicks, 0);
}

//==============================================================================
TEST (KwJuceULKAZoomImageButton, FlagsChooseFillAndFrame)
{
    const auto pale = juce::Colours::white.withBrightness (0.9f);
    const juce::Colour amber { 0xfff8d576 };

    struct Case
    {
        bool all, selected, locked;
        juce::Colour fill;
        bool onFrame;
    };

    // When lockedIndicator is on, the fill is pale and the second frame shows, unless the selector
    // is selected without allSelected; that case gives plain amber. allSelected without the lock
    // gives full-brightness amber. With no flag set the fill is grey and the first frame shows.
    const Case cases[] {
        { true, true, true, pale, true },
        { true, false, true, pale, true },
        { true, true, false, amber.withBrightness (1.0f), false },
        { true, false, false, amber.withBrightness (1.0f), false },
        { false, true, true, amber, false },
        { false, true, false, amber, false },
        { false, false, true, pale, true },
        { false, false, false, juce::Colours::grey.withBrightness (0.725f), false },
    };

    for (const auto& c : cases)
    {
        KwJuce_ULKA_ZoomImageButton selector;
        selector.setBounds (0, 0, 40, 40);
        selector.allSelected = c.all;
        selector.selected = c.selected;
        selector.lockedIndicator = c.locked;
        const auto label = juce::String (c.all ? "all " : "") + (c.selected ? "selected " : "") + (c.locked ? "locked" : "");

        // The value does not enter the picture.
        for (const auto value : { 0.0f, 1.0f })
        {
            selector.value = value;
            // Each value is rendered twice: without a picture to read the fill, then with the
            // two-frame picture to read which frame was chosen. Neither result may depend on the
            // value.
            selector.image = {};
            EXPECT_EQ (renderComponent (selector).getPixelAt (20, 20), c.fill) << label;
            selector.image = twoFramePicture();
            EXPECT_EQ (renderComponent (selector).getPixelAt (20, 20), c.onFrame ? juce::Colours::blue : juce::Colours::red) << label;
        }
    }
}

TEST (KwJuceULKAZoomImageButton, TheShownModulesSelectorStaysOnAndStillCallsBack)
{
    KwJuce_ULKA_ZoomImageButton selector;
    selector.setBounds (0, 0, 40, 40);
    int calls = 0;
    selector.clickCallback = [&calls] { ++calls; };

    // While unselected, each click flips the value between 0 and 1 and calls clickCallback once.
    click (selector);
    EXPECT_EQ (selector.value, 1.0f);
    click (selector);
    EXPECT_EQ (selector.value, 0.0f);
    EXPECT_EQ (calls, 2);

    selector.selected = true;
    click (selector);
    EXPECT_EQ (selector.value, 1.0f); // selected but still off: it may be switched on
    click (selector);
    // Once the selector is selected and on, a further click and setValue(0) both leave the value
    // at 1, yet the click is still counted, bringing calls to 4.
    EXPECT_EQ (selector.value, 1.0f);
    selector.setValue (0.0f);
    EXPECT_EQ (selector.value, 1.0f);
    EXPECT_EQ (calls, 4);

    // Learn mode: the value stays, the owner still hears the click.
    selector.selected = false;
    selector.learnMode = true;
    click (selector);
    EXPECT_EQ (selector.value, 1.0f);
    EXPECT_EQ (calls, 5);
}
