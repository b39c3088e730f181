/*
 * Checks the library look-and-feel in two ways: by reading the fonts and the colour table it
 * derives from its ZUZ_StyleSheet, and by painting its drawing methods into blank ARGB images and
 * sampling pixels against the palette constants. The static font multiplier is changed only
 * through ScopedValue, so it is restored after each case. Each test builds its own LibraryLF, so
 * no state carries over between them apart from that static. The last test paints the shared
 * browser contact sheet and writes it as a snapshot.
 */
#include "browser/BrowserContactSheet.h"
#include "browser/PainterTestSupport.h"
#include "browser/lookandfeel/KwJuce_ZUZ_LookAndFeel.h"
#include "controls/EmbeddedTypefaces.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

#include <cmath>

using ulka::test::countPixels;
using ulka::test::near;
using ulka::test::ScopedValue;

namespace
{
// The library palette.
const juce::Colour accent { 0xfffe5000 };
const juce::Colour dark { 0xff2b2b2b };
const juce::Colour background { 0xff383838 };

// Builds the look-and-feel over a default-constructed style sheet, the only form these tests use.
struct LibraryLF : KwJuce_ZUZ_LookAndFeel
{
    LibraryLF() : KwJuce_ZUZ_LookAndFeel (std::make_unique<ZUZ_StyleSheet>()) {}
};

// The image is cleared to transparent, so any pixel a drawing method does not touch keeps alpha 0.
juce::Image canvas (int w, int h) { return juce::Image (juce::Image::ARGB, w, h, true); }

bool isTransparent (juce::Colour c) { return c.getAlpha() == 0; }
}

TEST (BrowserLookAndFeel, FontsFollowTheMultiplier)
{
    // Expected font heights for each multiplier: the regular font, the Oswald font, and the
    // text-button font for a button 50 high.
    struct Case { float multiplier; float regular, oswald, button50; };
    // Each height scales linearly: 29 x 1.5 = 43.5, 39 x 1.5 = 58.5 and 40 x 1.5 = 60.
    const Case cases[] {
        { 1.0f, 29.0f, 39.0f, 40.0f },
        { 1.5f, 43.5f, 58.5f, 60.0f },
    };

    LibraryLF lf;
    juce::TextButton button;
    juce::Label label;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.multiplier);
        // Set for this iteration only; the previous value comes back at the end of the loop body.
        ScopedValue<float> multiplier (ZUZ_StyleSheet::fontSizeMultiplier, c.multiplier);
        auto& sheet = lf.getStyleSheet();

        EXPECT_FLOAT_EQ (ZUZ_StyleSheet::getRegularFont().getHeight(), c.regular);
        EXPECT_FLOAT_EQ (ZUZ_StyleSheet::getOswaldFont().getHeight(), c.oswald);
        EXPECT_FLOAT_EQ (sheet.getCustomFont().getHeight(), c.regular);
        EXPECT_FLOAT_EQ (sheet.getHeaderFont().getHeight(), c.regular);
        EXPECT_FLOAT_EQ (lf.getPopupMenuFont().getHeight(), c.regular);
        EXPECT_FLOAT_EQ (lf.getLabelFont (label).getHeight(), c.regular);
        EXPECT_FLOAT_EQ (lf.getTextButtonFont (button, 50).getHeight(), c.button50);

        // The families resolve to the embedded faces.
        EXPECT_EQ (lf.getTextButtonFont (button, 50).getTypefacePtr(), kestrow::EmbeddedTypefaces::find ("Oswald", false));
        EXPECT_EQ (sheet.getCustomFont().getTypefacePtr(), kestrow::EmbeddedTypefaces::find ("Sintony", false));
    }
}

