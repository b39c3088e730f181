/*
 * Checks the embedded artwork against the drawing code that generates it and against how the
 * interface uses it, then renders every picture onto snapshot sheets for a person to inspect.
 * Pictures come from the compiled binary resources through embedded, which yields an invalid image
 * for an unknown name, so each test asserts validity before measuring. The frame test composes
 * each frame over a fill with meanBrightnessOver, and the legibility test rates logo pixels with
 * the luminance and contrast helpers. ContactSheet lays labelled cells out in rows; each place
 * function adds one cell and paints it the way its control is drawn, and save writes the used
 * part.
 */
#include "UlkaArtwork.h"

#include <BinaryData.h>

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <functional>
#include <set>

namespace
{
using ulka::artwork::UlkaArtwork;

// Panel grounds: cream is the ground the LEDs are measured and shown on, ink the dark ground for
// icons and vector marks.
const juce::Colour cream { 0xffeae2d6 };
const juce::Colour ink { 0xff31322d };
// The keyboard strip's background, where the product and brand logos are shown.
const juce::Colour strip { 0xff1c1c19 };
// The fills that the backlit button paints under its picture, unlit and lit.
const juce::Colour buttonOff = juce::Colour (0xff9d9e93).withBrightness (0.725f).withMultipliedSaturation (0.4f);
// Both fills are computed from a base colour with adjusted brightness and saturation; the frame
// test and placeButtons share them, so the frames are judged over the same fills the sheets show.
const juce::Colour buttonOn = juce::Colour (0xfff8d576).withBrightness (1.0f).withMultipliedSaturation (0.8f);

juce::File imageFolder()
{
    // The committed image folder is found from the parent of the test data directory, not from the
    // working directory.
    return juce::File (ULKA_TEST_DATA_DIR).getParentDirectory().getChildFile ("src/resources/images");
}

juce::File snapshotFolder()
{
    // Snapshots go into a folder beside the test executable.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getParentDirectory()
        .getChildFile ("snapshots");
}

juce::Image embedded (const char* resourceName)
{
    int size = 0;
    // size receives the resource's byte count; an unknown name gives null, and then an invalid
    // image is returned for the callers' isValid assertions.
    const char* data = BinaryData::getNamedResource (resourceName, size);
    if (data == nullptr)
        return {};
    return juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));
}

// Mean brightness (0 to 1) of an area of the picture drawn over a plain
// ground, the way a button's fill colour shows through it.
float meanBrightnessOver (const juce::Image& picture, juce::Rectangle<int> area, juce::Colour fill)
{
    // The composed image has the area's size and starts cleared, then the fill covers it fully, so
    // transparent parts of the picture show the fill.
    juce::Image composed (juce::Image::ARGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (composed);
        g.fillAll (fill);
        // Copies the area's region of the picture, unscaled, onto the composed image's origin.
        g.drawImage (picture, 0, 0, area.getWidth(), area.getHeight(), area.getX(), area.getY(), area.getWidth(),
                     area.getHeight());
    }
    // The sum is kept in double so a million-pixel area adds up without float rounding.
    double sum = 0.0;
    for (int y = 0; y < composed.getHeight(); ++y)
        for (int x = 0; x < composed.getWidth(); ++x)
            sum += static_cast<double> (composed.getPixelAt (x, y).getPerceivedBrightness());
    return static_cast<float> (sum / (composed.getWidth() * composed.getHeight()));
}
} // namespace

