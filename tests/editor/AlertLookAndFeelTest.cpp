/*
 * Paints the alert look-and-feel into transparent images and checks the result pixel by pixel.
 * paintAlert calls drawKw_Alert on an ARGB image cleared to transparent. The tests then count
 * pixels that match a predicate inside rectangles worked out from the box geometry that alertBox
 * returns: white for text, opaque for anything drawn at all, and near a colour for the frame and
 * the logo. ZUZ_StyleSheet::fontSizeMultiplier is a shared static, so the tests set it through
 * ScopedValue, and the painter and the expected box then see the same value.
 */
#include "controls/EmbeddedTypefaces.h"
#include "editor/lookandfeel/KwJuce_ULKA_AlertLF.h"
#include "editor/lookandfeel/ULKA_ZUZ_StyleSheet.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

using ulka::test::countPixels;
using ulka::test::near;

namespace
{
// boxFill is both the sheet's dark background and the box's inside; accent is the frame and the
// text colour; logoOrange is matched with a tolerance to find the logo's ink.
const juce::Colour boxFill { 0xff232320 };
const juce::Colour accent { 0xffe9e2d7 };
const juce::Colour logoOrange { 0xffe8672e };

// An empty logo image leaves the title's line free of logo ink, so text checks count only the
// title and message.
struct NoLogoAlertLF : KwJuce_ULKA_AlertLF
{
    juce::Image getAlertLogo() override { return {}; }
};

juce::Image paintAlert (KwJuce_ZUZ_LookAndFeel& lf, int width, int height,
                        const juce::String& title = "Clear MIDI CC Mappings",
                        const juce::String& message = "Do you really want to remove every MIDI CC mapping?")
{
    // The image starts fully transparent, so any opaque pixel is something the painter drew.
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    lf.drawKw_Alert (g, { 0, 0, width, height }, title, message);
    return image;
}

// The accent 0xe9e2d7 has brightness 233/255 = 0.914, under 0.95, and saturation 18/233 = 0.077,
// over 0.05, so the frame never counts as white text.
bool isWhite (juce::Colour c) { return c.getAlpha() == 255 && c.getBrightness() > 0.95f && c.getSaturation() < 0.05f; }
bool isOpaque (juce::Colour c) { return c.getAlpha() == 255; }
}

TEST (AlertLookAndFeel, StyleSheetPalette)
{
    ULKA_ZUZ_StyleSheet sheet;
    EXPECT_EQ (sheet.getMainAccentColour(), accent);
    EXPECT_EQ (sheet.getDarkBackgroundColour(), boxFill);
    EXPECT_EQ (sheet.getBackgroundColour(), juce::Colour (0xff31322d));
    EXPECT_EQ (sheet.getLightBackgroundColour(), juce::Colour (0xffe3e3e3));
    EXPECT_EQ (sheet.getTextColour(), accent);
    EXPECT_FLOAT_EQ (sheet.getCustomFont().getHeight(), 29.0f);
    EXPECT_FLOAT_EQ (ZUZ_StyleSheet::getOswaldFont().getHeight(), 39.0f);

    KwJuce_ULKA_AlertLF lf;
    EXPECT_EQ (lf.findColour (juce::ResizableWindow::backgroundColourId), boxFill);

    // A change announced by the sheet reaches the look-and-feel's colours.
    auto& ownSheet = dynamic_cast<ULKA_ZUZ_StyleSheet&> (lf.getStyleSheet());
    // The look-and-feel does not use the sheet's colour unchanged: grey 0x70 comes back as 0x50
    // only after onColoursChanged is called.
    ownSheet.background = juce::Colour (0xff707070);
    ASSERT_TRUE (ownSheet.onColoursChanged != nullptr);
    ownSheet.onColoursChanged();
    EXPECT_EQ (lf.findColour (juce::ResizableWindow::backgroundColourId), juce::Colour (0xff505050));
}