TEST (BrowserLookAndFeel, ColourTableComesFromTheSheet)
{
    LibraryLF lf;
    const juce::Colour none { 0x00ffffff }, white { 0xffffffff };
    const juce::Colour dark40 { 0xff676767 }, dark75 { 0xff858585 };

    struct Row { int id; juce::Colour colour; const char* name; };
    const Row table[] {
        { juce::ListBox::textColourId, white, "ListBox text" },
        { juce::ListBox::outlineColourId, accent, "ListBox outline" },
        { juce::ListBox::backgroundColourId, none, "ListBox background" },
        { juce::Label::textColourId, white, "Label text" },
        { juce::TextButton::textColourOnId, white, "TextButton text on" },
        { juce::TextButton::textColourOffId, white, "TextButton text off" },
        { juce::TextButton::buttonColourId, dark, "TextButton" },
        { juce::ScrollBar::thumbColourId, accent, "ScrollBar thumb" },
        { juce::ScrollBar::backgroundColourId, dark, "ScrollBar background" },
        { juce::ResizableWindow::backgroundColourId, dark, "window background" },
        { juce::TextEditor::backgroundColourId, dark40, "TextEditor background" },
        { juce::TextEditor::textColourId, white, "TextEditor text" },
        { juce::PopupMenu::backgroundColourId, dark, "menu background" },
        { juce::PopupMenu::highlightedBackgroundColourId, dark75, "menu highlight" },
        { juce::PopupMenu::textColourId, white, "menu text" },
        { juce::PopupMenu::highlightedTextColourId, white, "menu highlighted text" },
        { juce::PopupMenu::headerTextColourId, white, "menu header" },
        { juce::Slider::textBoxOutlineColourId, none, "Slider text box outline" },
        { juce::ProgressBar::backgroundColourId, background, "ProgressBar background" },
        { juce::ProgressBar::foregroundColourId, accent, "ProgressBar foreground" },
        { juce::CaretComponent::caretColourId, accent, "caret" },
        { juce::DirectoryContentsDisplayComponent::highlightColourId, dark75, "directory highlight" },
        { juce::DirectoryContentsDisplayComponent::textColourId, white, "directory text" },
        { juce::DirectoryContentsDisplayComponent::highlightedTextColourId, white, "directory highlighted text" },
    };

    // Each colour id is checked on its own, with its name printed if it fails.
    for (const auto& row : table)
        EXPECT_EQ (lf.findColour (row.id), row.colour) << row.name;

    // A change the sheet announces reaches the table.
    auto& sheet = lf.getStyleSheet();
    // The look-and-feel installs this callback on its sheet; a change to the sheet's colours only
    // reaches the table when the callback is called.
    ASSERT_TRUE (sheet.onColoursChanged != nullptr);
    // After darkBackgroundColour changes and the callback runs, the window background id follows
    // it.
    sheet.darkBackgroundColour = juce::Colour (0xff101010);
    sheet.onColoursChanged();
    EXPECT_EQ (lf.findColour (juce::ResizableWindow::backgroundColourId), juce::Colour (0xff101010));
}

TEST (BrowserLookAndFeel, ListRowsAlternateAndBrightenWhenSelected)
{
    LibraryLF lf;

    struct Case { int row; bool selected; juce::Colour fill; };
    // Unselected rows alternate between background (even) and dark (odd); selected rows are
    // lighter, with a fill that still depends on whether the row is even or odd.
    const Case cases[] {
        { 0, false, background },
        { 1, false, dark },
        { 0, true, juce::Colour (0xff8d8d8d) },
        { 1, true, juce::Colour (0xff858585) },
        { 2, true, juce::Colour (0xff8d8d8d) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.row) + (c.selected ? " selected" : ""));
        auto image = canvas (400, 40);
        {
            juce::Graphics g (image);
            lf.drawListboxRow (c.row, g, 400, 40, "Factory", c.selected);
        }
        EXPECT_EQ (image.getPixelAt (300, 20), c.fill);
        // The fill reaches the left and top edges without any inset.
        EXPECT_EQ (image.getPixelAt (0, 0), c.fill) << "from the very edge";
        // The row ends in the scroll-bar track: from trunc(0.975 x 402) = 391.
        EXPECT_EQ (image.getPixelAt (391, 20), dark);
        // The last column before the scroll-bar strip still carries the row fill.
        EXPECT_EQ (image.getPixelAt (390, 20), c.fill);
        // The text in white, indented by trunc(0.015 x 400) = 6, at the top.
        EXPECT_GT (countPixels (image, { 6, 0, 100, 40 }, [] (juce::Colour p) { return p == juce::Colours::white; }), 20);
        // Nothing bright is drawn in the 6-pixel indent.
        EXPECT_EQ (countPixels (image, { 0, 0, 6, 40 }, [] (juce::Colour p) { return p.getBrightness() > 0.9f; }), 0);
    }

    // Patch rows: a gradient pill, solid white with black text when selected.
    for (const auto selected : { false, true })
    {
        auto image = canvas (400, 40);
        {
            juce::Graphics g (image);
            // Row 1, 400 x 40; only the name and the selected flag differ between the two passes.
            lf.drawPatchListboxRow (1, g, 400, 40, 300, "Warm Brass", selected);
        }
        // The right end of the pill is pure white only when the row is selected.
        EXPECT_EQ (image.getPixelAt (370, 20) == juce::Colours::white, selected);
        EXPECT_EQ (image.getPixelAt (395, 20), dark) << "scroll-bar strip";
        EXPECT_TRUE (isTransparent (image.getPixelAt (200, 0))) << "above the pill";
        const auto black = countPixels (image, { 4, 0, 150, 40 }, [] (juce::Colour p) { return p == juce::Colours::black; });
        // Black text appears only on the selected pill.
        EXPECT_EQ (black > 20, selected);
    }
}

