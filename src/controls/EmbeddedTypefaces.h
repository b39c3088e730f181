#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace kestrow
{
// The typefaces compiled into the plug-in, found by the family names that the
// controls, panels and style sheets ask for. None of those families ("Optima",
// "Menlo", "Oswald", "Sintony", "Oriya Mn") can be relied on to be installed,
// so every one of them resolves to an embedded face, and a family that is
// neither ours nor installed falls back to the Optima substitute instead of a
// typeface without glyphs.
//
// Each face is decoded once per process and shared.
class EmbeddedTypefaces
{
public:
    // The embedded face for a family name (case-insensitive; the aliases
    // above and the faces' own family names), or nullptr when none of ours
    // carries that name.
    static juce::Typeface::Ptr find (const juce::String& familyName, bool bold);

    // The typeface a look-and-feel should hand out for a font: an embedded
    // face when the font names one, else what the platform offers (asked
    // through platformLookup), and the Optima substitute when the platform
    // has nothing that draws. We carry no semibold cuts: a font asking for a
    // semibold or demibold style gets the bold face.
    static juce::Typeface::Ptr resolve (const juce::Font& font,
                                        const std::function<juce::Typeface::Ptr (const juce::Font&)>& platformLookup);

    // A font of the given family drawn with the embedded face, whatever the
    // default look-and-feel is; unknown families get the Optima substitute.
    static juce::Font font (const juce::String& familyName, float height, bool bold = false);

    static juce::Typeface::Ptr optima (bool bold = false);
    static juce::Typeface::Ptr menlo();

    // True for a bold style and for the semibold ones that map to it.
    static bool wantsBoldFace (const juce::Font& font);

    // True when the typeface has an outline for a plain Latin letter.
    static bool canDraw (juce::Typeface& typeface);
};
}
