#include "controls/EmbeddedTypefaces.h"
#include "editor/lookandfeel/KwJuce_ULKA_DefaultLookAndFeel.h"
#include "support/PixelChecks.h"
#include "support/Snapshots.h"
#include "support/XErrors.h"

#include <gtest/gtest.h>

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

TEST (DefaultLookAndFeel, CrowdedAlertKeepsItsIconNearTheText)
{
    ulka::test::ignoreXErrors();
    // 300 high: inner height 296; the icon would be 130, a crowded alert with
    // a 20-pixel text area gets 70. Both start at 0.45 x 296 + 2 = 135.
    EXPECT_EQ (KwJuce_ULKA_DefaultLookAndFeel::alertIconArea ({ 0, 0, 400, 300 }, 20, false), juce::Rectangle<int> (-13, 135, 130, 130));
    EXPECT_EQ (KwJuce_ULKA_DefaultLookAndFeel::alertIconArea ({ 0, 0, 400, 300 }, 20, true), juce::Rectangle<int> (-7, 135, 70, 70));
    // A low alert: the icon never exceeds the inner height; a tiny one has none.
    EXPECT_EQ (KwJuce_ULKA_DefaultLookAndFeel::alertIconArea ({ 0, 0, 400, 84 }, 20, false).getHeight(), 80);
    EXPECT_EQ (KwJuce_ULKA_DefaultLookAndFeel::alertIconArea ({ 0, 0, 3, 3 }, 20, false).getHeight(), 0);

    KwJuce_ULKA_DefaultLookAndFeel lf;
    auto iconRows = [&] (int buttons)
    {
        juce::AlertWindow alert ("", "", juce::MessageBoxIconType::WarningIcon);
        alert.setLookAndFeel (&lf);

        for (int i = 0; i < buttons; ++i)
            alert.addButton ("B" + juce::String (i), i);

        alert.setSize (400, 300);
        juce::Image image (juce::Image::ARGB, 400, 300, true);
        {
            juce::Graphics g (image);
            juce::TextLayout layout;
            lf.drawAlertBox (g, alert, { 0, 30, 380, 20 }, layout);
        }
        alert.setLookAndFeel (nullptr);

        // Rows of the left strip tinted by the warning triangle (red over the light body).
        int tinted = 0;
        for (int y = 0; y < 300; ++y)
            if (countPixels (image, { 2, y, 60, 1 }, [] (juce::Colour c) { return c.getRed() > c.getBlue() + 40; }) > 0)
                ++tinted;
        return tinted;
    };

    const auto crowded = iconRows (3);
    const auto roomy = iconRows (2);
    EXPECT_GE (crowded, 60);
    EXPECT_LE (crowded, 71) << "no taller than the text area plus 50";
    EXPECT_GT (roomy, 100);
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

TEST (DefaultLookAndFeel, AlertSnapshotForAPerson)
{
    ulka::test::ignoreXErrors();
    KwJuce_ULKA_DefaultLookAndFeel lf;
    juce::Image sheet (juce::Image::ARGB, 980, 300, true);
    juce::Graphics g (sheet);
    g.fillAll (dark);

    const std::pair<juce::MessageBoxIconType, const char*> kinds[] {
        { juce::MessageBoxIconType::WarningIcon, "Clear all MIDI CC mappings? This cannot be undone." },
        { juce::MessageBoxIconType::InfoIcon, "The patch was saved to the user folder." },
    };
    int x = 20;

    for (const auto& [type, message] : kinds)
    {
        juce::AlertWindow alert ("Ulka", message, type);
        alert.setLookAndFeel (&lf);
        alert.addButton ("OK", 1);
        alert.addButton ("Cancel", 0);
        alert.setSize (juce::jmax (alert.getWidth(), 440), juce::jmax (alert.getHeight(), 220));
        const auto image = renderAlert (alert);
        alert.setLookAndFeel (nullptr);
        g.drawImageAt (image, x, 20);
        x += image.getWidth() + 40;

        EXPECT_GT (countPixels (image, { 0, 30, image.getWidth(), 60 }, isInk), 100) << "the text is drawn";
    }

    EXPECT_TRUE (ulka::test::writeSnapshot (sheet, "editor_alert_window.png"));
}
