#include "UlkaArtwork.h"

#include <BinaryData.h>

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <set>

namespace
{
using ulka::artwork::UlkaArtwork;

const juce::Colour cream { 0xffeae2d6 };
const juce::Colour ink { 0xff31322d };

juce::File imageFolder()
{
    return juce::File (ULKA_TEST_DATA_DIR).getParentDirectory().getChildFile ("src/resources/images");
}

juce::File snapshotFolder()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile)
        .getParentDirectory()
        .getChildFile ("snapshots");
}

juce::Image embedded (const char* resourceName)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource (resourceName, size);
    if (data == nullptr)
        return {};
    return juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size));
}

// Mean brightness (0 to 1) of an area, weighted by alpha, of the picture drawn
// over a mid-grey fill, the way a button's colour shows through it.
float meanBrightnessOver (const juce::Image& picture, juce::Rectangle<int> area, juce::Colour fill)
{
    juce::Image composed (juce::Image::ARGB, area.getWidth(), area.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (composed);
        g.fillAll (fill);
        g.drawImage (picture, 0, 0, area.getWidth(), area.getHeight(), area.getX(), area.getY(), area.getWidth(),
                     area.getHeight());
    }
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
    const auto generated = UlkaArtwork::generateAll();
    std::set<juce::String> names;
    for (const auto& file : generated)
    {
        SCOPED_TRACE (file.fileName);
        names.insert (file.fileName);
        juce::MemoryBlock committed;
        ASSERT_TRUE (imageFolder().getChildFile (file.fileName).loadFileAsData (committed));
        EXPECT_EQ (committed.getSize(), file.bytes.getSize());
        EXPECT_TRUE (committed == file.bytes);
    }

    // Every file in the folder comes from the generator, and every picture
    // among the resources is in the folder.
    for (const auto& entry : imageFolder().findChildFiles (juce::File::findFiles, false))
        EXPECT_EQ (names.count (entry.getFileName()), 1u) << entry.getFileName();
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
    struct Case
    {
        const char* name;
        juce::Colour offFill, onFill;
    };
    // The button is drawn over its own fill colours; the LED over nothing.
    const Case cases[] {
        { "UlkaBtn_trans_png", juce::Colour (0xff9d9e93).withBrightness (0.725f).withMultipliedSaturation (0.4f),
          juce::Colour (0xfff8d576).withBrightness (1.0f).withMultipliedSaturation (0.8f) },
        { "ULKA_LED_LG_png", cream, cream },
        { "ULKA_LED_SM_png", cream, cream },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto picture = embedded (c.name);
        ASSERT_TRUE (picture.isValid());
        ASSERT_EQ (picture.getWidth(), 2 * picture.getHeight());
        const int frame = picture.getWidth() / 2;
        const float off = meanBrightnessOver (picture, { 0, 0, frame, frame }, c.offFill);
        const float on = meanBrightnessOver (picture, { frame, 0, frame, frame }, c.onFill);
        EXPECT_GT (on, off + 0.05f);
    }

    // The button's frames let its fill show through: the middle of each
    // frame is far from opaque.
    const auto button = embedded ("UlkaBtn_trans_png");
    ASSERT_TRUE (button.isValid());
    EXPECT_LT (button.getPixelAt (512, 512).getAlpha(), 200);
    EXPECT_LT (button.getPixelAt (1536, 512).getAlpha(), 200);
}

