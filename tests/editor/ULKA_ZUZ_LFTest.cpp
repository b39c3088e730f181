/*
 * Checks the instrument's browser look-and-feel by drawing into blank ARGB images and comparing
 * colours and pixel counts with the palette constants. ProductLF builds the look-and-feel over a
 * fresh instrument style sheet, and canvas supplies a cleared image for each drawing. The tests
 * cover the colour table, list rows, button faces, the note slider, the alert box and a
 * contact-sheet snapshot. The alert test changes the global font-size multiplier through
 * ScopedValue, so each case puts it back when it ends.
 */
#include "browser/BrowserContactSheet.h"
#include "browser/PainterTestSupport.h"
#include "editor/lookandfeel/ULKA_ZUZ_LF.h"
#include "editor/lookandfeel/ULKA_ZUZ_StyleSheet.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

using ulka::test::countPixels;
using ulka::test::near;
using ulka::test::ScopedValue;

namespace
{
// The instrument's palette.
const juce::Colour accent { 0xffe9e2d7 };
const juce::Colour dark { 0xff232320 };
const juce::Colour background { 0xff31322d };

// Each test builds its own instance with its own style sheet, so no look-and-feel state carries
// from one test to the next.
struct ProductLF : ULKA_ZUZ_LF
{
    ProductLF() : ULKA_ZUZ_LF (std::make_unique<ULKA_ZUZ_StyleSheet>()) {}
};

// The last argument clears the image, so every pixel that is not drawn keeps alpha 0; the
// transparency checks below depend on this.
juce::Image canvas (int w, int h) { return juce::Image (juce::Image::ARGB, w, h, true); }
}

TEST (InstrumentBrowserLookAndFeel, ColourTableFromTheInstrumentPalette)
{
    ProductLF lf;

    struct Row { int id; juce::Colour colour; const char* name; };
    // Each colour id is paired with its expected colour and a label for the failure message. The
    // ListBox background is expected to be fully transparent, with alpha 0.
    const Row table[] {
        { juce::ListBox::textColourId, accent, "ListBox text" },
        { juce::ListBox::outlineColourId, accent, "ListBox outline" },
        { juce::ListBox::backgroundColourId, juce::Colour (0x00ffffff), "ListBox background" },
        { juce::TextButton::buttonColourId, dark, "TextButton" },
        { juce::ScrollBar::backgroundColourId, dark, "ScrollBar background" },
        { juce::ResizableWindow::backgroundColourId, dark, "window background" },
        { juce::TextEditor::backgroundColourId, juce::Colour (0xff61615f), "TextEditor background" },
        { juce::PopupMenu::backgroundColourId, dark, "menu background" },
        { juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff81817f), "menu highlight" },
        { juce::ProgressBar::backgroundColourId, background, "ProgressBar background" },
        { juce::ProgressBar::foregroundColourId, accent, "ProgressBar foreground" },
        { juce::CaretComponent::caretColourId, accent, "caret" },
    };

    for (const auto& row : table)
        EXPECT_EQ (lf.findColour (row.id), row.colour) << row.name;

    // Rows alternate between the instrument's two backgrounds.
    for (const auto row : { 0, 1 })
    {
        auto image = canvas (300, 40);
        {
            // The Graphics object lives in its own block, so all drawing is finished before the
            // image is read.
            juce::Graphics g (image);
            lf.drawListboxRow (row, g, 300, 40, {}, false);
        }
        // The sample at (100, 20) lies well inside the 300 by 40 row, away from its edges.
        EXPECT_EQ (image.getPixelAt (100, 20), row == 0 ? background : dark);
    }
}

TEST (InstrumentBrowserLookAndFeel, ButtonFacesAndNoteSlider)
{
    ProductLF lf;
    juce::TextButton button;
    button.setBounds (0, 0, 60, 40);

    struct Case { bool over, down; juce::Colour centre; };
    // Hover alone gives brightness 0.3. Pressing gives 0.1 whether or not the button is hovered,
    // so pressed wins over hover.
    const Case cases[] {
        { true, false, accent.withBrightness (0.3f) },
        { false, true, accent.withBrightness (0.1f) },
        { true, true, accent.withBrightness (0.1f) },
    };

    for (const auto& c : cases)
    {
        auto image = canvas (60, 40);
        {
            juce::Graphics g (image);
            // Red is passed as the button colour, but the expected centres come from accent, so
            // the face ignores the colour it is given.
            lf.drawButtonBackground (g, button, juce::Colours::red, c.over, c.down);
        }
        EXPECT_EQ (image.getPixelAt (30, 20), c.centre);
        // The band is 40 by 4 along the top, or 160 pixels; more than 30 of them must have a
        // brightness above 0.5.
        EXPECT_GT (countPixels (image, { 10, 0, 40, 4 }, [] (juce::Colour p) { return p.getBrightness() > 0.5f; }), 30)
            << "thin light outline on the inner edge";
        // The top-centre pixel stays transparent, so the face is inset from the component's
        // bounds.
        EXPECT_EQ (image.getPixelAt (30, 0).getAlpha(), 0);
    }

    // The resting face runs from the background at brightness 0.22 at the
    // top to the background itself at the bottom.
    auto resting = canvas (60, 40);
    {
        juce::Graphics g (resting);
        lf.drawButtonBackground (g, button, juce::Colours::red, false, false);
    }
    // Each channel may differ by up to 6, which allows for the gradient's interpolation.
    EXPECT_TRUE (near (resting.getPixelAt (30, 4), background.withBrightness (0.22f), 6));
    EXPECT_TRUE (near (resting.getPixelAt (30, 36), background, 6));

    // Four pixels high: nothing at all.
    EXPECT_EQ (ulka::test::paintedPixelsOfAFlatButton (lf), 0);

    // The note slider: the same face, square under the rounded one, and the
    // value's text in white in the middle half.
    const auto slider = ulka::test::paintNoteSlider (lf);
    EXPECT_GT (countPixels (slider, { 75, 0, 150, 50 }, ulka::test::isPureWhite), 20);
    EXPECT_EQ (countPixels (slider, { 0, 0, 75, 50 }, ulka::test::isPureWhite), 0);
    // The pixel at (2, 2) must be opaque even though the face has rounded corners.
    EXPECT_EQ (slider.getPixelAt (2, 2).getAlpha(), 255) << "square corner under the rounded face";
}