TEST (BrowserLookAndFeel, ImageButtonTokensAndOtherOverlays)
{
    LibraryLF lf;
    juce::ImageButton button;
    juce::Image icon (juce::Image::ARGB, 10, 10, true);
    // A solid black icon, so the centre pixel shows only the overlay colour that is drawn.
    icon.clear (icon.getBounds(), juce::Colours::black);

    struct Case { juce::Colour given, drawn; };
    // Three overlay colours are replaced (red with white, green with a light grey, blue with
    // accent), while any other colour is drawn as given.
    const Case cases[] {
        { juce::Colours::red, juce::Colours::white },
        { juce::Colours::green, juce::Colour (0xffcccccc) },
        { juce::Colours::blue, accent },
        { juce::Colours::yellow, juce::Colours::yellow },
    };

    for (const auto& c : cases)
    {
        auto image = canvas (20, 20);
        {
            juce::Graphics g (image);
            lf.drawImageButton (g, &icon, 0, 0, 20, 20, c.given, 1.0f, button);
        }
        EXPECT_EQ (image.getPixelAt (10, 10), c.drawn) << c.given.toDisplayString (true);
    }
}

TEST (BrowserLookAndFeel, KnobPointerArcsBodyAndCap)
{
    LibraryLF lf;
    juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    slider.setBounds (0, 0, 100, 100);
    // Antialiased strokes are allowed up to 12 per channel away from accent.
    const auto isAccent = [] (juce::Colour p) { return near (p, accent, 12); };

    // Pointer 22.5 from the centre: lower left, top, lower right.
    struct Case { float position; float pointerX, pointerY; bool rightArcLit; };
    // d is about 15.9, so the pointer sits at roughly (34.1, 65.9) at 0 and (65.9, 65.9) at 1, and
    // straight up at (50, 27.5) at 0.5.
    const auto d = 22.5f * std::sqrt (0.5f);
    const Case cases[] {
        { 0.0f, 50 - d, 50 + d, false },
        { 0.5f, 50, 27.5f, false },
        { 1.0f, 50 + d, 50 + d, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position);
        auto image = canvas (100, 100);
        {
            juce::Graphics g (image);
            lf.drawRotarySlider (g, 0, 0, 100, 100, c.position, 1.0f, 2.0f, slider);
        }
        // The coordinates are truncated to ints, so the pixel sampled is the one that contains the
        // pointer point.
        EXPECT_TRUE (isAccent (image.getPixelAt ((int) c.pointerX, (int) c.pointerY)));
        // The arc of radius 38 passes (88, 50) at 3 o'clock: lit only once the value passes it.
        EXPECT_EQ (countPixels (image, { 85, 44, 6, 12 }, isAccent) > 4, c.rightArcLit);
        // The unlit track stays opaque there at every value.
        EXPECT_GT (countPixels (image, { 85, 44, 6, 12 }, [] (juce::Colour p) { return p.getAlpha() > 200; }), 4) << "track";
        // The value arc starts at the lower left; at 0 it has no length.
        const auto lowerLeft = countPixels (image, { 20, 70, 8, 8 }, isAccent);
        // At position 0 the value arc has no pixels in the lower-left corner.
        EXPECT_EQ (lowerLeft > 0, c.position > 0.0f);
        // Body and cap.
        EXPECT_TRUE (near (image.getPixelAt (30, 50), background.withBrightness (0.18f), 2));
        EXPECT_TRUE (near (image.getPixelAt (50, 50), background.withBrightness (0.25f), 3));
        EXPECT_TRUE (near (image.getPixelAt (50, 20), juce::Colours::black, 40)) << "body outline";
    }

    // A 25 x 25 area has no room for arcs; body, cap and pointer remain.
    auto image = canvas (100, 100);
    {
        juce::Graphics g (image);
        // Only the area shrinks; the slider component is still 100 x 100.
        lf.drawRotarySlider (g, 0, 0, 25, 25, 0.5f, 1.0f, 2.0f, slider);
    }
    EXPECT_TRUE (near (image.getPixelAt (30, 50), background.withBrightness (0.18f), 2));
    EXPECT_TRUE (near (image.getPixelAt (50, 50), background.withBrightness (0.25f), 3));
    // The pointer sits at (12.5, 27.5) (a negative radius) and is the only accent.
    EXPECT_TRUE (isAccent (image.getPixelAt (12, 27)));
    // Every accent pixel in the image lies in the 11 x 11 square around the pointer.
    EXPECT_EQ (countPixels (image, image.getBounds(), isAccent), countPixels (image, { 7, 22, 11, 11 }, isAccent));
    EXPECT_EQ (countPixels (image, { 85, 44, 6, 12 }, [] (juce::Colour p) { return p.getAlpha() > 0; }), 0) << "no track";
}

