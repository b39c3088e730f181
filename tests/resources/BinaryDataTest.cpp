/*
 * Checks the generated resource module against the source assets it embeds. The expected table
 * fixes the count, order, resource names and original file names, and each lookup result is
 * compared byte for byte with the file found under the source resource folder. Further tests
 * decode every PNG and SVG through JUCE, prove each font file is a distinct face, and render text
 * with every face to show visible glyphs. All lookups go through lookUp, which seeds the size with
 * a sentinel, so each test also proves that the lookup writes the size on a hit and on a miss.
 */
#include <BinaryData.h>

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// The resources in their fixed order: source file name and resource name.
struct Entry
{
    // Asset name as it sits in the source tree, with its spaces, hyphens and original letter case.
    const char* fileName;
    // Identifier the lookup answers to. Tests look resources up only by this field, never by
    // fileName.
    const char* resourceName;
};

const std::vector<Entry> table {
    { "Optima Medium.ttf", "Optima_Medium_ttf" },
    { "OPTIMA.TTF", "OPTIMA_TTF" },
    { "Menlo-Regular.ttf", "MenloRegular_ttf" },
    { "cogglyph.svg", "cogglyph_svg" },
    { "exit_icon.png", "exit_icon_png" },
    { "alpha_icon_small.png", "alpha_icon_small_png" },
    { "alpha_icon.png", "alpha_icon_png" },
    { "delete_icon.png", "delete_icon_png" },
    { "folder_icon.png", "folder_icon_png" },
    { "Kw-logo-orange-dot.png", "Kwlogoorangedot_png" },
    { "Kw-logo-white-orange-dot.png", "Kwlogowhiteorangedot_png" },
    { "kwlogoblack.svg", "kwlogoblack_svg" },
    { "heart_icon.png", "heart_icon_png" },
    { "heart_outline_icon.png", "heart_outline_icon_png" },
    { "minus_icon.png", "minus_icon_png" },
    { "Oswald-Bold.ttf", "OswaldBold_ttf" },
    { "Oswald-Regular.ttf", "OswaldRegular_ttf" },
    { "plus_icon.PNG", "plus_icon_PNG" },
    { "refresh_icon.PNG", "refresh_icon_PNG" },
    { "Sintony-Bold.otf", "SintonyBold_otf" },
    { "Sintony-Bold.ttf", "SintonyBold_ttf" },
    { "Sintony-Regular.otf", "SintonyRegular_otf" },
    { "Sintony-Regular.ttf", "SintonyRegular_ttf" },
    { "sort_icon.png", "sort_icon_png" },
    { "ULKA_LED_LG.png", "ULKA_LED_LG_png" },
    { "ULKA_LOGO_LG.png", "ULKA_LOGO_LG_png" },
    { "VALDREN_LOGO_GRAPHIC_LG.png", "VALDREN_LOGO_GRAPHIC_LG_png" },
    { "VALDREN_LOGO_LG.png", "VALDREN_LOGO_LG_png" },
    { "ULKA_LED_SM.png", "ULKA_LED_SM_png" },
    { "ULKA_LOGO_SM.png", "ULKA_LOGO_SM_png" },
    { "VALDREN_LOGO_GRAPHIC_SM.png", "VALDREN_LOGO_GRAPHIC_SM_png" },
    { "VALDREN_LOGO_SM.png", "VALDREN_LOGO_SM_png" },
    { "small_8tavo.png", "small_8tavo_png" },
    { "small_8tavo_nolines.png", "small_8tavo_nolines_png" },
    { "Small_Zoom.png", "Small_Zoom_png" },
    { "Small_Zoom_nolines.png", "Small_Zoom_nolines_png" },
    { "Ulka_Standalone2_128x128x32.png", "Ulka_Standalone2_128x128x32_png" },
    { "Ulka_Standalone2_16x16x32.png", "Ulka_Standalone2_16x16x32_png" },
    { "Ulka_Standalone2_32x32x32.png", "Ulka_Standalone2_32x32x32_png" },
    { "Ulka_Standalone2_256x256x32.png", "Ulka_Standalone2_256x256x32_png" },
    { "Ulka_Standalone2_512x512x32.png", "Ulka_Standalone2_512x512x32_png" },
    { "kwlogoblack.svg", "kwlogoblack_svg2" },
    { "Ulka BPM screen.png", "Ulka_BPM_screen_png" },
    { "Ulka screen-v2.png", "Ulka_screenv2_png" },
    { "Ulka-Btn_trans.png", "UlkaBtn_trans_png" },
    { "Kw Ulka Logo.png", "Kw_Ulka_Logo_png" },
};