// Draws every embedded picture on the kind of ground it is used on, for a
// person to look at: build/.../tests/snapshots/resources_contact_sheet.png.
TEST (Artwork, WritesAContactSheet)
{
    constexpr int width = 1400;
    constexpr int cellGap = 16;
    juce::Image sheet (juce::Image::ARGB, width, 1900, true, juce::SoftwareImageType());
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff8c8c86));

    int cursorX = cellGap, cursorY = cellGap, rowHeight = 0;
    int drawn = 0;
    const auto place = [&] (const juce::String& label, const juce::Image& image, int w, int h, juce::Colour ground,
                            std::function<void (juce::Graphics&, juce::Rectangle<int>)> paint = {})
    {
        const int cellW = juce::jmax (w, 120) + 16, cellH = h + 36;
        if (cursorX + cellW > width)
        {
            cursorX = cellGap;
            cursorY += rowHeight + cellGap;
            rowHeight = 0;
        }
        juce::Rectangle<int> cell (cursorX, cursorY, cellW, cellH);
        g.setColour (ground);
        g.fillRect (cell);
        const auto target = juce::Rectangle<int> (cell.getX() + (cellW - w) / 2, cell.getY() + 8, w, h);
        if (paint)
            paint (g, target);
        else
            g.drawImage (image, target.toFloat(), juce::RectanglePlacement::stretchToFit);
        g.setColour (ground.contrasting());
        g.setFont (12.0f);
        g.drawText (label, cell.removeFromBottom (22), juce::Justification::centred, true);
        cursorX += cellW + cellGap;
        rowHeight = juce::jmax (rowHeight, cellH);
        drawn += image.isValid() ? 1 : 0;
    };
    const auto newRow = [&]
    {
        cursorX = cellGap;
        cursorY += rowHeight + cellGap;
        rowHeight = 0;
    };

    // Icons, tinted the way the browser tints them, at list size and large.
    for (const char* name : { "exit_icon_png", "alpha_icon_png", "alpha_icon_small_png", "delete_icon_png",
                              "folder_icon_png", "heart_icon_png", "heart_outline_icon_png", "minus_icon_png",
                              "plus_icon_PNG", "refresh_icon_PNG", "sort_icon_png" })
    {
        const auto image = embedded (name);
        place (name, image, 96, 64, ink,
               [image] (juce::Graphics& gg, juce::Rectangle<int> r)
               {
                   gg.setColour (juce::Colours::white);
                   gg.drawImage (image, r.removeFromLeft (64).toFloat(), juce::RectanglePlacement::centred, true);
                   gg.setColour (juce::Colour (0xffe8672e));
                   gg.drawImage (image, r.removeFromTop (20).removeFromLeft (20).toFloat(),
                                 juce::RectanglePlacement::centred, true);
                   gg.setColour (juce::Colours::white);
                   gg.drawImage (image, r.removeFromTop (20).removeFromLeft (20).toFloat(),
                                 juce::RectanglePlacement::centred, true);
               });
    }
    newRow();

    // The button over its fills, at the sizes the panels give it.
    const auto button = embedded ("UlkaBtn_trans_png");
    place ("UlkaBtn_trans_png", button, 300, 64, cream,
           [button] (juce::Graphics& gg, juce::Rectangle<int> r)
           {
               const auto off = juce::Colour (0xff9d9e93).withBrightness (0.725f).withMultipliedSaturation (0.4f);
               const auto on = juce::Colour (0xfff8d576).withBrightness (1.0f).withMultipliedSaturation (0.8f);
               for (const int s : { 22, 32, 64 })
               {
                   for (const bool lit : { false, true })
                   {
                       const auto box = r.removeFromLeft (s).removeFromTop (s);
                       r.removeFromLeft (8);
                       gg.setColour (lit ? on : off);
                       gg.fillRect (box);
                       gg.drawImage (button, box.getX(), box.getY(), s, s, lit ? 1024 : 0, 0, 1024, 1024);
                   }
               }
           });
    for (const char* name : { "ULKA_LED_LG_png", "ULKA_LED_SM_png" })
    {
        const auto image = embedded (name);
        place (name, image, image.getWidth(), image.getHeight(), cream);
    }
    for (const char* name : { "ULKA_LOGO_LG_png", "ULKA_LOGO_SM_png", "VALDREN_LOGO_LG_png", "VALDREN_LOGO_SM_png",
                              "Kw_Ulka_Logo_png", "Kwlogoorangedot_png" })
    {
        const auto image = embedded (name);
        place (name, image, image.getWidth(), image.getHeight(), cream);
    }
    {
        const auto image = embedded ("Kwlogowhiteorangedot_png");
        place ("Kwlogowhiteorangedot_png", image, image.getWidth(), image.getHeight(), ink);
    }
    newRow();

    for (const char* name : { "VALDREN_LOGO_GRAPHIC_LG_png", "VALDREN_LOGO_GRAPHIC_SM_png", "Small_Zoom_png",
                              "Small_Zoom_nolines_png", "small_8tavo_png", "small_8tavo_nolines_png" })
    {
        const auto image = embedded (name);
        place (name, image, image.getWidth(), image.getHeight(), cream);
    }
    newRow();

    for (const char* name : { "Ulka_Standalone2_512x512x32_png", "Ulka_Standalone2_256x256x32_png",
                              "Ulka_Standalone2_128x128x32_png", "Ulka_Standalone2_32x32x32_png",
                              "Ulka_Standalone2_16x16x32_png" })
    {
        const auto image = embedded (name);
        const int s = juce::jmin (image.getWidth(), 256);
        place (name, image, s, s, juce::Colour (0xffd8d8d4));
    }
    newRow();

    // The read-outs with text over them, as the strip shows them.
    const auto screen = embedded ("Ulka_screenv2_png");
    place ("Ulka_screenv2_png", screen, 820, 103, cream,
           [screen] (juce::Graphics& gg, juce::Rectangle<int> r)
           {
               gg.drawImage (screen, r.toFloat(), juce::RectanglePlacement::stretchToFit);
               gg.setColour (juce::Colours::white);
               gg.setFont (0.4f * static_cast<float> (r.getHeight()));
               gg.drawText ("Welcome to Ulka", r, juce::Justification::centred, false);
           });
    const auto bpm = embedded ("Ulka_BPM_screen_png");
    place ("Ulka_BPM_screen_png", bpm, 150, 102, cream,
           [bpm] (juce::Graphics& gg, juce::Rectangle<int> r)
           {
               gg.drawImage (bpm, r.toFloat(), juce::RectanglePlacement::stretchToFit);
               gg.setColour (juce::Colours::white);
               gg.setFont (0.45f * static_cast<float> (r.getHeight()));
               gg.drawText ("120", r, juce::Justification::centred, false);
           });
    newRow();

    // The two vector marks, recoloured the way the settings button does.
    for (const char* name : { "cogglyph_svg", "kwlogoblack_svg" })
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource (name, size);
        auto drawable = juce::Drawable::createFromImageData (data, static_cast<size_t> (size));
        ASSERT_NE (drawable, nullptr) << name;
        const juce::Drawable* shape = drawable.get();
        place (name, juce::Image(), 200, 100, ink,
               [shape] (juce::Graphics& gg, juce::Rectangle<int> r)
               {
                   auto copy = shape->createCopy();
                   copy->replaceColour (juce::Colours::black, juce::Colour (0xffb5b5b1));
                   copy->drawWithin (gg, r.removeFromLeft (100).toFloat(), juce::RectanglePlacement::centred, 1.0f);
                   copy->drawWithin (gg, r.removeFromLeft (24).withSizeKeepingCentre (24, 24).toFloat(),
                                     juce::RectanglePlacement::centred, 1.0f);
               });
    }

    EXPECT_EQ (drawn, 11 + 1 + 2 + 7 + 6 + 5 + 2);
    ASSERT_TRUE (snapshotFolder().createDirectory());
    const auto file = snapshotFolder().getChildFile ("resources_contact_sheet.png");
    file.deleteFile();
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (sheet, out));
    }
    EXPECT_TRUE (juce::ImageFileFormat::loadFrom (file).isValid());
}
