#include "patchstore/Kw_GzipHandler.h"

#include "patchstore/AtomicFileWriter.h"

namespace
{
// zlib's defaults: level 6, 15-bit window (passed as 0), memory level 8.
constexpr int defaultCompression = -1;
constexpr int defaultWindowBits = 0;

// Passes reads through and remembers whether one came back short. The tree
// reader treats the end of its input as empty values, so without this a
// truncated file would read as a tree with its tail missing.
class ShortReadDetector : public juce::InputStream
{
public:
    explicit ShortReadDetector (juce::InputStream& sourceToUse) : source (sourceToUse) {}

    int read (void* destBuffer, int maxBytesToRead) override
    {
        const int numRead = source.read (destBuffer, maxBytesToRead);

        if (numRead < maxBytesToRead)
            ranShort = true;

        return numRead;
    }

    juce::int64 getTotalLength() override { return source.getTotalLength(); }
    bool isExhausted() override { return source.isExhausted(); }
    juce::int64 getPosition() override { return source.getPosition(); }
    bool setPosition (juce::int64 newPosition) override { return source.setPosition (newPosition); }

    bool ranShort = false;

private:
    juce::InputStream& source;
};
}

bool Kw_GzipHandler::writeValueTreeToFile (juce::ValueTree& tree, juce::File file)
{
    return AtomicFileWriter::write (file, [&tree] (juce::OutputStream& fileStream)
    {
        juce::GZIPCompressorOutputStream zlib (fileStream, defaultCompression, defaultWindowBits);
        tree.writeToStream (zlib);
        // Ends the zlib stream (its trailer) before the file is flushed.
        zlib.flush();
        return true;
    });
}

juce::ValueTree Kw_GzipHandler::getValueTreeFromFile (juce::File file)
{
    if (file == juce::File() || ! file.existsAsFile())
        return {};

    juce::FileInputStream fileStream (file);

    if (! fileStream.openedOk())
        return {};

    juce::GZIPDecompressorInputStream zlib (&fileStream, false, juce::GZIPDecompressorInputStream::zlibFormat);
    ShortReadDetector checked (zlib);
    auto tree = juce::ValueTree::readFromStream (checked);

    if (! tree.isValid() || checked.ranShort)
        return {};

    return tree.createCopy();
}