TEST (InstrumentBrowserLookAndFeel, AlertBoxIsSeventyPercentScaledByTheMultiplier)
{
    // The box is 70% of each side of a 1000 by 600 area, centred, and then multiplied. At 1.0 that
    // gives 700 by 420 at ((1000-700)/2, (600-420)/2) = (150, 90). At 1.5 it gives 1050 by 630 at
    // (-25, -15).
    struct Case { float multiplier; juce::Rectangle<int> box; };
    const Case cases[] {
        { 1.0f, { 150, 90, 700, 420 } },
        { 1.5f, { -25, -15, 1050, 630 } },   // larger than the area
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.multiplier);
        // The global multiplier is set for this case only, so drawKw_Alert draws at the same scale
        // that alertBox was given.
        ScopedValue<float> multiplier (ZUZ_StyleSheet::fontSizeMultiplier, c.multiplier);
        EXPECT_EQ (KwJuce_ZUZ_LookAndFeel::alertBox ({ 0, 0, 1000, 600 }, ULKA_ZUZ_LF::alertStyle.areaFraction, c.multiplier), c.box);

        ProductLF lf;
        auto image = canvas (1000, 600);
        {
            juce::Graphics g (image);
            lf.drawKw_Alert (g, image.getBounds(), "WARNING", "Please enter a name for your patch.");
        }

        if (c.multiplier == 1.0f)
        {
            // The box spans x 150 to 850 and y 90 to 510. (154, 505) is inside it and shows the
            // dark fill. (150, 300) is on the left frame and shows the accent. (149, 300) and
            // (500, 590) lie outside and stay transparent.
            EXPECT_EQ (image.getPixelAt (154, 505), dark);
            EXPECT_TRUE (near (image.getPixelAt (150, 300), accent));
            EXPECT_EQ (image.getPixelAt (149, 300).getAlpha(), 0);
            EXPECT_EQ (image.getPixelAt (500, 590).getAlpha(), 0);
        }
        else
        {
            // The box covers the whole area; its frame lies outside.
            for (const auto corner : { juce::Point<int> (0, 0), { 999, 0 }, { 0, 599 }, { 999, 599 } })
                EXPECT_EQ (image.getPixelAt (corner.x, corner.y), dark) << corner.toString();
        }

        // The logo is bh / 6 high and 2.5 times as wide, at (box + 15).
        const auto s = (float) c.box.getHeight() / 6.0f;
        // At multiplier 1.0, s = 420 / 6 = 70, so the logo rectangle is 175 by 70 at (165, 105).
        const juce::Rectangle<int> logo (c.box.getX() + 15, c.box.getY() + 15, (int) (2.5f * s), (int) s);
        // Ink is any fully opaque pixel that is not the dark fill.
        const auto ink = [] (juce::Colour p) { return p.getAlpha() == 255 && p != dark; };
        // At least a twentieth of the logo rectangle must be ink. A 20-high strip starting 2
        // pixels below the logo must hold none.
        EXPECT_GT (countPixels (image, logo, ink), logo.getWidth() * logo.getHeight() / 20);
        EXPECT_EQ (countPixels (image, { logo.getX(), logo.getBottom() + 2, logo.getWidth(), 20 }, ink), 0) << "below the logo";
    }
}

TEST (InstrumentBrowserLookAndFeel, ContactSheetSnapshot)
{
    ProductLF lf;
    const auto sheet = ulka::test::browserContactSheet (lf);
    // The pixel at (300, 90) falls on tag row 0 of the sheet, which must show the background.
    EXPECT_EQ (sheet.getPixelAt (300, 90), background) << "tag row 0";
    EXPECT_TRUE (ulka::test::writeSnapshot (sheet, "browser_lookandfeel_instrument.png"));
}