TEST (BrowserLookAndFeel, ProgressBarsButtonsAndNoteSlider)
{
    LibraryLF lf;
    // ProgressBar needs a double to refer to; the tests pass progress to drawProgressBar directly,
    // so this value is never read.
    double unused = 0.0;
    juce::ProgressBar bar (unused);
    // The bar uses this look-and-feel while it is drawn, and is detached again after the loop.
    bar.setLookAndFeel (&lf);
    bar.setBounds (0, 0, 200, 20);

    struct Case { double progress; juce::Colour left, right; };
    // The fill covers the share of the width given by progress: at 0.5 the left half is accent,
    // and above 1 the bar is simply full.
    const Case cases[] {
        { 0.0, background, background },
        { 0.5, accent, background },
        { 1.0, accent, accent },
        { 1.7, accent, accent },   // the clip keeps an overfull bar in its frame
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.progress);
        auto image = canvas (200, 20);
        {
            juce::Graphics g (image);
            lf.drawProgressBar (g, bar, 200, 20, c.progress, {});
        }
        EXPECT_EQ (image.getPixelAt (50, 10), c.left);
        EXPECT_EQ (image.getPixelAt (150, 10), c.right);
        EXPECT_EQ (image.getPixelAt (100, 2), accent) << "frame";
        // The corners are rounded, so the corner pixel stays transparent.
        EXPECT_TRUE (isTransparent (image.getPixelAt (0, 0))) << "rounded";
    }
    bar.setLookAndFeel (nullptr);

    // Text buttons: gradient, hover and held fills inside an accent outline.
    juce::TextButton button;
    button.setBounds (0, 0, 60, 40);
    struct ButtonCase { bool over, down; juce::Colour centre; };
    // A held button uses the same darker centre whether or not the mouse is over it.
    const ButtonCase buttonCases[] {
        { true, false, background.withBrightness (0.3f) },
        { false, true, background.withBrightness (0.1f) },
        { true, true, background.withBrightness (0.1f) },
    };
    for (const auto& c : buttonCases)
    {
        auto image = canvas (60, 40);
        {
            juce::Graphics g (image);
            // The red colour passed in does not affect the fill; the centre is always a darkened
            // background.
            lf.drawButtonBackground (g, button, juce::Colours::red, c.over, c.down);
        }
        EXPECT_EQ (image.getPixelAt (30, 20), c.centre);
        // The outline near the top edge is close to accent.
        EXPECT_TRUE (near (image.getPixelAt (30, 4), accent, 40));
    }
    {
        auto image = canvas (60, 40);
        juce::Graphics g (image);
        lf.drawButtonBackground (g, button, juce::Colours::red, false, false);
        // Lighter at the top than at the bottom.
        EXPECT_GT (image.getPixelAt (30, 8).getBrightness(), image.getPixelAt (30, 32).getBrightness());
    }

    // A button 4 pixels high paints nothing.
    EXPECT_EQ (ulka::test::paintedPixelsOfAFlatButton (lf), 0);

    // The note slider shows the slider's own text for its value.
    const auto image = ulka::test::paintNoteSlider (lf);
    // White text in the middle band, none at the left, and the accent outline along the top.
    EXPECT_GT (countPixels (image, { 75, 0, 150, 50 }, ulka::test::isPureWhite), 20);
    EXPECT_EQ (countPixels (image, { 5, 5, 60, 40 }, ulka::test::isPureWhite), 0);
    EXPECT_TRUE (near (image.getPixelAt (150, 4), accent, 40)) << "outline";
}