// The committed pictures are exactly what the generator draws: a change to
// the drawing code without regenerating (cmake --build ... --target
// ulka_regenerate_artwork), or a hand-edited picture, fails here.
TEST (Artwork, RegeneratingGivesTheCommittedBytes)
{
    // Each generated entry pairs a file name with the bytes the generator produces; every one must
    // match its committed file byte for byte.
    const auto generated = UlkaArtwork::generateAll();
    std::set<juce::String> names;
    for (const auto& file : generated)
    {
        SCOPED_TRACE (file.fileName);
        names.insert (file.fileName);
        juce::MemoryBlock committed;
        // ASSERT stops the whole test at the first committed file that is missing or unreadable.
        ASSERT_TRUE (imageFolder().getChildFile (file.fileName).loadFileAsData (committed));
        // Comparing sizes first gives a readable failure when lengths differ; the block comparison
        // then checks the contents.
        EXPECT_EQ (committed.getSize(), file.bytes.getSize());
        EXPECT_TRUE (committed == file.bytes);
    }

    // Every file in the folder comes from the generator, and every picture
    // among the resources is in the folder.
    for (const auto& entry : imageFolder().findChildFiles (juce::File::findFiles, false))
        EXPECT_EQ (names.count (entry.getFileName()), 1u) << entry.getFileName();
    // Resources are matched by their original file names, ending in .png or .svg in any case, so
    // the vector marks are covered too.
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String fileName (BinaryData::originalFilenames[i]);
        if (fileName.endsWithIgnoreCase (".png") || fileName.endsWithIgnoreCase (".svg"))
        {
            EXPECT_EQ (names.count (fileName), 1u) << fileName;
        }
    }
}

TEST (Artwork, TwoFramePicturesAreUnlitLeftAndLitRight)
{
    // Over one and the same ground, the right frame must be the brighter:
    // swapped or identical frames fail. The button is checked over both of
    // its fills.
    struct Case
    {
        const char* name;
        juce::Colour ground;
    };
    // The button is listed twice so its lit frame must be brighter over both fills; the LEDs are
    // measured over cream.
    const Case cases[] {
        { "UlkaBtn_trans_png", buttonOff },
        { "UlkaBtn_trans_png", buttonOn },
        { "ULKA_LED_LG_png", cream },
        { "ULKA_LED_SM_png", cream },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto picture = embedded (c.name);
        ASSERT_TRUE (picture.isValid());
        // A two-frame picture is twice as wide as high, so each frame is a square whose side is
        // the height; e.g. 2048 by 1024 gives frames of 1024.
        ASSERT_EQ (picture.getWidth(), 2 * picture.getHeight());
        const int frame = picture.getWidth() / 2;
        const float off = meanBrightnessOver (picture, { 0, 0, frame, frame }, c.ground);
        const float on = meanBrightnessOver (picture, { frame, 0, frame, frame }, c.ground);
        // The margin of 0.03 on the 0 to 1 brightness scale fails nearly identical frames, not
        // just swapped ones.
        EXPECT_GT (on, off + 0.03f);
    }

    // The button's frames let its fill show through: the middle of each
    // frame is far from opaque.
    const auto button = embedded ("UlkaBtn_trans_png");
    ASSERT_TRUE (button.isValid());
    // These points are the centres of the two 1024-pixel frames that placeButtons also assumes;
    // alpha below 200 of 255 leaves the fill visible there.
    EXPECT_LT (button.getPixelAt (512, 512).getAlpha(), 200);
    EXPECT_LT (button.getPixelAt (1536, 512).getAlpha(), 200);
}

namespace
{
// Relative luminance and contrast ratio as the WCAG define them.
double luminance (juce::Colour c)
{
    // Linearises one 8-bit sRGB channel: small values are scaled linearly and the rest go through
    // the 2.4 power curve, so 0 gives 0 and 255 gives 1.
    auto channel = [] (juce::uint8 v)
    {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow ((x + 0.055) / 1.055, 2.4);
    };
    // Green weighs most and blue least in the sum.
    return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
}

double contrast (juce::Colour a, juce::Colour b)
{
    const auto la = luminance (a), lb = luminance (b);
    // The lighter luminance over the darker, each plus 0.05, so the ratio runs from 1 for equal
    // colours to 21 for white against black.
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}
} // namespace

