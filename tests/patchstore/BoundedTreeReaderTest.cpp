/*
 * Tests BoundedTreeReader::read, which parses the framework's binary ValueTree stream within
 * limits. Some streams come from the framework's own writer and must read back equivalent. Others
 * are built byte by byte to be truncated, hold damaged counts, claim lengths longer than the
 * stream, carry bad doubles, or nest or name too much, and each of these must give an invalid tree
 * within a hang limit. The tests also check that invalid UTF-8 is dropped and that thousands of
 * random mutations stay fast, timing each read with millisecondsOf against hangLimitMs.
 */
#include "patchstore/BoundedTreeReader.h"

#include "support/FileMutations.h"
#include "support/HangGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
using ulka::test::hangLimitMs;
using ulka::test::millisecondsOf;

// Copies the framework writer's output into a std::string so tests can cut it, append to it or
// mutate it byte by byte.
std::string streamOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

juce::ValueTree readBytes (const std::string& bytes)
{
    return BoundedTreeReader::read (bytes.data(), bytes.size());
}

// Stream pieces spelled out byte by byte, as the framework's writer lays them
// down: names end in a zero byte; a count is a size byte (sign in the top
// bit) and that many little-endian bytes.
std::string name (const std::string& text) { return text + std::string (1, '\0'); }

// Zero is written as a lone zero size byte. Any other n takes size byte 4 and four little-endian
// bytes, so count (1) gives 04 01 00 00 00.
std::string count (juce::uint32 n)
{
    if (n == 0)
        return std::string (1, '\0');

    std::string bytes (1, '\x04');
    for (int i = 0; i < 4; ++i)
        bytes.push_back (static_cast<char> ((n >> (8 * i)) & 0xff));
    return bytes;
}

std::string doubleValue (double number)
{
    // A one-byte count of 9 (one marker byte plus the 8 raw bytes of the double), then the marker.
    // The double's bytes are copied as they lie in memory.
    std::string bytes { '\x01', '\x09', '\x04' };
    bytes.append (reinterpret_cast<const char*> (&number), sizeof (number));
    return bytes;
}

// A node of type "n" with one property "p" holding value, and no children.
std::string nodeWithProperty (const std::string& value)
{
    // One property (count 1), its name, the given value bytes, then zero children.
    return name ("n") + count (1) + name ("p") + value + count (0);
}

// levels nodes, each the only child of the one before.
std::string chainOf (int levels)
{
    std::string bytes;
    for (int i = 0; i < levels; ++i)
        bytes += name ("n") + count (0) + count (i + 1 < levels ? 1 : 0);
    return bytes;
}

// Covers an int, an int64 beyond 32 bits, a double, both booleans, text with two-, three- and
// four-byte UTF-8 characters, an empty string, binary data holding 0x00 and 0xff, a nested array
// with a void element, a void property, and children two levels deep.
juce::ValueTree treeOfEveryKind()
{
    juce::Array<juce::var> inner { 3, "three" };
    juce::Array<juce::var> list { 1, 2.5, juce::var (inner), juce::var(), true };
    juce::MemoryBlock blob ("\x00\x01\xff", 3);

    juce::ValueTree root ("props");
    root.setProperty ("int", -7, nullptr)
        .setProperty ("int64", juce::int64 { 1 } << 40, nullptr)
        .setProperty ("double", -1234.5678, nullptr)
        .setProperty ("yes", true, nullptr)
        .setProperty ("no", false, nullptr)
        .setProperty ("text", juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xb6\xc3\x9f" "e \xe2\x9c\x93 \xf0\x9f\x8e\xb9")), nullptr)
        .setProperty ("empty", "", nullptr)
        .setProperty ("blob", blob, nullptr)
        .setProperty ("list", list, nullptr)
        .setProperty ("nothing", juce::var(), nullptr);

    juce::ValueTree user ("user", { { "width", 1200 }, { "isBrowserVisible", false } });
    juce::ValueTree folders ("GlobalDirectoryList", { { "Dir0", "/a/b" }, { "Dir1", "/c" } });
    juce::ValueTree zuz ("ZUZ_Props");
    zuz.appendChild (folders, nullptr);
    zuz.appendChild (juce::ValueTree ("PatchSortState"), nullptr);
    root.appendChild (user, nullptr);
    root.appendChild (zuz, nullptr);
    return root;
}
}

