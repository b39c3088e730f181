#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ulka::test
{
// Writes a picture for a person to look at into the "snapshots" folder next
// to the test executable. Returns true when the file was written.
inline bool writeSnapshot (const juce::Image& image, const juce::String& fileName)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                            .getParentDirectory()
                            .getChildFile ("snapshots");

    if (! folder.createDirectory())
        return false;

    const auto file = folder.getChildFile (fileName);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}
}
