#include "controls/EmbeddedTypefaces.h"
#include "editor/lookandfeel/KwJuce_ULKA_DefaultLookAndFeel.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

using ulka::test::countPixels;
using ulka::test::leftmostColumn;

namespace
{
const juce::Colour dark { 0xff31322d };
const juce::Colour light { 0xffeae2d6 };

// Renders an alert window as the library paints it: box, icon, then the text.
juce::Image renderAlert (juce::AlertWindow& alert)
{
    juce::Image image (juce::Image::ARGB, alert.getWidth(), alert.getHeight(), true);
    juce::Graphics g (image);
    alert.paintEntireComponent (g, true);
    return image;
}

bool isInk (juce::Colour c) { return c.getAlpha() > 200 && c.getBrightness() < 0.35f; }
}

TEST (DefaultLookAndFeel, Palette)
{
    KwJuce_ULKA_DefaultLookAndFeel lf;
    const auto scheme = lf.getCurrentColourScheme();
    using Scheme = juce::LookAndFeel_V4::ColourScheme;
    EXPECT_EQ (scheme.getUIColour (Scheme::windowBackground), light);
    EXPECT_EQ (scheme.getUIColour (Scheme::widgetBackground), dark);
    EXPECT_EQ (scheme.getUIColour (Scheme::menuBackground), dark);
    EXPECT_EQ (scheme.getUIColour (Scheme::outline), light);
    EXPECT_EQ (scheme.getUIColour (Scheme::defaultText), light);
    EXPECT_EQ (scheme.getUIColour (Scheme::defaultFill), dark);
    EXPECT_EQ (scheme.getUIColour (Scheme::highlightedText), dark);
    EXPECT_EQ (scheme.getUIColour (Scheme::highlightedFill), light);
    EXPECT_EQ (scheme.getUIColour (Scheme::menuText), light);

    EXPECT_EQ (lf.findColour (juce::AlertWindow::textColourId), juce::Colours::black);
    EXPECT_EQ (lf.findColour (juce::TextButton::buttonColourId), dark);
    EXPECT_EQ (lf.findColour (juce::TextButton::textColourOffId), light);
    EXPECT_EQ (lf.findColour (juce::TextButton::textColourOnId), light);
    EXPECT_EQ (lf.findColour (juce::Label::textColourId), dark);
    EXPECT_EQ (lf.findColour (juce::PopupMenu::textColourId), light);
}

TEST (DefaultLookAndFeel, FontsAndAlertMetrics)
{
    ulka::test::ignoreXErrors();
    KwJuce_ULKA_DefaultLookAndFeel lf;
    juce::TextButton button;

    struct Case { int buttonHeight; float fontHeight; };
    for (const auto& c : { Case { 10, 6.0f }, Case { 20, 12.0f }, Case { 26, 15.6f }, Case { 40, 16.0f } })
    {
        const auto font = lf.getTextButtonFont (button, c.buttonHeight);
        EXPECT_FLOAT_EQ (font.getHeight(), c.fontHeight) << c.buttonHeight;
        EXPECT_EQ (font.getTypefaceName(), "Linux Biolinum O");
    }

    EXPECT_EQ (lf.getAlertWindowButtonHeight(), 50);
    juce::AlertWindow alert ("t", "m", juce::MessageBoxIconType::NoIcon);
    juce::TextButton a, b, c;
    EXPECT_EQ (lf.getWidthsForTextButtons (alert, { &a, &b, &c }), (juce::Array<int> { 140, 140, 140 }));

    const auto title = lf.getAlertWindowTitleFont();
    EXPECT_FLOAT_EQ (title.getHeight(), 20.0f);
    EXPECT_TRUE (title.isBold());
    EXPECT_EQ (title.getTypefacePtr(), kestrow::EmbeddedTypefaces::optima (true));
    EXPECT_FLOAT_EQ (lf.getAlertWindowMessageFont().getHeight(), 16.0f);
    EXPECT_EQ (lf.getAlertWindowMessageFont().getTypefacePtr(), kestrow::EmbeddedTypefaces::optima());
    EXPECT_FLOAT_EQ (lf.getAlertWindowFont().getHeight(), 14.0f);
}

TEST (DefaultLookAndFeel, InstalledItResolvesEveryFamilyToAFaceThatDraws)
{
    KwJuce_ULKA_DefaultLookAndFeel lf;
    lf.makeDefault();

    // The default sans face is Optima, in both weights.
    EXPECT_EQ (juce::Font (14.0f).getTypefacePtr(), kestrow::EmbeddedTypefaces::optima());
    EXPECT_EQ (juce::Font (14.0f, juce::Font::bold).getTypefacePtr(), kestrow::EmbeddedTypefaces::optima (true));

    // Families requested by name, ours and unknown: each draws ink.
    for (const auto* family : { "Oriya Mn", "Oswald", "Sintony", "Optima", "Menlo", "Unheard Of Sans" })
    {
        SCOPED_TRACE (family);
        const juce::Font font (family, 24.0f, juce::Font::plain);
        auto typeface = font.getTypefacePtr();
        ASSERT_NE (typeface, nullptr);
        EXPECT_TRUE (kestrow::EmbeddedTypefaces::canDraw (*typeface));

        juce::Image image (juce::Image::ARGB, 100, 30, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::black);
        g.setFont (font);
        g.drawText ("Ulka", image.getBounds(), juce::Justification::centred, false);
        EXPECT_GT (countPixels (image, image.getBounds(), [] (juce::Colour c) { return c.getAlpha() > 128; }), 40);
    }

    EXPECT_EQ (juce::Font ("Oswald", 20.0f, juce::Font::plain).getTypefacePtr(), kestrow::EmbeddedTypefaces::find ("Oswald", false));
}

