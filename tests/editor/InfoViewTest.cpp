/*
 * Tests the info overlay, which shows the product line, the version, a logo, a link to the maker's
 * address and a "Done" button. The tests cover its layout at two sizes, its texts, how "Done"
 * hides it, how the link opens through the WebLinks opener, and what it paints, checked by pixel
 * counts and written out as snapshots. The fixture holds the overlay as a hidden child of a larger
 * component, so that hiding can be seen from a parent.
 */
#include "controls/ButtonTestSupport.h"
#include "controls/ControlsTestSupport.h"
#include "editor/info/KwJuce_ULKA_InfoView.h"
#include "editor/links/WebLinks.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"

#include <gtest/gtest.h>

using ulka::test::countPixels;
using ulka::test::mouseAt;
using ulka::test::pumpMessages;
using ulka::test::renderComponent;

namespace
{
// A pixel counts as ink only when it is nearly opaque (alpha over 200) and dark (brightness under
// 0.3), so the cream ground and faint antialiased edges stay out of the counts.
bool isBlackInk (juce::Colour c) { return c.getAlpha() > 200 && c.getBrightness() < 0.3f; }

// The overlay as the editor holds it: a hidden child of a larger component.
struct OverlayOnEditor
{
    // The overlay is added with addChildComponent, which leaves it hidden, and only then sized and
    // centred: (1275, 948) is half of 2551 and 0.6 of 1580.
    OverlayOnEditor()
    {
        editor.setSize (2551, 1580);
        editor.addChildComponent (overlay);
        overlay.setSize (586, 347);
        overlay.setCentrePosition (1275, 948);
    }

    juce::Component editor;
    KwJuce_ULKA_InfoView overlay { "VST3" };
};
}

TEST (InfoView, LayoutFollowsTheSize)
{
    KwJuce_ULKA_InfoView overlay ("VST3");

    struct Case { int w, h; juce::Rectangle<int> done, link; };
    // Worked at 586 x 347: Done is 0.15 x 586 = 87.9 → 87 wide and 0.1 x 347 = 34.7 → 34 high,
    // centred on (293, 312.3 → 312), so its corner is (250, 295). The link is 0.13 x 347 = 45.1 →
    // 45 high, centred on 242.9, so its top is 220.
    const Case cases[] {
        // "Done" 0.15 W x 0.1 H centred at (0.5 W, 0.9 H); the link the
        // full width, 0.13 H high, centred on 0.7 H.
        { 586, 347, { 293 - 43, 312 - 17, 87, 34 }, { 0, 220, 586, 45 } },
        { 204, 121, { 102 - 15, 108 - 6, 30, 12 }, { 0, 77, 204, 15 } },
    };

    for (const auto& c : cases)
    {
        overlay.setSize (c.w, c.h);
        EXPECT_EQ (overlay.closeButton.getBounds(), c.done) << c.w;
        EXPECT_EQ (overlay.link.getBounds(), c.link) << c.w;
        // The exact float match holds only while the overlay computes the height as 0.8 times the
        // button's integer height, for example 0.8 x 34 = 27.2.
        EXPECT_EQ (overlay.closeButton.font.getHeight(), 0.8f * (float) c.done.getHeight());
        EXPECT_EQ (overlay.link.getJustificationType(), juce::Justification::centred);
    }
}

TEST (InfoView, NamesProductFormatVersionAndMaker)
{
    KwJuce_ULKA_InfoView overlay ("VST3");
    EXPECT_EQ (overlay.productLine, "Ulka: VST3");
    EXPECT_EQ (overlay.text, "Version: 2.5.1");
    EXPECT_EQ (overlay.link.getButtonText(), WebLinks::makerAddress);
    EXPECT_EQ (overlay.link.getURL().toString (false), WebLinks::makerAddress);
    EXPECT_EQ (overlay.closeButton.text, "Done");
    EXPECT_NE (overlay.logo, nullptr);

    KwJuce_ULKA_InfoView standalone ("Standalone");
    EXPECT_EQ (standalone.productLine, "Ulka: Standalone");
}