// Goes one level up from the compile-time test data directory and then down into src/resources, so
// both folders must share a parent.
juce::File resourceFolder()
{
    return juce::File (ULKA_TEST_DATA_DIR).getParentDirectory().getChildFile ("src/resources");
}

// Fonts and images share one space of file names. The fonts folder wins when it holds the file;
// otherwise the images path is returned even if nothing exists there, and loadFileAsData then
// fails in the caller.
juce::File sourceFileOf (const juce::String& fileName)
{
    const auto inFonts = resourceFolder().getChildFile ("fonts").getChildFile (fileName);
    return inFonts.existsAsFile() ? inFonts : resourceFolder().getChildFile ("images").getChildFile (fileName);
}

// A miss must come back as nullptr with size 0, as the lookup test expects, so the -1 seed shows
// whether the size was written at all.
const char* lookUp (const char* name, int& size)
{
    size = -1; // a stale value that every answer must overwrite
    return BinaryData::getNamedResource (name, size);
}
} // namespace

// Three parallel sequences must line up index by index: this table, namedResourceList and
// originalFilenames. Adding, removing or reordering a resource fails here before any byte check
// runs.
TEST (BinaryData, ListsEveryResourceInItsFixedOrder)
{
    // No semibold Oswald file: semibold asks get the bold face.
    ASSERT_EQ (BinaryData::namedResourceListSize, 46);
    // Checking the table's own size too keeps the indexed loop from reading past either generated
    // array if only the table is edited.
    ASSERT_EQ (table.size(), 46u);
    for (size_t i = 0; i < table.size(); ++i)
    {
        // Names the failing entry in the test output, since one loop covers all 46 entries.
        SCOPED_TRACE (table[i].fileName);
        EXPECT_STREQ (BinaryData::namedResourceList[i], table[i].resourceName);
        EXPECT_STREQ (BinaryData::originalFilenames[i], table[i].fileName);
    }
}

// Each resource must be non-empty and exactly the size and bytes of its source file, so a stale or
// truncated embed is caught.
TEST (BinaryData, EveryResourceHoldsItsSourceFileUnchanged)
{
    for (const auto& entry : table)
    {
        SCOPED_TRACE (entry.resourceName);
        int size = 0;
        const char* data = lookUp (entry.resourceName, size);
        ASSERT_NE (data, nullptr);

        juce::MemoryBlock source;
        ASSERT_TRUE (sourceFileOf (entry.fileName).loadFileAsData (source));
        // An empty source would let the size and memcmp checks pass trivially, so zero-length
        // files are rejected first.
        ASSERT_GT (source.getSize(), 0u);
        // If the lookup left the -1 seed, the cast turns it into a huge value and this equality
        // fails.
        ASSERT_EQ (static_cast<size_t> (size), source.getSize());
        EXPECT_EQ (std::memcmp (data, source.getData(), source.getSize()), 0);
    }

    // The named constants are the same arrays that the lookup returns.
    int size = 0;
    // Pointer equality, not byte equality: the lookup must return the very array behind the named
    // constant.
    EXPECT_EQ (lookUp ("OPTIMA_TTF", size), BinaryData::OPTIMA_TTF);
    EXPECT_EQ (size, BinaryData::OPTIMA_TTFSize);
    // The second copy of the brand mark is found under its own name; the
    // lookup may hand out either copy's array, the bytes are the same.
    const char* second = lookUp ("kwlogoblack_svg2", size);
    ASSERT_NE (second, nullptr);
    ASSERT_EQ (size, BinaryData::kwlogoblack_svg2Size);
    EXPECT_EQ (std::memcmp (second, BinaryData::kwlogoblack_svg2, static_cast<size_t> (size)), 0);
}

