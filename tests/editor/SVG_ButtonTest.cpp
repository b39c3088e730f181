/*
 * Checks an SVG-drawn button in its normal and held states by painting it into images and testing
 * chosen pixels. Each case sets the button's bounds and state before rendering, because both the
 * drawing chosen and where it sits depend on them. The last test paints both states onto one sheet
 * and writes it out as a snapshot.
 */
#include "controls/ControlsTestSupport.h"
#include "editor/strip/SVG_Button.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

using kestrow::gui::SVG_Button;
using ulka::test::renderComponent;

namespace
{
// The one colour every drawing is expected to show, compared exactly, so the probed points lie
// well inside the ring rather than on its soft edges.
const juce::Colour grey { 0xffb5b5b1 };

bool isGrey (juce::Colour c) { return c == grey; }

// The state is set before rendering because the button picks its drawing from it; the state stays
// on the button after this returns.
juce::Image paintHeld (SVG_Button& button, bool held)
{
    button.setState (held ? juce::Button::buttonDown : juce::Button::buttonNormal);
    return renderComponent (button);
}
}

TEST (SVGButton, CogIsDrawnInGreyCentredAndShowsItsDownDrawingWhileHeld)
{
    SVG_Button cog (BinaryData::cogglyph_svg, (size_t) BinaryData::cogglyph_svgSize);
    EXPECT_EQ (cog.getName(), "button");
    cog.setBounds (0, 0, 100, 100);

    for (const auto held : { false, true })
    {
        // Tags any failure with the held flag so the two passes can be told apart.
        SCOPED_TRACE (held);
        const auto image = paintHeld (cog, held);
        // The ring of the cog is solid grey, the hub and the corners are empty.
        for (const auto where : { juce::Point<int> (50, 22), { 50, 78 }, { 22, 50 }, { 78, 50 } })
            EXPECT_EQ (image.getPixelAt (where.x, where.y), grey) << where.toString();
        EXPECT_EQ (image.getPixelAt (50, 50).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0);
        // No black left anywhere.
        EXPECT_EQ (ulka::test::countPixels (image, image.getBounds(), [] (juce::Colour c)
                                            { return c.getAlpha() > 200 && c.getBrightness() < 0.5f; }), 0);
    }

    // A wide button keeps the cog round and centred.
    const auto square = paintHeld (cog, false);
    // At 100 by 100 this is the cog's leftmost grey column; widening to 300 at the same height
    // should shift it right by (300 - 100) / 2 = 100, for example 12 becoming 112, so the cog is
    // centred and not stretched.
    const auto squareLeft = ulka::test::leftmostColumn (square, square.getBounds(), isGrey);
    cog.setBounds (0, 0, 300, 100);
    const auto wide = paintHeld (cog, false);
    EXPECT_EQ (ulka::test::leftmostColumn (wide, wide.getBounds(), isGrey), 100 + squareLeft);
    EXPECT_EQ (wide.getPixelAt (150, 22), grey);

    // While held the down drawing is shown.
    cog.setBounds (0, 0, 100, 100);
    auto red = std::make_unique<juce::DrawableRectangle>();
    red->setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0, 0, 10, 10)));
    red->setFill (juce::Colours::red);
    // Replacing downDrawable changes only the held drawing: held shows red at the centre, while
    // released still shows the grey ring.
    cog.downDrawable = std::move (red);
    EXPECT_EQ (paintHeld (cog, true).getPixelAt (50, 50), juce::Colours::red);
    EXPECT_EQ (paintHeld (cog, false).getPixelAt (50, 22), grey);

    // Without both drawings nothing is painted.
    cog.downDrawable.reset();
    EXPECT_EQ (ulka::test::countPixels (paintHeld (cog, false), { 0, 0, 100, 100 }, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
}

TEST (SVGButton, AnExistingFileReplacesTheEmbeddedDrawing)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("square.svg");
    ASSERT_TRUE (file.replaceWithText (
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\" viewBox=\"0 0 10 10\">"
        "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"#000000\"/></svg>"));

    struct Case { juce::String path; bool square; };
    // An existing file, a missing file and an empty path; only the first replaces the embedded
    // cog, and the other two leave it in place.
    const Case cases[] {
        { file.getFullPathName(), true },
        { file.getSiblingFile ("missing.svg").getFullPathName(), false },
        { {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        SVG_Button button (BinaryData::cogglyph_svg, (size_t) BinaryData::cogglyph_svgSize, c.path);
        button.setBounds (0, 0, 100, 100);

        for (const auto held : { false, true })
        {
            const auto image = paintHeld (button, held);
            // The square fills the hub the cog leaves empty.
            EXPECT_EQ (image.getPixelAt (50, 50) == grey, c.square) << held;
            // This point is grey whichever drawing is shown, and the file's square is filled
            // black, so a drawing loaded from a file is painted grey as well.
            EXPECT_EQ (image.getPixelAt (50, 22), grey) << held;
        }
    }

    file.deleteFile();
}

TEST (SVGButton, Snapshots)
{
    SVG_Button cog (BinaryData::cogglyph_svg, (size_t) BinaryData::cogglyph_svgSize);
    cog.setBounds (0, 0, 40, 40);

    // Room for two 40-pixel buttons with 8-pixel margins: normal at x 8, held at x 64 (8 + 40 +
    // 16), width 64 + 40 + 8 = 112, height 8 + 40 + 8 = 56.
    juce::Image sheet (juce::Image::ARGB, 112, 56, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff31322d));

    for (const auto held : { false, true })
    {
        cog.setState (held ? juce::Button::buttonDown : juce::Button::buttonNormal);
        // Restores the origin after each pass, so the second setOrigin is not added onto the
        // first.
        const juce::Graphics::ScopedSaveState save (g);
        g.setOrigin (held ? 64 : 8, 8);
        cog.paintEntireComponent (g, true);
    }

    EXPECT_TRUE (ulka::test::writeSnapshot (sheet, "cog_button.png"));
}