// The strip's logos must read on its near-black ground: their letters (the
// opaque pixels that are not the orange accent) stand out at least 4.5 : 1,
// the contrast asked of body text.
TEST (Artwork, StripLogosReadOnTheStrip)
{
    // Asserted, so a change to either colour that lifts their contrast stops the test before any
    // logo is measured.
    ASSERT_LT (contrast (ink, strip), 1.5) << "the panel ink would vanish there";
    for (const char* name : { "ULKA_LOGO_LG_png", "ULKA_LOGO_SM_png", "VALDREN_LOGO_LG_png", "VALDREN_LOGO_SM_png" })
    {
        SCOPED_TRACE (name);
        const auto picture = embedded (name);
        ASSERT_TRUE (picture.isValid());
        int letterPixels = 0, legible = 0;
        for (int y = 0; y < picture.getHeight(); ++y)
        {
            for (int x = 0; x < picture.getWidth(); ++x)
            {
                const auto c = picture.getPixelAt (x, y);
                // Pixels that are not nearly opaque (alpha under 250) or that are strongly
                // saturated count as edge antialiasing or the orange accent and are skipped.
                if (c.getAlpha() < 250 || c.getSaturation() > 0.5f)
                    continue;
                ++letterPixels;
                legible += contrast (c, strip) >= 4.5 ? 1 : 0;
            }
        }
        // Letters must cover more than a twentieth of the picture, so a blank logo cannot pass by
        // having nothing to check; e.g. 400 by 100 needs over 2000 letter pixels.
        EXPECT_GT (letterPixels, picture.getWidth() * picture.getHeight() / 20);
        // Every counted letter pixel must reach 4.5 : 1, not just most of them.
        EXPECT_EQ (legible, letterPixels);
    }
}

namespace
{
// A grid of labelled cells on a neutral ground, cropped to what was used.
class ContactSheet
{
public:
    using Painter = std::function<void (juce::Graphics&, juce::Rectangle<int>)>;

    // The sheet is 4000 pixels tall and is painted grey at once; g draws into sheet, so sheet must
    // be declared before g to exist when g is constructed.
    explicit ContactSheet (int widthToUse)
        : width (widthToUse), sheet (juce::Image::ARGB, widthToUse, 4000, true, juce::SoftwareImageType()), g (sheet)
    {
        g.fillAll (juce::Colour (0xff8c8c86));
    }

    // A cell showing the image stretched to w x h, or whatever paint draws there.
    void place (const juce::String& label, const juce::Image& image, int w, int h, juce::Colour ground,
                const Painter& paint = {})
    {
        // A cell is at least 120 + 16 pixels wide so short labels fit, and 36 taller than the
        // picture for the top margin and label; e.g. 96 by 64 gives a 136 by 100 cell.
        const int cellW = juce::jmax (w, 120) + 16, cellH = h + 36;
        // A cell that would pass the right edge moves to the start of a new row.
        if (cursorX + cellW > width)
            newRow();
        juce::Rectangle<int> cell (cursorX, cursorY, cellW, cellH);
        g.setColour (ground);
        g.fillRect (cell);
        // The picture is centred horizontally, 8 pixels below the cell top; for a 136-wide cell
        // and w = 96 it starts 20 pixels in.
        const juce::Rectangle<int> target (cell.getX() + (cellW - w) / 2, cell.getY() + 8, w, h);
        if (paint)
            paint (g, target);
        else
            g.drawImage (image, target.toFloat(), juce::RectanglePlacement::stretchToFit);
        // contrasting picks a dark or light colour against the ground, so the label reads on cream
        // and on ink alike.
        g.setColour (ground.contrasting());
        g.setFont (12.0f);
        // The label takes the bottom 22 pixels, below the picture, which ends 8 + h down in a cell
        // h + 36 high.
        g.drawText (label, cell.removeFromBottom (22), juce::Justification::centred, true);
        cursorX += cellW + gap;
        rowHeight = juce::jmax (rowHeight, cellH);
        // Only valid images count, so cells painted from an empty image, as the vector marks are,
        // add nothing.
        validImages += image.isValid() ? 1 : 0;
    }

    void newRow()
    {
        cursorX = gap;
        // Moves down by the tallest cell of the finished row plus the gap, then resets the row
        // height.
        cursorY += rowHeight + gap;
        rowHeight = 0;
    }

    int imagesShown() const { return validImages; }

