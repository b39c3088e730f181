#include "patchstore/Kw_GzipHandler.h"

#include "patchstore/AtomicFileWriter.h"
#include "patchstore/BoundedTreeReader.h"

namespace
{
// zlib's defaults: level 6, 15-bit window (passed as 0), memory level 8.
constexpr int defaultCompression = -1;
constexpr int defaultWindowBits = 0;

constexpr size_t chunkBytes = 65536;

// Decompresses the zlib stream in compressed, refusing (false) data that
// expands beyond limit.
bool decompress (const juce::MemoryBlock& compressed, size_t limit, juce::MemoryBlock& tree)
{
    juce::MemoryInputStream source (compressed, false);
    juce::GZIPDecompressorInputStream zlib (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);
    juce::MemoryOutputStream out (tree, false);
    juce::HeapBlock<char> buffer (chunkBytes);

    for (;;)
    {
        const auto numRead = zlib.read (buffer.get(), static_cast<int> (chunkBytes));

        if (numRead <= 0)
            break;

        if (out.getDataSize() + static_cast<size_t> (numRead) > limit)
            return false;

        out.write (buffer.get(), static_cast<size_t> (numRead));
    }

    out.flush();
    return true;
}
}

juce::Result Kw_GzipHandler::writeValueTreeToFile (juce::ValueTree& tree, juce::File file)
{
    return AtomicFileWriter::tryWrite (file, [&tree] (juce::OutputStream& fileStream)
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
    if (file == juce::File() || ! file.existsAsFile() || file.getSize() > maxFileBytes)
        return {};

    juce::MemoryBlock compressed;

    if (! file.loadFileAsData (compressed) || compressed.getSize() > static_cast<size_t> (maxFileBytes))
        return {};

    juce::MemoryBlock tree;

    if (! decompress (compressed, maxTreeBytes, tree))
        return {};

    // A truncated stream decompresses to a truncated tree, which the reader
    // refuses like any other damage.
    return BoundedTreeReader::read (tree.getData(), tree.getSize());
}
