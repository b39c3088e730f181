/*
 * Maps the family names the code asks for to typefaces decoded from the plug-in's binary data.
 * find scans a fixed table by name and boldness. resolve tries find, then the caller's platform
 * lookup vetted by canDraw, then the Optima substitute. font wraps find in a juce::Font of the
 * given height. Each face getter keeps its typeface in a function-local static, so a face is
 * decoded on first use and later calls return the same typeface.
 */
#include "controls/EmbeddedTypefaces.h"

#include <BinaryData.h>

namespace kestrow
{
namespace
{
juce::Typeface::Ptr load (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

// One entry per embedded face: the names it answers to.
struct Face
{
    juce::StringArray names;
    bool bold;
    juce::Typeface::Ptr (*get)();
};

// A function-local static is initialised once, and thread-safely, on the first call; each call
// then returns a new reference to that one typeface.
juce::Typeface::Ptr optimaRegular()   { static auto t = load (BinaryData::OPTIMA_TTF, BinaryData::OPTIMA_TTFSize); return t; }
juce::Typeface::Ptr optimaBold()      { static auto t = load (BinaryData::Optima_Medium_ttf, BinaryData::Optima_Medium_ttfSize); return t; }
juce::Typeface::Ptr menloRegular()    { static auto t = load (BinaryData::MenloRegular_ttf, BinaryData::MenloRegular_ttfSize); return t; }
juce::Typeface::Ptr oswaldRegular()   { static auto t = load (BinaryData::OswaldRegular_ttf, BinaryData::OswaldRegular_ttfSize); return t; }
juce::Typeface::Ptr oswaldBold()      { static auto t = load (BinaryData::OswaldBold_ttf, BinaryData::OswaldBold_ttfSize); return t; }
juce::Typeface::Ptr sintonyRegular()  { static auto t = load (BinaryData::SintonyRegular_ttf, BinaryData::SintonyRegular_ttfSize); return t; }
juce::Typeface::Ptr sintonyBold()     { static auto t = load (BinaryData::SintonyBold_ttf, BinaryData::SintonyBold_ttfSize); return t; }

// "Oriya Mn" captions the square buttons: the caption face (Optima) stands in.
// The faces' own family names are listed too, so that a font derived from an
// embedded face (made bold, say) finds its way back here.
const std::vector<Face>& faces()
{
    // Menlo has no bold cut: both of its rows return the regular face, so a bold Menlo request
    // still gets an embedded face instead of falling back to Optima.
    static const std::vector<Face> table {
        { { "Optima", "Oriya Mn", "Linux Biolinum O" }, false, optimaRegular },
        { { "Optima", "Oriya Mn", "Linux Biolinum O" }, true, optimaBold },
        { { "Menlo", "DejaVu Sans Mono" }, false, menloRegular },
        { { "Menlo", "DejaVu Sans Mono" }, true, menloRegular },
        { { "Oswald", "DejaVu Sans Condensed" }, false, oswaldRegular },
        { { "Oswald", "DejaVu Sans Condensed" }, true, oswaldBold },
        { { "Sintony", "Open Sans" }, false, sintonyRegular },
        { { "Sintony", "Open Sans" }, true, sintonyBold },
    };
    return table;
}
}

juce::Typeface::Ptr EmbeddedTypefaces::find (const juce::String& familyName, bool bold)
{
    // The first row matching both boldness and name wins. Names compare case-insensitively against
    // the trimmed request, so " menlo " finds the Menlo row.
    for (const auto& face : faces())
        if (face.bold == bold && face.names.contains (familyName.trim(), true))
            return face.get();

    return nullptr;
}

juce::Typeface::Ptr EmbeddedTypefaces::resolve (const juce::Font& font,
                                                const std::function<juce::Typeface::Ptr (const juce::Font&)>& platformLookup)
{
    if (auto embedded = find (font.getTypefaceName(), wantsBoldFace (font)))
        return embedded;

    // A platform face is only used when it can outline the letter A; one without usable glyphs
    // falls through to Optima.
    if (platformLookup != nullptr)
        if (auto platform = platformLookup (font); platform != nullptr && canDraw (*platform))
            return platform;

    // The fallback weight comes from isBold alone, so a semibold request that reaches this line
    // gets regular Optima.
    return optima (font.isBold());
}

bool EmbeddedTypefaces::wantsBoldFace (const juce::Font& font)
{
    if (font.isBold())
        return true;

    // "SemiBold", "Semibold", "Semi Bold", "DemiBold", "Demi Bold".
    const auto style = font.getTypefaceStyle().removeCharacters (" -_");
    return style.containsIgnoreCase ("semibold") || style.containsIgnoreCase ("demibold");
}

// Unlike resolve, there is no platform step: an unknown family goes straight to Optima in the
// requested weight.
juce::Font EmbeddedTypefaces::font (const juce::String& familyName, float height, bool bold)
{
    auto typeface = find (familyName, bold);
    return juce::Font (typeface != nullptr ? typeface : optima (bold)).withHeight (height);
}

juce::Typeface::Ptr EmbeddedTypefaces::optima (bool bold)
{
    return bold ? optimaBold() : optimaRegular();
}

juce::Typeface::Ptr EmbeddedTypefaces::menlo()
{
    return menloRegular();
}

bool EmbeddedTypefaces::canDraw (juce::Typeface& typeface)
{
    // An empty glyph list, a failed outline lookup and an empty outline each count as unable to
    // draw.
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface.getGlyphPositions ("A", glyphs, offsets);

    juce::Path outline;
    return ! glyphs.isEmpty() && typeface.getOutlineForGlyph (glyphs.getFirst(), outline) && ! outline.isEmpty();
}
}