TEST (BrowserLookAndFeel, AlertBoxIsHalfTheAreaScaledByTheMultiplier)
{
    struct Case { float multiplier; juce::Rectangle<int> box; };
    // The box is half the width and half the height of the 1000 x 600 area, centred: 500 x 300 at
    // (250, 150) at 1.0, and 750 x 450 at (125, 75) at 1.5.
    const Case cases[] {
        { 1.0f, { 250, 150, 500, 300 } },
        { 1.5f, { 125, 75, 750, 450 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.multiplier);
        ScopedValue<float> multiplier (ZUZ_StyleSheet::fontSizeMultiplier, c.multiplier);
        LibraryLF lf;
        auto image = canvas (1000, 600);
        {
            juce::Graphics g (image);
            lf.drawKw_Alert (g, image.getBounds(), "WARNING", "The patch could not be saved.");
        }
        const auto& box = c.box;
        // Inside the box, just above the bottom edge, the fill is dark.
        EXPECT_EQ (image.getPixelAt (box.getX() + 4, box.getBottom() - 5), dark);
        EXPECT_TRUE (near (image.getPixelAt (box.getX(), box.getCentreY()), accent));
        EXPECT_TRUE (near (image.getPixelAt (box.getRight() - 1, box.getCentreY()), accent));
        // Just outside the box on the left, and at its bottom edge, nothing is drawn.
        EXPECT_TRUE (isTransparent (image.getPixelAt (box.getX() - 1, box.getCentreY())));
        EXPECT_TRUE (isTransparent (image.getPixelAt (box.getCentreX(), box.getBottom())));

        // The logo is 0.625 x 0.25 of the box height at (box + 15).
        const juce::Rectangle<int> logo (box.getX() + 15, box.getY() + 15, (int) (0.625f * (float) box.getHeight()),
                                         (int) (0.25f * (float) box.getHeight()));
        // At least 5% of the logo area is opaque and neither the dark fill nor accent.
        EXPECT_GT (countPixels (image, logo, [] (juce::Colour p) { return p.getAlpha() == 255 && p != dark && p != accent; }),
                   logo.getWidth() * logo.getHeight() / 20);
        // Title and message in white in their bands.
        EXPECT_GT (countPixels (image, { box.getX() + box.getWidth() / 4, box.getY() + box.getHeight() / 20, box.getWidth() / 2,
                                         box.getHeight() * 15 / 100 },
                                [] (juce::Colour p) { return p == juce::Colours::white; }), 30);
        // The message band covers the middle three fifths of the width, from 30% to 65% of the
        // height.
        EXPECT_GT (countPixels (image, { box.getX() + box.getWidth() / 5, box.getY() + box.getHeight() * 3 / 10,
                                         box.getWidth() * 3 / 5, box.getHeight() * 35 / 100 },
                                [] (juce::Colour p) { return p == juce::Colours::white; }), 30);
    }
}

TEST (BrowserLookAndFeel, ContactSheetSnapshot)
{
    LibraryLF lf;
    const auto sheet = ulka::test::browserContactSheet (lf);
    // The selected tag row (row 2 at y 150..190) in the base selection grey.
    EXPECT_EQ (sheet.getPixelAt (300, 170), juce::Colour (0xff8d8d8d));
    // Writes the sheet so it can be inspected; the assertion only checks that the write succeeded.
    EXPECT_TRUE (ulka::test::writeSnapshot (sheet, "browser_lookandfeel_library.png"));
}