TEST (DefaultLookAndFeel, AlertTextStartsAfterTheIconSpace)
{
    ulka::test::ignoreXErrors();
    EXPECT_EQ (KwJuce_ULKA_DefaultLookAndFeel::alertTextArea ({ 0, 0, 400, 200 }, false, 50), juce::Rectangle<int> (2, 30, 396, 126));
    EXPECT_EQ (KwJuce_ULKA_DefaultLookAndFeel::alertTextArea ({ 0, 0, 400, 200 }, true, 50), juce::Rectangle<int> (82, 30, 396, 126));

    KwJuce_ULKA_DefaultLookAndFeel lf;

    for (const bool withIcon : { false, true })
    {
        SCOPED_TRACE (withIcon ? "icon" : "no icon");
        juce::AlertWindow alert ("", "", withIcon ? juce::MessageBoxIconType::InfoIcon : juce::MessageBoxIconType::NoIcon);
        alert.setLookAndFeel (&lf);
        alert.setSize (420, 220);

        juce::Image image (juce::Image::ARGB, 420, 220, true);
        {
            juce::Graphics g (image);
            juce::AttributedString text;
            text.append ("Hello there, this is the message.", lf.getAlertWindowMessageFont(), juce::Colours::black);
            juce::TextLayout layout;
            layout.createLayout (text, 380.0f);
            lf.drawAlertBox (g, alert, { 0, 30, 380, 60 }, layout);
        }
        alert.setLookAndFeel (nullptr);

        // Ink of the message in its first line; glyph side bearings allow a couple of pixels.
        const auto first = leftmostColumn (image, { 2, 30, 400, 18 }, isInk);
        const auto start = withIcon ? 82 : 2;
        EXPECT_GE (first, start);
        EXPECT_LE (first, start + 3);

        // Outline in the dark colour, body in the light colour.
        EXPECT_EQ (image.getPixelAt (210, 0).getBrightness() < 0.3f, true);
        EXPECT_EQ (image.getPixelAt (300, 150), light);
    }
}

TEST (DefaultLookAndFeel, AlertIconFitsItsColumnAboveTheButtons)
{
    ulka::test::ignoreXErrors();
    using LF = KwJuce_ULKA_DefaultLookAndFeel;
    struct Case { juce::Rectangle<int> alert; int textHeight; bool crowded; int buttonsTop; juce::Rectangle<int> icon; };
    const Case cases[] {
        // 300 high, inner 296: the library's 130 shrinks to the 80-pixel
        // column less a 6-pixel margin each side, centred in it, at its
        // preferred 0.45 x 296 + 2 = 135.
        { { 0, 0, 400, 300 }, 20, false, 235, { 8, 135, 68, 68 } },
        // Crowded with a 10-pixel text area: no taller than the text plus 50.
        { { 0, 0, 400, 300 }, 10, true, 235, { 12, 135, 60, 60 } },
        // Buttons high up: the icon rises to stay clear of them (bottom 90 - 6).
        { { 0, 0, 440, 220 }, 60, false, 90, { 8, 16, 68, 68 } },
        // A low alert: what is left between the inner top and the buttons.
        { { 0, 0, 400, 84 }, 20, false, 40, { 29, 8, 26, 26 } },
        // No buttons: the inner bottom bounds it.
        { { 0, 0, 400, 84 }, 20, false, 84, { 8, 8, 68, 68 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.alert.toString() + " buttons at " + juce::String (c.buttonsTop));
        EXPECT_EQ (LF::alertIconArea (c.alert, c.textHeight, c.crowded, c.buttonsTop), c.icon);
    }
    EXPECT_TRUE (LF::alertIconArea ({ 0, 0, 3, 3 }, 20, false, 3).isEmpty());
}

TEST (DefaultLookAndFeel, TwoEditorsInstallAndLeaveInEitherOrder)
{
    auto& baseline = juce::LookAndFeel::getDefaultLookAndFeel();

    // A component without a look-and-feel of its own follows the default.
    juce::Label orphan;
    auto usesLiveDefault = [&] (const juce::LookAndFeel* expected)
    {
        return &orphan.getLookAndFeel() == expected && &juce::LookAndFeel::getDefaultLookAndFeel() == expected;
    };

    for (const bool firstClosesFirst : { true, false })
    {
        SCOPED_TRACE (firstClosesFirst ? "first editor closes first" : "second editor closes first");
        auto first = std::make_unique<KwJuce_ULKA_DefaultLookAndFeel>();
        first->makeDefault();
        auto second = std::make_unique<KwJuce_ULKA_DefaultLookAndFeel>();
        second->makeDefault();
        EXPECT_TRUE (usesLiveDefault (second.get()));

        if (firstClosesFirst)
        {
            first.reset();
            EXPECT_TRUE (usesLiveDefault (second.get())) << "the open editor keeps its look";
            second.reset();
        }
        else
        {
            second.reset();
            EXPECT_TRUE (usesLiveDefault (first.get())) << "the remaining editor's look comes back";
            first.reset();
        }

        // Nothing of ours is left as the default; the library's own takes over.
        auto& now = juce::LookAndFeel::getDefaultLookAndFeel();
        EXPECT_EQ (dynamic_cast<KwJuce_ULKA_DefaultLookAndFeel*> (&now), nullptr);
        EXPECT_EQ (&orphan.getLookAndFeel(), &now);
    }

    // A look-and-feel that never became the default leaves the default alone.
    auto& before = juce::LookAndFeel::getDefaultLookAndFeel();
    {
        KwJuce_ULKA_DefaultLookAndFeel unused;
    }
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &before);
    (void) baseline;
}

