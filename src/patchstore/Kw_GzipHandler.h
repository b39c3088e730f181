#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

// Reader and writer of the compressed value-tree files (the user settings,
// the metadata library, collection files). A file holds one zlib stream
// (RFC 1950: header 78 9C at the default level, deflate data, Adler-32) of the
// tree in the framework's value-tree stream form, and nothing else. Other
// programs' files and older versions of ours rely on this layout: keep it.
class Kw_GzipHandler
{
public:
    // Replaces file's content with tree (an invalid tree is stored as an
    // empty type with no properties and no children). Missing folders are
    // created. The file is replaced as a whole: fails, naming the file and the
    // reason, and leaves the old file untouched, when any part of the write
    // failed.
    static juce::Result writeValueTreeToFile (juce::ValueTree& tree, juce::File file);

    // Far above any real file: the largest, a collection, holds about 30 kB
    // of tree per patch, so this is a collection of over five hundred
    // patches (the settings and library files are much smaller). The
    // compressed file is smaller than its tree.
    static constexpr juce::int64 maxFileBytes = 16 * 1024 * 1024;
    static constexpr size_t maxTreeBytes = 16 * 1024 * 1024;

    // The tree stored in file, read without trusting the file (see
    // BoundedTreeReader); an invalid tree when the file is missing, is a
    // folder, is larger than maxFileBytes, expands beyond maxTreeBytes, or
    // does not hold a complete, sound compressed tree.
    static juce::ValueTree getValueTreeFromFile (juce::File file);
};