TEST (InfoView, DoneHidesTheOverlayAndLightsOnlyWhilePressed)
{
    OverlayOnEditor holder;
    auto& overlay = holder.overlay;
    auto& done = overlay.closeButton;
    EXPECT_FALSE (overlay.isVisible());
    overlay.setVisible (true);

    const auto face = done.getFaceArea().getCentre().toInt();
    const auto unlit = renderComponent (done).getPixelAt (face.x, face.y);

    // Pressing must light the face by more than 0.15 in brightness yet leave the overlay shown:
    // hiding happens only on release.
    done.mouseDown (mouseAt (done, 5, 5));
    const auto pressed = renderComponent (done).getPixelAt (face.x, face.y);
    EXPECT_GT (pressed.getBrightness(), unlit.getBrightness() + 0.15f);
    EXPECT_TRUE (overlay.isVisible());

    done.mouseUp (mouseAt (done, 5, 5));
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (renderComponent (done).getPixelAt (face.x, face.y), unlit);

    // Shown again, a second "Done" hides it again.
    overlay.setVisible (true);
    ulka::test::click (done);
    EXPECT_FALSE (overlay.isVisible());
}

TEST (InfoView, TheLinkOpensTheMakersPageThroughTheOneOpener)
{
    juce::StringArray opened;
    // The recorder replaces the opener for the click and is swapped back afterwards. The messages
    // are pumped before that swap, so an opening posted to the message loop still reaches the
    // recorder.
    const auto previous = WebLinks::replaceOpener ([&] (const juce::URL& url) { opened.add (url.toString (false)); });

    KwJuce_ULKA_InfoView overlay ("VST3");
    overlay.setSize (586, 347);
    overlay.link.triggerClick();
    pumpMessages();
    WebLinks::replaceOpener (previous);

    // Joining with "|" makes a second opening show as a longer string, so exactly one call is
    // accepted.
    EXPECT_EQ (opened.joinIntoString ("|"), WebLinks::makerAddress);
}

TEST (InfoView, PaintsLogoLinesAndLinkAtBothSizes)
{
    KwJuce_ULKA_InfoView overlay ("VST3");

    for (const auto& [w, h, name] : { std::tuple (586, 347, "info_view_586x347.png"), std::tuple (204, 121, "info_view_204x121.png") })
    {
        overlay.setSize (w, h);
        const auto image = renderComponent (overlay);
        const auto W = (float) w;
        const auto H = (float) h;

        // Cream inside a black outline, shadow margin at the top left.
        EXPECT_TRUE (ulka::test::near (image.getPixelAt (w / 2, (int) (0.62f * H)), juce::Colour (0xffeae2d6), 2)) << w;
        EXPECT_TRUE (isBlackInk (image.getPixelAt (w / 2, 3))) << w;

        // The logo: a square mark, so as tall as it is wide, centred in its box.
        const auto logoBox = juce::Rectangle<float> (0.2f * W, 0.2f * H).withCentre ({ (float) (w / 2), 0.15f * H }).toNearestInt();
        const auto columns = juce::Range<int> (ulka::test::leftmostColumn (image, logoBox, isBlackInk), logoBox.getRight());
        const auto ink = countPixels (image, logoBox, isBlackInk);
        EXPECT_GT (ink, logoBox.getHeight()) << w;
        // A square mark centred in its box starts at least (width − height) / 2 columns in from
        // the box's left, less one for rounding; at 586 x 347 the box is about 117 x 69, so the
        // ink starts about 23 columns in.
        EXPECT_GE (columns.getStart(), logoBox.getX() + (logoBox.getWidth() - logoBox.getHeight()) / 2 - 1) << w;

        // Product line around 0.4 H and version line around 0.5 H, each in its own band.
        const auto band = [&] (float centre) { return juce::Rectangle<int> (0, (int) ((centre - 0.045f) * H), w, (int) (0.09f * H)); };
        EXPECT_GT (countPixels (image, band (0.4f), isBlackInk), 0.02f * W * H * 0.09f) << w;
        EXPECT_GT (countPixels (image, band (0.5f), isBlackInk), 0.02f * W * H * 0.09f) << w;

        // The link draws its address in its own band.
        EXPECT_GT (countPixels (image, overlay.link.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 200 && c.getBrightness() < 0.8f; }), 20) << w;

        EXPECT_TRUE (ulka::test::writeSnapshot (image, name));
    }
}