TEST (AlertLookAndFeel, BoxIsHalfTheAreaScaledByTheFontMultiplier)
{
    // The box is the area scaled by areaFraction times the multiplier and then centred: 1600 x 0.5
    // x 1.5 = 1200 wide, and x = (1600 - 1200) / 2 = 200.
    struct Case { float multiplier; juce::Rectangle<int> box; };
    const Case cases[] {
        { 1.0f, { 400, 250, 800, 500 } },
        { 1.5f, { 200, 125, 1200, 750 } },   // 75 % in each direction
        { 0.5f, { 600, 375, 400, 250 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.multiplier);
        // The painter reads the static multiplier itself instead of taking it as an argument, so
        // it must hold c.multiplier for the painted box to match c.box.
        ulka::test::ScopedValue<float> multiplier (ZUZ_StyleSheet::fontSizeMultiplier, c.multiplier);
        EXPECT_EQ (KwJuce_ZUZ_LookAndFeel::alertBox ({ 0, 0, 1600, 1000 }, KwJuce_ULKA_AlertLF::areaFraction, c.multiplier), c.box);

        NoLogoAlertLF lf;
        const auto image = paintAlert (lf, 1600, 1000);
        const auto& box = c.box;

        // Filled inside, frame in the accent colour on the edge, nothing outside.
        EXPECT_EQ (image.getPixelAt (box.getX() + 4, box.getBottom() - 5), boxFill);
        EXPECT_TRUE (near (image.getPixelAt (box.getX(), box.getCentreY()), accent));
        EXPECT_TRUE (near (image.getPixelAt (box.getRight() - 1, box.getCentreY()), accent));
        EXPECT_TRUE (near (image.getPixelAt (box.getCentreX(), box.getBottom() - 1), accent));
        // Each of the four strips above, below, left and right of the box must stay fully
        // transparent.
        EXPECT_EQ (countPixels (image, { 0, 0, 1600, box.getY() }, isOpaque), 0);
        EXPECT_EQ (countPixels (image, { 0, box.getBottom(), 1600, 1000 - box.getBottom() }, isOpaque), 0);
        EXPECT_EQ (countPixels (image, { 0, 0, box.getX(), 1000 }, isOpaque), 0);
        EXPECT_EQ (countPixels (image, { box.getRight(), 0, 1600 - box.getRight(), 1000 }, isOpaque), 0);
    }

    // The browser's own alert box takes 70 %.
    EXPECT_EQ (KwJuce_ZUZ_LookAndFeel::alertBox ({ 0, 0, 400, 200 }, 0.7f, 1.0f), juce::Rectangle<int> (60, 30, 280, 140));
}

TEST (AlertLookAndFeel, TitleAndMessageSitInTheirBands)
{
    NoLogoAlertLF lf;
    const auto image = paintAlert (lf, 800, 600);
    // Box (200, 150, 400, 300): title band y 165..210, message band y 240..345.
    EXPECT_GT (countPixels (image, { 300, 165, 200, 45 }, isWhite), 30) << "title";
    EXPECT_GT (countPixels (image, { 280, 240, 240, 105 }, isWhite), 100) << "message";
    // Rows 211 to 238 lie between the bands, x 204 to 595 inside the frame.
    EXPECT_EQ (countPixels (image, { 204, 211, 392, 28 }, isWhite), 0) << "gap between title and message";
    EXPECT_EQ (countPixels (image, { 204, 350, 392, 96 }, isWhite), 0) << "below the message";
    // Title centred: white pixels on both sides of the box's centre line.
    EXPECT_GT (countPixels (image, { 300, 165, 100, 45 }, isWhite), 10);
    EXPECT_GT (countPixels (image, { 400, 165, 100, 45 }, isWhite), 10);

    // A message too long for its band at 12 pixels takes the box's width
    // inside a margin of 0.05 (x 220..580), down to just above the buttons'
    // row (y 381), at a height of 12 or more: it never shrinks to a smudge.
    juce::String longMessage;
    // Forty words of the form "mappingN " overflow the message band at the full font height.
    for (int i = 0; i < 40; ++i)
        longMessage << "mapping" << i << " ";
    const auto crowded = paintAlert (lf, 800, 600, "Title", longMessage);
    EXPECT_GT (countPixels (crowded, { 220, 345, 360, 36 }, isWhite), 100) << "below the band";
    EXPECT_EQ (countPixels (crowded, { 204, 382, 392, 64 }, isWhite), 0) << "the buttons' row";
    EXPECT_EQ (countPixels (crowded, { 204, 240, 15, 141 }, isWhite), 0) << "left of the room";
    // This calls the painter's own layout rule with a starting height of 0.6 x 29 = 17.4, so the
    // font it settles on must lie between 12 and 17.4.
    const auto layout = KwJuce_ZUZ_LookAndFeel::layOutAlertMessage (longMessage, ZUZ_StyleSheet().getCustomFont().withHeight (0.6f * 29.0f),
                                                                   { 200, 150, 400, 300 }, KwJuce_ULKA_AlertLF::editorAlertStyle, false);
    EXPECT_GE (layout.font.getHeight(), 12.0f);
    EXPECT_LE (layout.font.getHeight(), 0.6f * 29.0f);
    // 0.05 of the box's width of 400 is 20, so the area starts at x 220 and is 360 wide; 240 + 141
    // ends at 381.
    EXPECT_EQ (layout.area, juce::Rectangle<int> (220, 240, 360, 141));
}

TEST (AlertLookAndFeel, MissingLogoStillGivesACompleteBox)
{
    KwJuce_ULKA_AlertLF withLogo;
    NoLogoAlertLF withoutLogo;
    const auto a = paintAlert (withLogo, 800, 600);
    const auto b = paintAlert (withoutLogo, 800, 600);

    // Logo at (box + 15) sized 2.5 s x s with s = bh / 6 = 50: (215, 165, 125, 50).
    const juce::Rectangle<int> logoArea { 215, 165, 125, 50 };
    auto logoInk = [] (juce::Colour c) { return c.getAlpha() == 255 && c != boxFill; };
    EXPECT_GT (countPixels (a, logoArea, logoInk), 200) << "the embedded logo is drawn";
    // The strip just right of the logo's rectangle and level with the box's top edge must hold no
    // logo orange.
    EXPECT_EQ (countPixels (a, { 341, 150, 60, 20 }, [] (juce::Colour c) { return near (c, logoOrange, 40); }), 0)
        << "the logo stays in its rectangle";
    // The width is cut to 80 (x 215..294) because logoInk also matches white, and the centred
    // title starts near x 300.
    EXPECT_EQ (countPixels (b, logoArea.withWidth (80), logoInk), 0);

    // Everything else is there.
    EXPECT_EQ (b.getPixelAt (210, 440), boxFill);
    EXPECT_TRUE (near (b.getPixelAt (200, 300), accent));
    EXPECT_GT (countPixels (b, { 300, 165, 200, 45 }, isWhite), 30);
    EXPECT_GT (countPixels (b, { 280, 240, 240, 105 }, isWhite), 100);
}

// The logo shares the title's line: the title keeps a gap to it and stays
// inside the box, in editors of several sizes. Checked once with the real
// logo (nothing white in the gap) and once with a logo of the same size that
// draws nothing (no title ink anywhere over the logo's rectangle).
TEST (AlertLookAndFeel, InWindowAlertTitleKeepsClearOfTheLogo)
{
    // A transparent image with the logo's 2.5 : 1 shape reserves the same room but draws nothing,
    // so any white over the logo's rectangle must be title ink.
    struct BlankLogoAlertLF : KwJuce_ULKA_AlertLF
    {
        juce::Image getAlertLogo() override { return juce::Image (juce::Image::ARGB, 250, 100, true); }
    };

    struct Case { int width, height; const char* title; };
    const Case cases[] {
        { 1600, 1000, "Clear MIDI CC Mappings" },
        { 1000, 640, "Clear MIDI CC Mappings" },
        { 1200, 700, "Replace every mapping of this instance" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        const auto box = KwJuce_ZUZ_LookAndFeel::alertBox ({ 0, 0, c.width, c.height }, KwJuce_ULKA_AlertLF::areaFraction, 1.0f);
        // For 1600 x 1000 the box is (400, 250, 800, 500) and s = 83.33, so the logo (415, 265,
        // 208.33, 83.33) rounds out to (415, 265, 209, 84).
        const auto s = (float) box.getHeight() / 6.0f;
        const auto logo = juce::Rectangle<float> ((float) box.getX() + 15.0f, (float) box.getY() + 15.0f, 2.5f * s, s)
                              .getSmallestIntegerContainer();
        // The title's line is the box's top quarter inside a 4-pixel inset, for example 125 rows
        // for a box 500 high.
        const juce::Rectangle<int> titleLine { box.getX() + 4, box.getY() + 4, box.getWidth() - 8, (int) (0.25f * (float) box.getHeight()) };

        KwJuce_ULKA_AlertLF real;
        const auto withLogo = paintAlert (real, c.width, c.height, c.title);
        EXPECT_GT (countPixels (withLogo, logo, [] (juce::Colour p) { return near (p, logoOrange, 40); }), 5) << "the logo is there";
        EXPECT_EQ (countPixels (withLogo, { logo.getRight(), titleLine.getY(), 10, titleLine.getHeight() }, isWhite), 0)
            << "a gap between logo and title";

        BlankLogoAlertLF blank;
        const auto image = paintAlert (blank, c.width, c.height, c.title);
        EXPECT_EQ (countPixels (image, logo, isWhite), 0) << "no title over the logo";
        // The extent of the white ink in the title's line is the title's drawn width and position,
        // which is then checked against the logo and the box.
        const auto title = ulka::test::boundsOfPixels (image, titleLine, isWhite);
        ASSERT_FALSE (title.isEmpty());
        EXPECT_GE (title.getX(), logo.getRight() + 10);
        EXPECT_LE (title.getRight(), box.getRight() - 10);
        EXPECT_GE (title.getWidth(), 150) << "the title reads, not squeezed to a stub";
    }

    // For a person: the real logo with the title beside it.
    KwJuce_ULKA_AlertLF lf;
    // The sheet is filled with the style sheet's background colour, so the saved picture shows the
    // box against the editor's colour; writeSnapshot reports whether the file was written.
    juce::Image sheet (juce::Image::ARGB, 1000, 640, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff31322d));
    lf.drawKw_Alert (g, sheet.getBounds(), "Clear MIDI CC Mappings", "Do you really want to remove every MIDI CC mapping of this instance?");
    EXPECT_TRUE (ulka::test::writeSnapshot (sheet, "editor_in_window_alert.png"));
}

TEST (AlertLookAndFeel, TextButtonFontNeverOutgrowsTheButton)
{
    KwJuce_ULKA_AlertLF lf;
    juce::TextButton button;

    struct Case { float multiplier; int buttonHeight; float fontHeight; };
    // For the 4-pixel button, 0.8 x 4 = 3.2 is cut back to 3.
    const Case cases[] {
        { 1.0f, 30, 24.0f },
        { 1.5f, 30, 24.0f },   // capped at 0.8 x the height
        { 0.5f, 30, 18.0f },   // 0.6 x the height
        { 1.0f, 4, 3.0f },     // whole pixels
    };

    for (const auto& c : cases)
    {
        ulka::test::ScopedValue<float> multiplier (ZUZ_StyleSheet::fontSizeMultiplier, c.multiplier);
        const auto font = lf.getTextButtonFont (button, c.buttonHeight);
        EXPECT_FLOAT_EQ (font.getHeight(), c.fontHeight) << c.multiplier << " " << c.buttonHeight;
        // Comparing typeface pointers checks that the font uses the embedded Oswald object itself,
        // not just a font with the same name.
        EXPECT_EQ (font.getTypefacePtr(), kestrow::EmbeddedTypefaces::find ("Oswald", false));
    }
}
