#include "controls/EmbeddedTypefaces.h"

#include <gtest/gtest.h>

using kestrow::EmbeddedTypefaces;

namespace
{
juce::Typeface::Ptr platform (const juce::Font& font)
{
    return juce::Font::getDefaultTypefaceForFont (font);
}
}

TEST (EmbeddedTypefaces, FamiliesTheEditorAsksForResolveToEmbeddedFaces)
{
    struct Case { const char* family; bool bold; const char* face; };
    const Case cases[] {
        { "Optima", false, "Linux Biolinum O" },
        { "Optima", true, "Linux Biolinum O" },
        { "Oriya Mn", false, "Linux Biolinum O" },
        { "Menlo", false, "DejaVu Sans Mono" },
        { "Oswald", false, "DejaVu Sans" },
        { "oswald", true, "DejaVu Sans" },
        { "Sintony", false, "Open Sans" },
        { "Sintony", true, "Open Sans" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.family) + (c.bold ? " bold" : ""));
        auto typeface = EmbeddedTypefaces::resolve (juce::Font (c.family, 20.0f, c.bold ? juce::Font::bold : juce::Font::plain), platform);
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), c.face);
        EXPECT_TRUE (EmbeddedTypefaces::canDraw (*typeface));
    }

    // There is no semibold cut: a semibold or demibold style gets the bold
    // face, a light or regular one the regular face.
    struct StyleCase { const char* style; bool bold; };
    for (const auto& c : { StyleCase { "SemiBold", true }, StyleCase { "Semi Bold", true }, StyleCase { "Demibold", true },
                           StyleCase { "SemiBold Italic", true }, StyleCase { "Bold", true }, StyleCase { "Regular", false },
                           StyleCase { "Light", false } })
    {
        SCOPED_TRACE (c.style);
        juce::Font font ("Oswald", 20.0f, juce::Font::plain);
        font.setTypefaceStyle (c.style);
        EXPECT_EQ (EmbeddedTypefaces::resolve (font, platform), EmbeddedTypefaces::find ("Oswald", c.bold));
    }

    // Bold faces are the heavier cuts, not the regular ones again.
    EXPECT_NE (EmbeddedTypefaces::find ("Oswald", true), EmbeddedTypefaces::find ("Oswald", false));
    EXPECT_NE (EmbeddedTypefaces::optima (true), EmbeddedTypefaces::optima (false));
    EXPECT_EQ (EmbeddedTypefaces::find ("Helvetica", false), nullptr);
}

TEST (EmbeddedTypefaces, UnknownFamilyNeverDrawsNothing)
{
    const juce::Font unknown ("No Such Family 4711", 20.0f, juce::Font::plain);

    // The platform's own answer for a family it does not have has no glyphs here...
    auto fromPlatform = platform (unknown);
    const bool platformDraws = fromPlatform != nullptr && EmbeddedTypefaces::canDraw (*fromPlatform);

    // ...and the lookup replaces it with the caption face.
    auto resolved = EmbeddedTypefaces::resolve (unknown, platform);
    ASSERT_NE (resolved, nullptr);
    EXPECT_TRUE (EmbeddedTypefaces::canDraw (*resolved));

    if (! platformDraws)
    {
        EXPECT_EQ (resolved, EmbeddedTypefaces::optima());
    }

    // Without any platform lookup as well.
    EXPECT_EQ (EmbeddedTypefaces::resolve (unknown, nullptr), EmbeddedTypefaces::optima());

    // Text drawn in the font made by name comes out as ink.
    juce::Image image (juce::Image::ARGB, 120, 40, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::black);
        g.setFont (EmbeddedTypefaces::font ("No Such Family 4711", 28.0f));
        g.drawText ("Ulka", image.getBounds(), juce::Justification::centred, false);
    }
    int ink = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            ink += image.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;
    EXPECT_GT (ink, 50);
}

TEST (EmbeddedTypefaces, FontsKeepTheirFaceWhenResized)
{
    auto oswald = EmbeddedTypefaces::font ("Oswald", 39.0f);
    EXPECT_FLOAT_EQ (oswald.getHeight(), 39.0f);
    EXPECT_EQ (oswald.withHeight (12.0f).getTypefacePtr(), EmbeddedTypefaces::find ("Oswald", false));
    EXPECT_EQ (EmbeddedTypefaces::font ("Sintony", 29.0f, true).getTypefacePtr(), EmbeddedTypefaces::find ("Sintony", true));
}
