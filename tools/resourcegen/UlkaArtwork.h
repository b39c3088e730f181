#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace ulka::artwork
{
// One file that the generator writes into src/resources/images.
struct GeneratedFile
{
    juce::String fileName;
    juce::MemoryBlock bytes;
};

// A picture the generator draws, with its size in pixels.
struct PictureSpec
{
    const char* fileName;
    int width;
    int height;
};

// Draws the instrument's artwork: the pictures as PNG files and the two
// vector marks as SVG text. Everything is drawn in code with the plug-in's
// own embedded typefaces, so the output depends on nothing but this file
// and the fonts, and the same build gives the same bytes every time.
class UlkaArtwork
{
public:
    // Every PNG the generator writes, with its size.
    static const std::vector<PictureSpec>& pictures();

    // Draws one of pictures() at its size (software renderer, alpha channel).
    static juce::Image render (const PictureSpec& picture);

    // The PNG bytes of an image as the generator stores them.
    static juce::MemoryBlock encodePng (const juce::Image& image);

    // The settings cog and the brand mark, black on transparent.
    static juce::String cogGlyphSvg();
    static juce::String brandMarkSvg();

    // Every generated file, pictures first, then the two SVG files.
    static std::vector<GeneratedFile> generateAll();
};
} // namespace ulka::artwork