// Hits must return the named array and its size; every miss must return nullptr and write 0.
TEST (BinaryData, LookupAnswersOnlyResourceNamesByTheirHash)
{
    struct Case
    {
        const char* name;
        const char* expected; // null: no resource
        int expectedSize;
    };
    const Case cases[] {
        { "OPTIMA_TTF", BinaryData::OPTIMA_TTF, BinaryData::OPTIMA_TTFSize },
        { "plus_icon_PNG", BinaryData::plus_icon_PNG, BinaryData::plus_icon_PNGSize },
        { "Ulka_BPM_screen_png", BinaryData::Ulka_BPM_screen_png, BinaryData::Ulka_BPM_screen_pngSize },
        // A source file name is not a resource name.
        { "OPTIMA.TTF", nullptr, 0 },
        { "Ulka BPM screen.png", nullptr, 0 },
        // Case matters.
        { "plus_icon_png", nullptr, 0 },
        { "optima_ttf", nullptr, 0 },
        { "", nullptr, 0 },
        { nullptr, nullptr, 0 },
        // Only the hash is compared: raising "T" by one and lowering the
        // following "F" by 31 keeps 31 * h + c unchanged.
        { "OPTIMA_TU'", BinaryData::OPTIMA_TTF, BinaryData::OPTIMA_TTFSize },
    };

    for (const auto& c : cases)
    {
        // Streaming a null char pointer is undefined, hence the "(null)" label for the null case.
        SCOPED_TRACE (c.name == nullptr ? "(null)" : c.name);
        int size = 0;
        EXPECT_EQ (lookUp (c.name, size), c.expected);
        EXPECT_EQ (size, c.expectedSize);
    }
}

// Twenty pictures have exact pixel sizes. Every PNG in the table, these included, must also decode
// with an alpha channel and enough opaque pixels.
TEST (BinaryData, PicturesDecodeAtTheirSizesWithAlpha)
{
    struct Case
    {
        const char* name;
        int width, height;
    };
    const Case sized[] {
        { "ULKA_LED_LG_png", 176, 88 },
        { "ULKA_LED_SM_png", 88, 44 },
        { "ULKA_LOGO_LG_png", 214, 74 },
        { "ULKA_LOGO_SM_png", 107, 37 },
        { "VALDREN_LOGO_LG_png", 392, 74 },
        { "VALDREN_LOGO_SM_png", 196, 37 },
        { "VALDREN_LOGO_GRAPHIC_LG_png", 332, 308 },
        { "VALDREN_LOGO_GRAPHIC_SM_png", 166, 154 },
        { "small_8tavo_png", 30, 30 },
        { "small_8tavo_nolines_png", 30, 30 },
        { "Small_Zoom_png", 65, 65 },
        { "Small_Zoom_nolines_png", 65, 65 },
        { "UlkaBtn_trans_png", 2048, 1024 },
        { "Ulka_screenv2_png", 1082, 136 },
        { "Kw_Ulka_Logo_png", 166, 65 },
        { "Ulka_Standalone2_16x16x32_png", 16, 16 },
        { "Ulka_Standalone2_32x32x32_png", 32, 32 },
        { "Ulka_Standalone2_128x128x32_png", 128, 128 },
        { "Ulka_Standalone2_256x256x32_png", 256, 256 },
        { "Ulka_Standalone2_512x512x32_png", 512, 512 },
    };
    for (const auto& c : sized)
    {
        SCOPED_TRACE (c.name);
        int size = 0;
        const char* data = lookUp (c.name, size);
        ASSERT_NE (data, nullptr);
        // loadFrom picks the decoder from the data itself, so this also checks that the bytes form
        // a format JUCE recognises.
        const auto image = juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
        EXPECT_TRUE (image.hasAlphaChannel());
    }

    // Pictures without a stated size must still be PNG files that decode
    // to something visible.
    for (const auto& entry : table)
    {
        const juce::String fileName (entry.fileName);
        // The case-insensitive match takes in plus_icon.PNG and refresh_icon.PNG.
        if (! fileName.endsWithIgnoreCase (".png"))
            continue;
        SCOPED_TRACE (entry.resourceName);
        int size = 0;
        const char* data = lookUp (entry.resourceName, size);
        ASSERT_NE (data, nullptr);
        // Eight bytes must exist before comparing against the eight-byte PNG signature.
        ASSERT_GE (size, 8);
        EXPECT_EQ (std::memcmp (data, "\x89PNG\r\n\x1a\n", 8), 0);
        juce::MemoryInputStream stream (data, static_cast<size_t> (size), false);
        // Decoding through the PNG format directly, unlike loadFrom above, fails for any other
        // format stored behind a .png name.
        const auto image = juce::PNGImageFormat().decodeImage (stream);
        ASSERT_TRUE (image.isValid());
        EXPECT_TRUE (image.hasAlphaChannel());

        int opaque = 0;
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                opaque += pixels.getPixelColour (x, y).getAlpha() > 128 ? 1 : 0;
        // More than one pixel in fifty must have alpha above 128. For a 30 by 30 image: 900 / 50 =
        // 18, so at least 19 pixels. The integer division rounds the threshold down.
        EXPECT_GT (opaque, image.getWidth() * image.getHeight() / 50);
    }
}