    // Writes the used part as PNG into the tests' snapshot folder.
    juce::File save (const juce::String& fileName)
    {
        // Closing the last row first moves cursorY below it, so the clip taken below includes
        // every cell.
        newRow();
        const auto file = snapshotFolder().getChildFile (fileName);
        // An existing file is deleted first because a JUCE FileOutputStream opened on an existing
        // file appends to it; any failure returns a default File, which the test's existsAsFile
        // assertion rejects.
        if (! snapshotFolder().createDirectory() || (file.exists() && ! file.deleteFile()))
            return {};
        juce::FileOutputStream out (file);
        if (! out.openedOk()
            || ! juce::PNGImageFormat().writeImageToStream (sheet.getClippedImage ({ 0, 0, width, cursorY }), out))
            return {};
        return file;
    }

private:
    static constexpr int gap = 16;
    int width;
    juce::Image sheet;
    juce::Graphics g;
    // cursorX and cursorY are the top-left corner of the next cell; rowHeight is the tallest cell
    // in the current row.
    int cursorX = gap, cursorY = gap, rowHeight = 0, validImages = 0;
};

// Icons tinted the way the browser tints them (white, accent), large and at list size.
void placeIcons (ContactSheet& sheet)
{
    for (const char* name : { "exit_icon_png", "alpha_icon_png", "alpha_icon_small_png", "delete_icon_png",
                              "folder_icon_png", "heart_icon_png", "heart_outline_icon_png", "minus_icon_png",
                              "plus_icon_PNG", "refresh_icon_PNG", "sort_icon_png" })
    {
        const auto image = embedded (name);
        // Each cell is 96 by 64: the icon at 64 pixels on the left, then two 20-pixel copies
        // stacked in the remaining 32-pixel column.
        sheet.place (name, image, 96, 64, ink,
                     [image] (juce::Graphics& g, juce::Rectangle<int> r)
                     {
                         g.setColour (juce::Colours::white);
                         // With the last argument true, the image's alpha is filled with the
                         // current colour, tinting the icon white or accent.
                         g.drawImage (image, r.removeFromLeft (64).toFloat(), juce::RectanglePlacement::centred, true);
                         g.setColour (juce::Colour (0xffe8672e));
                         g.drawImage (image, r.removeFromTop (20).removeFromLeft (20).toFloat(),
                                      juce::RectanglePlacement::centred, true);
                         g.setColour (juce::Colours::white);
                         g.drawImage (image, r.removeFromTop (20).removeFromLeft (20).toFloat(),
                                      juce::RectanglePlacement::centred, true);
                     });
    }
}

// The backlit button over its two fills, as the image button paints it.
void placeButtons (ContactSheet& sheet, std::initializer_list<int> sizes)
{
    const auto button = embedded ("UlkaBtn_trans_png");
    int width = 0, height = 0;
    for (const int s : sizes)
    {
        // Each size draws an unlit and a lit box, each followed by an 8-pixel gap; e.g. sizes 22
        // and 32 need 2 * 30 + 2 * 40 = 140 pixels, and the largest size sets the height.
        width += 2 * (s + 8);
        height = juce::jmax (height, s);
    }
    sheet.place ("UlkaBtn_trans_png over its fills", button, width, height, cream,
                 [button, sizes] (juce::Graphics& g, juce::Rectangle<int> r)
                 {
                     for (const int s : sizes)
                     {
                         for (const bool lit : { false, true })
                         {
                             // Both calls trim r, so each box is cut from its left edge and the
                             // next box starts 8 pixels later.
                             const auto box = r.removeFromLeft (s).removeFromTop (s);
                             r.removeFromLeft (8);
                             g.setColour (lit ? buttonOn : buttonOff);
                             g.fillRect (box);
                             // The source rectangle takes the left 1024-pixel frame for unlit and
                             // the one starting at 1024 for lit, scaled into the s by s box over
                             // its fill.
                             g.drawImage (button, box.getX(), box.getY(), s, s, lit ? 1024 : 0, 0, 1024, 1024);
                         }
                     }
                 });
}

// The LED as its button paints it: a shadowed circle under the picture.
void placeLeds (ContactSheet& sheet, const char* name, std::initializer_list<int> sizes)
{
    const auto led = embedded (name);
    int width = 0, height = 0;
    for (const int s : sizes)
    {
        width += 2 * (s + 8);
        height = juce::jmax (height, s);
    }
    sheet.place (juce::String (name) + " as drawn", led, width, height, cream,
                 [led, sizes] (juce::Graphics& g, juce::Rectangle<int> r)
                 {
                     for (const int s : sizes)
                     {
                         for (const bool lit : { false, true })
                         {
                             const auto box = r.removeFromLeft (s).removeFromTop (s);
                             r.removeFromLeft (8);
                             // Shadow and circle scale with the box; e.g. s = 40 gives a 4-pixel
                             // shadow radius and a 20-pixel circle centred in the box, with the
                             // picture drawn 32 by 32, moved right by 4.
                             const int shadow = static_cast<int> (0.1f * static_cast<float> (s));
                             const float radius = 0.25f * static_cast<float> (s);
                             juce::Path circle;
                             circle.addEllipse (box.toFloat().getCentreX() - radius,
                                                box.toFloat().getCentreY() - radius, 2.0f * radius, 2.0f * radius);
                             juce::DropShadow (juce::Colours::black, shadow, { 0, 1 }).drawForPath (g, circle);
                             g.drawImage (led, box.getX() + shadow, box.getY(), s - 2 * shadow, s - 2 * shadow,
                                          lit ? led.getWidth() / 2 : 0, 0, led.getWidth() / 2, led.getHeight());
                         }
                     }
                 });
}

void placeAtSize (ContactSheet& sheet, std::initializer_list<const char*> names, juce::Colour ground)
{
    for (const char* name : names)
    {
        const auto image = embedded (name);
        // Square pictures wider than 256 are shown at half size; e.g. 512 by 512 becomes 256 by
        // 256, while a 256 by 256 picture stays as it is.
        const int scale = image.getWidth() > 256 && image.getWidth() == image.getHeight() ? 2 : 1;
        sheet.place (scale == 1 ? juce::String (name) : juce::String (name) + " (half size)", image,
                     image.getWidth() / scale, image.getHeight() / scale, ground);
    }
}

// The read-outs with text over them, as the strip shows them.
void placeScreens (ContactSheet& sheet)
{
    struct Screen
    {
        const char* name;
        int width, height;
        const char* text;
        float textHeight;
    };
    // Width and height are the drawn sizes, and textHeight is a share of the drawn height; e.g.
    // 0.4 of 103 gives a font of about 41 pixels.
    for (const auto& screen : { Screen { "Ulka_screenv2_png", 820, 103, "Welcome to Ulka", 0.4f },
                                Screen { "Ulka_BPM_screen_png", 150, 102, "120", 0.45f } })
    {
        const auto image = embedded (screen.name);
        sheet.place (screen.name, image, screen.width, screen.height, cream,
                     [image, screen] (juce::Graphics& g, juce::Rectangle<int> r)
                     {
                         g.drawImage (image, r.toFloat(), juce::RectanglePlacement::stretchToFit);
                         g.setColour (juce::Colours::white);
                         g.setFont (screen.textHeight * static_cast<float> (r.getHeight()));
                         g.drawText (screen.text, r, juce::Justification::centred, false);
                     });
    }
}

// The two vector marks, recoloured the way the settings button does, large and small.
void placeVectorMarks (ContactSheet& sheet)
{
    for (const char* name : { "cogglyph_svg", "kwlogoblack_svg" })
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource (name, size);
        // A shared pointer is used because the painter is stored in a std::function, which needs a
        // copyable lambda, and a unique pointer could not be captured by copy.
        std::shared_ptr<juce::Drawable> drawable =
            juce::Drawable::createFromImageData (data, static_cast<size_t> (size));
        // Data that does not parse as a drawable skips that mark without failing the test, and the
        // mark then gets no cell.
        if (drawable == nullptr)
            continue;
        // Black is recoloured to a light grey so the mark shows on the ink ground.
        drawable->replaceColour (juce::Colours::black, juce::Colour (0xffb5b5b1));
        // An empty image is passed because the drawable is painted instead, so these cells do not
        // add to the image count.
        sheet.place (name, juce::Image(), 200, 100, ink,
                     [drawable] (juce::Graphics& g, juce::Rectangle<int> r)
                     {
                         // Draws the mark in the left 100 by 100 area, then at 24 by 24, centred
                         // vertically in the next 24-pixel column.
                         drawable->drawWithin (g, r.removeFromLeft (100).toFloat(), juce::RectanglePlacement::centred,
                                               1.0f);
                         drawable->drawWithin (g, r.removeFromLeft (24).withSizeKeepingCentre (24, 24).toFloat(),
                                               juce::RectanglePlacement::centred, 1.0f);
                     });
    }
}
} // namespace