// Painted with its buttons as the library shows it, every kind of alert
// keeps its icon whole, inside the frame, left of the text and clear of the
// buttons, with the character cut out of it; the sheet is written for a
// person to look at as well.
TEST (DefaultLookAndFeel, AlertIconIsWholeAndClearOfTextAndButtons)
{
    ulka::test::ignoreXErrors();
    KwJuce_ULKA_DefaultLookAndFeel lf;
    juce::Image sheet (juce::Image::ARGB, 1000, 560, true);
    juce::Graphics g (sheet);
    g.fillAll (dark);

    struct Case { juce::MessageBoxIconType type; const char* message; int buttons; };
    const Case cases[] {
        { juce::MessageBoxIconType::WarningIcon, "Clear all MIDI CC mappings? This cannot be undone.", 2 },
        { juce::MessageBoxIconType::InfoIcon, "The patch was saved to the user folder.", 1 },
        { juce::MessageBoxIconType::QuestionIcon, "Replace the existing file?", 3 },
        { juce::MessageBoxIconType::WarningIcon, "Short.", 1 },
    };
    // The icons' translucent red and teal over the light body.
    auto tinted = [] (juce::Colour c)
    { return std::abs (c.getRed() - c.getBlue()) > 40 || std::abs (c.getGreen() - c.getRed()) > 40; };

    int x = 20, y = 20, rowHeight = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        juce::AlertWindow alert ("Ulka", c.message, c.type);
        alert.setLookAndFeel (&lf);
        for (int i = 0; i < c.buttons; ++i)
            alert.addButton (i == 0 ? "OK" : "Cancel " + juce::String (i), i);
        const auto image = renderAlert (alert);

        juce::RectangleList<int> buttonAreas;
        for (auto* child : alert.getChildren())
            if (dynamic_cast<juce::Button*> (child) != nullptr)
                buttonAreas.add (child->getBounds());
        alert.setLookAndFeel (nullptr);
        ASSERT_EQ (buttonAreas.getNumRectangles(), c.buttons);

        const auto icon = ulka::test::boundsOfPixels (image, image.getBounds(), tinted);
        ASSERT_FALSE (icon.isEmpty());
        EXPECT_GE (icon.getX(), 4) << "not cut by the left edge";
        EXPECT_GE (icon.getY(), 4);
        EXPECT_LE (icon.getRight(), 2 + KwJuce_ULKA_DefaultLookAndFeel::alertIconSpace) << "left of the text";
        EXPECT_FALSE (buttonAreas.intersectsRectangle (icon)) << "clear of the buttons";
        EXPECT_LE (icon.getBottom(), buttonAreas.getBounds().getY());
        EXPECT_GE (icon.getHeight(), 40) << "large enough to read";
        EXPECT_GE (icon.getHeight(), icon.getWidth() - 2) << "not cut at the bottom";
        // The character shows as the light body through the middle of the icon.
        const auto middle = icon.withSizeKeepingCentre (icon.getWidth() / 3, icon.getHeight() / 2);
        EXPECT_GT (countPixels (image, middle, [] (juce::Colour p) { return ulka::test::near (p, light, 12); }), 10);
        // The text starts right of the icon column and is drawn.
        EXPECT_GT (countPixels (image, { 82, 30, image.getWidth() - 84, 60 }, isInk), 100);

        if (x + image.getWidth() > sheet.getWidth())
        {
            x = 20;
            y += rowHeight + 20;
            rowHeight = 0;
        }
        g.drawImageAt (image, x, y);
        x += image.getWidth() + 20;
        rowHeight = juce::jmax (rowHeight, image.getHeight());
    }

    EXPECT_TRUE (ulka::test::writeSnapshot (sheet, "editor_alert_window.png"));
}