// Besides equivalence, checks that the int64 and binary kinds survive, and that a grandchild's
// parent is the very child it was read under.
TEST (BoundedTreeReader, WhatTheFrameworkWritesReadsBackEqual)
{
    const auto original = treeOfEveryKind();
    const auto bytes = streamOf (original);

    const auto read = readBytes (bytes);
    ASSERT_TRUE (read.isValid());
    EXPECT_TRUE (read.isEquivalentTo (original)) << read.toXmlString();
    EXPECT_TRUE (read["int64"].isInt64());
    EXPECT_TRUE (read["blob"].isBinaryData());
    EXPECT_TRUE (read.getChild (1).getChild (0).getParent() == read.getChild (1));

    // Bytes after the tree are ignored, as the framework ignores them.
    EXPECT_TRUE (readBytes (bytes + "trailing").isEquivalentTo (original));
}

TEST (BoundedTreeReader, EveryCutShortStreamIsRefused)
{
    const auto bytes = streamOf (treeOfEveryKind());

    // Every prefix from empty up to one byte short must be refused, so the reader has to notice a
    // missing end at any point in the stream.
    for (size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE (readBytes (bytes.substr (0, length)).isValid()) << "cut to " << length << " of " << bytes.size();
}

TEST (BoundedTreeReader, DamagedCountsLengthsAndValuesAreRefusedAtOnce)
{
    struct Case
    {
        const char* what;
        std::string bytes;
    };

    // Each case claims far more than its bytes hold, or holds a value the reader must reject. The
    // reader has to refuse before it allocates or loops over the claimed size.
    const Case cases[] {
        { "0x10000000 children", name ("n") + count (0) + count (0x10000000) },
        { "0x7fffffff properties", name ("n") + count (0x7fffffff) + name ("p") + std::string (1, '\0') },
        { "array of 0x7fffffff elements", nodeWithProperty (std::string { '\x01', '\x06', '\x07' } + count (0x7fffffff)) },
        { "array longer than the stream", nodeWithProperty (count (0x100000) + std::string (1, '\x07') + count (1)) },
        { "string longer than the stream", nodeWithProperty (count (0x7fffffff) + std::string (1, '\x05') + "abc") },
        { "binary longer than the stream", nodeWithProperty (count (0x40000000) + std::string (1, '\x08') + "abc") },
        { "negative child count", name ("n") + count (0) + std::string { '\x81', '\x01' } },
        { "negative value length", nodeWithProperty (std::string { '\x81', '\x01', '\x05' }) },
        { "count of five bytes", name ("n") + std::string { '\x05', '\x01', '\x00', '\x00', '\x00', '\x00' } + count (0) },
        { "count beyond int", name ("n") + count (0x80000000u) + count (0) },
        { "integer of the wrong size", nodeWithProperty (std::string { '\x01', '\x03', '\x01', '\x02', '\x03' }) },
        { "double that is not a number", nodeWithProperty (doubleValue (std::numeric_limits<double>::quiet_NaN())) },
        { "infinite double", nodeWithProperty (doubleValue (std::numeric_limits<double>::infinity())) },
        { "double beyond int", nodeWithProperty (doubleValue (1.0e30)) },
        { "empty property name", name ("n") + count (1) + name ("") + std::string (1, '\0') + count (0) },
        { "name of invalid bytes only", name ("\xfa\xfb") + count (0) + count (0) },
        { "child without a type", name ("n") + count (0) + count (1) + name ("") + count (0) + count (0) },
        { "100000 nested nodes", chainOf (100000) },
        { "all zeros", std::string (4096, '\0') },
        { "no zero byte at all", std::string (4096, 'x') },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::ValueTree read;
        // The time bound shows the refusal comes from checking the claim, not from working through
        // it.
        EXPECT_LT (millisecondsOf ([&] { read = readBytes (c.bytes); }), hangLimitMs (5.0));
        EXPECT_FALSE (read.isValid());
    }
}

TEST (BoundedTreeReader, NestingAndNamesAreLimitedWhereRealFilesNeverReach)
{
    // Nodes below the root up to the depth limit read; one more does not.
    EXPECT_TRUE (readBytes (chainOf (BoundedTreeReader::maxDepth + 1)).isValid());
    // chainOf (k) has k - 1 nodes below the root, so maxDepth + 1 levels sit exactly at the limit
    // and maxDepth + 2 levels go one past it.
    EXPECT_FALSE (readBytes (chainOf (BoundedTreeReader::maxDepth + 2)).isValid());

    // Arrays count as levels too.
    std::string nested = count (0);
    // Starts from a zero-length value. Each round wraps the previous value in a one-element array
    // whose length is the inner bytes plus one marker byte.
    for (int i = 0; i < BoundedTreeReader::maxDepth + 2; ++i)
    {
        const auto inner = count (1) + nested;
        nested = count (static_cast<juce::uint32> (inner.size() + 1)) + std::string (1, '\x07') + inner;
    }
    EXPECT_FALSE (readBytes (nodeWithProperty (nested)).isValid());

    // More distinct names than any real file: every property named apart.
    const auto manyNames = [] (int numNames)
    {
        // Every property gets its own name and a zero-length value, so the count of distinct names
        // grows with numNames.
        std::string bytes = name ("n") + count (static_cast<juce::uint32> (numNames));
        for (int i = 0; i < numNames; ++i)
            bytes += name ("p" + std::to_string (i)) + std::string (1, '\0');
        return bytes + count (0);
    };

    // 200 distinct names is well under the limit, while one past maxDistinctNames must fail.
    EXPECT_TRUE (readBytes (manyNames (200)).isValid());
    EXPECT_FALSE (readBytes (manyNames (BoundedTreeReader::maxDistinctNames + 1)).isValid());

    // Nodes of thousands of properties, far beyond any real node: each
    // addition searches the properties before it, so the work is capped.
    const int numNodes = 200, numProperties = 3000;
    // Property names repeat across the 200 nodes, so each node carries the search cost on its own.
    // With 3000 properties that is about 3000 × 2999 / 2 ≈ 4.5 million comparisons per node, or
    // about 900 million for all 200.
    std::string node = name ("c") + count (numProperties);
    for (int i = 0; i < numProperties; ++i)
        node += name ("p" + std::to_string (i)) + std::string (1, '\0');
    node += count (0);

    std::string wide = name ("n") + count (0) + count (numNodes);
    for (int i = 0; i < numNodes; ++i)
        wide += node;

    juce::ValueTree read;
    // Uncapped, the searches would take seconds.
    EXPECT_LT (millisecondsOf ([&] { read = readBytes (wide); }), hangLimitMs (30.0));
    EXPECT_FALSE (read.isValid());
}

TEST (BoundedTreeReader, InvalidUtf8InNamesAndTextIsDropped)
{
    // Each name and text ends in a stray or broken UTF-8 sequence. A value's count of 5 covers its
    // marker byte plus the four bytes up to and including its zero terminator.
    const auto bytes = name ("n\xfa") + count (2)
                     + name ("p\xc3") + std::string { '\x01', '\x05', '\x05' } + "ok\xf0" + std::string (1, '\0')
                     + name ("q") + std::string { '\x01', '\x05', '\x05' } + "a\xed\xa0" + std::string (1, '\0')
                     + count (0);

    const auto read = readBytes (bytes);
    ASSERT_TRUE (read.isValid());
    EXPECT_EQ (read.getType().toString(), "n");
    EXPECT_EQ (read["p"].toString(), "ok");
    // A surrogate's bytes are not UTF-8 either.
    EXPECT_EQ (read["q"].toString(), "a");
}

TEST (BoundedTreeReader, MutatedTreesNeverCrashAndStayFast)
{
    const auto original = streamOf (treeOfEveryKind());
    ulka::test::ByteMutator mutator (5);
    double slowest = 0.0;

    for (int i = 0; i < 3000; ++i)
    {
        const auto bytes = mutator.mutate (original);
        // The tree read is discarded: the test only checks that no mutation crashes the reader and
        // that the slowest read stays under the limit.
        slowest = std::max (slowest, millisecondsOf ([&] { readBytes (bytes); }));
    }

    EXPECT_LT (slowest, hangLimitMs (2.0));
}
