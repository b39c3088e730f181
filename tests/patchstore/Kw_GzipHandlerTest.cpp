/*
 * Checks the gzip handler's two calls: writing a value tree as a zlib-compressed copy of its
 * binary stream form, and reading it back. sampleTree builds a tree with several property types
 * and a chosen number of children, and inflate decompresses a file's bytes without the handler, so
 * the stored format can be compared byte for byte. The tests cover round trips, overwriting a
 * larger file, creating folders, files that hold no complete tree, and failed writes.
 */
#include "patchstore/Kw_GzipHandler.h"

#include "PatchStoreTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using ulka::test::fileBytes;
using ulka::test::ScratchFolder;

juce::ValueTree sampleTree (int numChildren)
{
    juce::ValueTree root ("user");
    root.setProperty ("width", 1200, nullptr);
    root.setProperty ("isBrowserVisible", true, nullptr);
    root.setProperty ("scale", 0.75, nullptr);
    // A name built from UTF-8 bytes checks that such text survives the binary form unchanged.
    root.setProperty ("name", juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f" "e")), nullptr);

    juce::ValueTree props ("ZUZ_Props");
    for (int i = 0; i < numChildren; ++i)
    {
        juce::ValueTree slot ("Slot" + juce::String (i + 1));
        slot.setProperty ("assigned_patch", "Patch " + juce::String (i), nullptr);
        slot.setProperty ("path", "/patches/" + juce::String (i) + ".xml", nullptr);
        props.appendChild (slot, nullptr);
    }
    root.appendChild (props, nullptr);
    return root;
}

// Decompresses with JUCE's own stream in its default format and reads to the end, since -1 sets no
// size limit.
juce::MemoryBlock inflate (const juce::MemoryBlock& compressed)
{
    juce::MemoryInputStream source (compressed, false);
    juce::GZIPDecompressorInputStream zlib (source);
    juce::MemoryOutputStream out;
    out.writeFromInputStream (zlib, -1);
    return out.getMemoryBlock();
}
}

TEST (Kw_GzipHandler, ARoundTripGivesAnEqualSeparateTreeInAZlibStream)
{
    ScratchFolder scratch;
    const auto file = scratch ("data.kestrow");
    auto tree = sampleTree (3);

    ASSERT_TRUE (Kw_GzipHandler::writeValueTreeToFile (tree, file));

    const auto bytes = fileBytes (file);
    ASSERT_GE (bytes.getSize(), 2u);
    // These two bytes are a standard zlib header, which raw deflate output would lack.
    EXPECT_EQ (static_cast<unsigned char> (bytes[0]), 0x78);
    EXPECT_EQ (static_cast<unsigned char> (bytes[1]), 0x9C);

    // The stream holds the tree's own stream form and nothing else.
    juce::MemoryOutputStream expected;
    tree.writeToStream (expected);
    EXPECT_EQ (inflate (bytes), expected.getMemoryBlock());

    auto read = Kw_GzipHandler::getValueTreeFromFile (file);
    ASSERT_TRUE (read.isEquivalentTo (tree));
    // Changing the tree that was read leaves the original untouched, so reading gives a separate
    // tree and not a shared one.
    read.getChild (0).getChild (0).setProperty ("path", "changed", nullptr);
    EXPECT_EQ (tree.getChild (0).getChild (0)["path"].toString(), "/patches/0.xml");
}

TEST (Kw_GzipHandler, AnInvalidTreeIsAnEmptyNameAndTwoZeroCounts)
{
    ScratchFolder scratch;
    const auto file = scratch ("empty.kestrow");
    juce::ValueTree invalid;

    ASSERT_TRUE (Kw_GzipHandler::writeValueTreeToFile (invalid, file));

    // An invalid tree writes an empty type name, then zero properties and zero children, one byte
    // each; reading that back gives an invalid tree.
    const char expected[] = { 0, 0, 0 };
    EXPECT_EQ (inflate (fileBytes (file)), juce::MemoryBlock (expected, sizeof (expected)));
    EXPECT_FALSE (Kw_GzipHandler::getValueTreeFromFile (file).isValid());
}