TEST (BinaryData, VectorMarksParseAsBlackDrawings)
{
    // Covers the three SVG resources, including both copies of the brand mark.
    for (const char* name : { "cogglyph_svg", "kwlogoblack_svg", "kwlogoblack_svg2" })
    {
        SCOPED_TRACE (name);
        int size = 0;
        const char* data = lookUp (name, size);
        ASSERT_NE (data, nullptr);
        // Passing the size bounds the conversion, so it does not depend on a terminating zero
        // after the data.
        const auto xml = juce::parseXML (juce::String::fromUTF8 (data, size));
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("svg"));
        // Plain substring match: the attribute must appear with exactly this spelling and quoting.
        EXPECT_TRUE (juce::String::fromUTF8 (data, size).contains ("fill=\"#000000\""));
    }
}

TEST (BinaryData, EveryTypefaceFileIsADistinctFace)
{
    // A face file that repeats another's bytes under a different weight's
    // name would draw that weight as something it is not.
    std::vector<const Entry*> faces;
    // Faces are picked by a .ttf or .otf extension, case-insensitively, so OPTIMA.TTF is included.
    for (const auto& entry : table)
    {
        const juce::String fileName (entry.fileName);
        if (fileName.endsWithIgnoreCase (".ttf") || fileName.endsWithIgnoreCase (".otf"))
            faces.push_back (&entry);
    }
    // The table holds nine font files; the count fails if one is added or dropped without updating
    // it.
    ASSERT_EQ (faces.size(), 9u);
    // Every unordered pair is compared once: nine faces give 36 pairs.
    for (size_t i = 0; i < faces.size(); ++i)
    {
        for (size_t j = i + 1; j < faces.size(); ++j)
        {
            int sizeA = 0, sizeB = 0;
            const char* a = lookUp (faces[i]->resourceName, sizeA);
            const char* b = lookUp (faces[j]->resourceName, sizeB);
            ASSERT_NE (a, nullptr);
            ASSERT_NE (b, nullptr);
            // Sizes are compared first, so memcmp only runs on equal lengths and never reads past
            // the shorter array.
            EXPECT_FALSE (sizeA == sizeB && std::memcmp (a, b, static_cast<size_t> (sizeA)) == 0)
                << faces[i]->fileName << " and " << faces[j]->fileName;
        }
    }
}

TEST (BinaryData, EveryTypefaceLoadsAndDrawsVisibleGlyphs)
{
    for (const auto& entry : table)
    {
        const juce::String fileName (entry.fileName);
        if (! (fileName.endsWithIgnoreCase (".ttf") || fileName.endsWithIgnoreCase (".otf")))
            continue;
        SCOPED_TRACE (entry.resourceName);
        int size = 0;
        const char* data = lookUp (entry.resourceName, size);
        ASSERT_NE (data, nullptr);

        // The face is built from the embedded bytes, not from an installed font, so only the
        // resource itself is tested.
        const auto face = juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
        ASSERT_NE (face, nullptr);
        EXPECT_FALSE (face->getName().isEmpty());

        const juce::Font font (juce::Font (face).withHeight (40.0f));
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, "Ulka 0123", 0.0f, 0.0f);
        // The sample string has nine characters, one of them a space, so nine glyphs means every
        // character got a glyph. The space is skipped below because it has no outline.
        ASSERT_EQ (glyphs.getNumGlyphs(), 9);
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        {
            if (glyphs.getGlyph (i).isWhitespace())
                continue;
            juce::Path outline;
            glyphs.getGlyph (i).createPath (outline);
            EXPECT_FALSE (outline.isEmpty()) << "glyph " << i;
        }

        // A 300 by 60 ARGB image cleared to transparent, so only drawn text adds alpha. The inner
        // scope ends the Graphics context before the pixels are read.
        juce::Image image (juce::Image::ARGB, 300, 60, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::black);
            g.setFont (font);
            g.drawText ("Ulka 0123", image.getBounds(), juce::Justification::centred, false);
        }
        int inked = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                inked += image.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;
        // More than 300 of the 18,000 pixels must be inked.
        EXPECT_GT (inked, 300);
    }
}