// Draws every embedded picture on the kind of ground it is used on, for a
// person to look at, into build/.../tests/snapshots/: the pictures at their
// own sizes, and close-ups of the small set and of the controls as drawn.
TEST (Artwork, WritesAContactSheet)
{
    ContactSheet all (1400);
    placeIcons (all);
    all.newRow();
    placeButtons (all, { 22, 32 });
    placeLeds (all, "ULKA_LED_LG_png", { 24, 40 });
    placeAtSize (all, { "ULKA_LED_LG_png", "ULKA_LED_SM_png", "Kw_Ulka_Logo_png", "Kwlogoorangedot_png" }, cream);
    placeAtSize (all, { "Kwlogowhiteorangedot_png" }, ink);
    placeAtSize (all, { "ULKA_LOGO_LG_png", "ULKA_LOGO_SM_png", "VALDREN_LOGO_LG_png", "VALDREN_LOGO_SM_png" }, strip);
    all.newRow();
    placeAtSize (all, { "VALDREN_LOGO_GRAPHIC_LG_png", "VALDREN_LOGO_GRAPHIC_SM_png", "Small_Zoom_png",
                        "Small_Zoom_nolines_png", "small_8tavo_png", "small_8tavo_nolines_png" },
                 cream);
    all.newRow();
    placeAtSize (all, { "Ulka_Standalone2_512x512x32_png", "Ulka_Standalone2_256x256x32_png",
                        "Ulka_Standalone2_128x128x32_png", "Ulka_Standalone2_32x32x32_png",
                        "Ulka_Standalone2_16x16x32_png" },
                 juce::Colour (0xffd8d8d4));
    all.newRow();
    placeScreens (all);
    all.newRow();
    placeVectorMarks (all);
    // Expected count: 11 icons, one cell each for the button and the LED, 4 + 1 + 4 = 9 pictures
    // at size, 6 and 5 more, and 2 screens; the vector marks pass an empty image and add nothing.
    EXPECT_EQ (all.imagesShown(), 11 + 1 + 1 + 9 + 6 + 5 + 2);
    const auto sheetFile = all.save ("resources_contact_sheet.png");
    ASSERT_TRUE (sheetFile.existsAsFile());
    // Reading the file back shows a decodable image was written, not just that a file exists.
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (sheetFile).isValid());

    ContactSheet closeUps (1400);
    // The close-ups use more and larger sizes to show how the button and LEDs scale.
    placeButtons (closeUps, { 22, 48, 96, 160 });
    closeUps.newRow();
    placeLeds (closeUps, "ULKA_LED_LG_png", { 24, 40, 64, 120 });
    placeLeds (closeUps, "ULKA_LED_SM_png", { 24, 40 });
    closeUps.newRow();
    for (const char* name : { "ULKA_LED_SM_png", "ULKA_LOGO_SM_png", "VALDREN_LOGO_SM_png", "small_8tavo_nolines_png",
                              "Small_Zoom_png", "Ulka_Standalone2_32x32x32_png" })
    {
        const auto image = embedded (name);
        // Small logos go on the strip ground they are used on, and the rest on cream.
        const auto onStrip = juce::String (name).contains ("LOGO_SM");
        closeUps.place (juce::String (name) + " x3", image, 3 * image.getWidth(), 3 * image.getHeight(),
                        onStrip ? strip : cream,
                        [image] (juce::Graphics& g, juce::Rectangle<int> r)
                        {
                            // Low resampling quality enlarges without smoothing, so each source
                            // pixel shows as a 3 by 3 block.
                            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
                            g.drawImage (image, r.toFloat(), juce::RectanglePlacement::stretchToFit);
                        });
    }
    const auto closeUpFile = closeUps.save ("resources_close_ups.png");
    ASSERT_TRUE (closeUpFile.existsAsFile());
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (closeUpFile).isValid());
}