TEST (Kw_GzipHandler, ASmallerTreeOverABiggerFileLeavesNoTail)
{
    ScratchFolder scratch;
    const auto file = scratch ("data.kestrow");
    const auto reference = scratch ("reference.kestrow");
    auto big = sampleTree (128);
    auto small = sampleTree (1);

    ASSERT_TRUE (Kw_GzipHandler::writeValueTreeToFile (big, file));
    ASSERT_TRUE (Kw_GzipHandler::writeValueTreeToFile (small, file));
    ASSERT_TRUE (Kw_GzipHandler::writeValueTreeToFile (small, reference));

    // Byte equality with a fresh write shows that the old file is replaced whole and no tail of
    // the larger tree is left behind.
    EXPECT_EQ (fileBytes (file), fileBytes (reference));
    EXPECT_TRUE (Kw_GzipHandler::getValueTreeFromFile (file).isEquivalentTo (small));
}

TEST (Kw_GzipHandler, AMissingFolderIsCreated)
{
    ScratchFolder scratch;
    const auto file = scratch ("Application Support/Kestrow/Ulka/ZUZ_md_lib.xml");
    auto tree = sampleTree (2);

    ASSERT_TRUE (Kw_GzipHandler::writeValueTreeToFile (tree, file));
    EXPECT_TRUE (Kw_GzipHandler::getValueTreeFromFile (file).isEquivalentTo (tree));
}

TEST (Kw_GzipHandler, FilesThatHoldNoCompleteTreeReadAsInvalid)
{
    ScratchFolder scratch;
    auto tree = sampleTree (20);
    const auto good = scratch ("good.kestrow");
    ASSERT_TRUE (Kw_GzipHandler::writeValueTreeToFile (tree, good));
    const auto goodBytes = fileBytes (good);

    const auto plainXml = scratch ("plain.xml");
    plainXml.replaceWithText (tree.toXmlString());

    const auto truncated = scratch ("truncated.kestrow");
    // Half of a valid file, so decompressing or parsing runs out of data partway through the tree.
    truncated.replaceWithData (goodBytes.getData(), goodBytes.getSize() / 2);

    const auto empty = scratch ("empty.kestrow");
    empty.create();

    const auto folder = scratch ("folder.kestrow");
    folder.createDirectory();

    // Raw deflate without the zlib header is a different format.
    juce::MemoryOutputStream rawDeflate;
    {
        juce::GZIPCompressorOutputStream deflate (rawDeflate, -1, -15);
        tree.writeToStream (deflate);
    }
    const auto raw = scratch ("raw.kestrow");
    raw.replaceWithData (rawDeflate.getData(), rawDeflate.getDataSize());

    // The list also covers a missing file and a default File; each must read as an invalid tree.
    for (const auto& file : { plainXml, truncated, empty, folder, raw, scratch ("missing.kestrow"), juce::File() })
        EXPECT_FALSE (Kw_GzipHandler::getValueTreeFromFile (file).isValid()) << file.getFileName();
}

TEST (Kw_GzipHandler, AFailedWriteSaysSoAndKeepsTheOldFile)
{
    ScratchFolder scratch;
    const auto folder = scratch ("settings");
    const auto file = folder.getChildFile ("data.kestrow");
    auto oldTree = sampleTree (2);
    ASSERT_TRUE (Kw_GzipHandler::writeValueTreeToFile (oldTree, file));
    const auto oldBytes = fileBytes (file);

    auto newTree = sampleTree (5);
    // Writing fails and returns false when the target's folder cannot be created.
    EXPECT_FALSE (Kw_GzipHandler::writeValueTreeToFile (newTree, juce::File ("/proc/ulka-test/data.kestrow")));

    ulka::test::ReadOnlyFolder readOnly (folder);
    // The test stops here if the folder still accepts new files, since the next check would then
    // prove nothing.
    ASSERT_TRUE (readOnly.enforced) << "the folder still takes new files";

    EXPECT_FALSE (Kw_GzipHandler::writeValueTreeToFile (newTree, file));
    // The failed write left the old file's bytes exactly as they were.
    EXPECT_EQ (fileBytes (file), oldBytes);
}
