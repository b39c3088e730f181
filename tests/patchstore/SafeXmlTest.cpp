/*
 * Checks SafeXml's reading of XML files and text. Every well-formed document that juce::parseXML
 * accepts must come back with the same root tag and text. Damaged, hostile, over-deep or oversized
 * input must give null within a time limit taken from hangLimitMs. Files are written byte for byte
 * by fileHolding, so embedded zero bytes and invalid UTF-8 reach the parser unchanged.
 * millisecondsOf times each parse call.
 */
#include "patchstore/SafeXml.h"

#include "PatchStoreTestSupport.h"
#include "support/FileMutations.h"
#include "support/HangGuard.h"

#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

namespace
{
using ulka::test::hangLimitMs;
using ulka::test::millisecondsOf;
using ulka::test::ScratchFolder;

// A real factory patch, found in the source tree beside the test data folder.
const juce::File factoryPatch = juce::File (ULKA_TEST_DATA_DIR).getSiblingFile ("src")
                                    .getChildFile ("resources/factory/Presets/Alpha Patches V2/Distant Lights V2.xml");

// Gives levels opening tags and then as many closing tags, so the innermost element sits at depth
// levels; nested(2) is "<e><e></e></e>", and nested(0) is empty.
std::string nested (int levels)
{
    std::string text;
    for (int i = 0; i < levels; ++i)
        text += "<e>";
    for (int i = 0; i < levels; ++i)
        text += "</e>";
    return text;
}

juce::File fileHolding (const ScratchFolder& scratch, const std::string& bytes)
{
    // A fresh name on each call, so no case overwrites a file that another case still reads.
    const auto file = scratch.folder.getNonexistentChildFile ("case", ".xml", false);
    ulka::test::writeBytes (file, bytes);
    return file;
}
}

TEST (SafeXml, RealAndHandWrittenDocumentsParseAsTheFrameworkParsesThem)
{
    ScratchFolder scratch;

    const auto real = SafeXml::parseFile (factoryPatch);
    ASSERT_NE (real, nullptr);
    // Passing false to isEquivalentTo makes attribute order count as well.
    EXPECT_TRUE (real->isEquivalentTo (juce::parseXML (factoryPatch.loadFileAsString()).get(), false));

    struct Case
    {
        const char* what;
        std::string bytes;
        const char* rootTag;
        const char* rootText; // all text of the root
    };

    // Strings built with an explicit length keep their embedded zero bytes, which a plain literal
    // would cut off.
    const Case cases[] {
        { "comments and instructions", "<?xml version=\"1.0\"?>\n<!-- saved by hand -->\n<?app x?>\n<r><!-- c -->a<b/><!-- d -->b</r>", "r", "ab" },
        { "CDATA", "<r><![CDATA[<not> & element]]></r>", "r", "<not> & element" },
        { "external document type", "<?xml version=\"1.0\"?>\n<!DOCTYPE plist PUBLIC \"-//X//DTD PLIST 1.0//EN\" \"x.dtd\">\n<plist><k>v</k></plist>", "plist", "v" },
        { "entities", "<r a=\"&lt;&#65;&#x42;\">&amp;&quot;</r>", "r", "&\"" },
        { "UTF-8 byte order mark", "\xef\xbb\xbf<r>x</r>", "r", "x" },
        { "UTF-16 with its mark", std::string ("\xff\xfe<\0r\0>\0x\0<\0/\0r\0>\0", 18), "r", "x" },
        { "invalid byte at the very end", "<r>x</r>x\xfa", "r", "x" },
        { "invalid bytes inside", "<r n=\"a\xfa" "b\">x\xc3y\xed\xa0\x80z</r>", "r", "xyz" },
        { "text after a zero byte", std::string ("<r>x</r>\0<r>", 12), "r", "x" },
        { "elements nested to the limit", nested (SafeXml::maxElementDepth), "e", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto xml = SafeXml::parseFile (fileHolding (scratch, c.bytes));
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), c.rootTag);
        // Expected text is given as UTF-8 and converted before comparing.
        EXPECT_EQ (xml->getAllSubText(), juce::String (juce::CharPointer_UTF8 (c.rootText)));
    }

    // The indices pick the "invalid bytes inside" and "entities" cases, so reordering the cases
    // changes what these two lines check.
    EXPECT_EQ (SafeXml::parseFile (fileHolding (scratch, cases[7].bytes))->getStringAttribute ("n"), "ab");
    EXPECT_EQ (SafeXml::parseFile (fileHolding (scratch, cases[3].bytes))->getStringAttribute ("a"), "<AB");
}

TEST (SafeXml, DamagedOrHostileFilesGiveNothingAndQuickly)
{
    ScratchFolder scratch;

    struct Case
    {
        const char* what;
        std::string bytes;
    };

    const Case cases[] {
        { "empty", "" },
        { "zeros", std::string (65536, '\0') },
        { "invalid UTF-8 only", "\xfa\xfb\xfc" },
        { "cut inside a tag", "<r><b a=\"1" },
        { "cut inside a comment", "<r><!-- x" },
        { "unclosed root", "<r><b/>" },
        { "one level too deep", nested (SafeXml::maxElementDepth + 1) },
        { "100000 levels", nested (100000) },
        { "entity declared in the document", "<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>" },
        { "entities expanding each other", "<!DOCTYPE r [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><r>&b;&b;&b;</r>" },
        { "unknown entity", "<r>&nbsp;</r>" },
        // The framework's parser never returns from this one.
        { "instruction inside an element before text", "<r><?pi x?>text</r>" },
        { "second document type", "<!DOCTYPE a><!DOCTYPE b><r/>" },
        { "text before the root", "x<r/>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = fileHolding (scratch, c.bytes);
        std::unique_ptr<juce::XmlElement> xml;
        // Each parse must both finish under the limit and return nothing.
        EXPECT_LT (millisecondsOf ([&] { xml = SafeXml::parseFile (file); }), hangLimitMs (5.0));
        EXPECT_EQ (xml, nullptr);
    }

    // Whatever follows a complete root is not read, however deep.
    EXPECT_NE (SafeXml::parseFile (fileHolding (scratch, "<r>\x80</r>\xfa" + nested (100000))), nullptr);

    // The plain form of the host chunk takes no comment.
    EXPECT_NE (SafeXml::parse ("<r><!-- c --></r>", SafeXml::Markup::document), nullptr);
    // Markup::plain refuses the comment that Markup::document accepts.
    EXPECT_EQ (SafeXml::parse ("<r><!-- c --></r>", SafeXml::Markup::plain), nullptr);
}

TEST (SafeXml, AFileLargerThanAnyRealOneIsNotRead)
{
    ScratchFolder scratch;

    // 100 MB that cost no disk space: a valid document, then a hole.
    const auto huge = scratch ("huge.xml");
    ASSERT_TRUE (huge.replaceWithText ("<r>x</r>"));
    // truncate extends the file with a hole, so its size is far over any limit while its start is
    // still valid XML.
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), 100 * 1024 * 1024), 0);

    std::unique_ptr<juce::XmlElement> xml;
    EXPECT_LT (millisecondsOf ([&] { xml = SafeXml::parseFile (huge); }), hangLimitMs (1.0));
    EXPECT_EQ (xml, nullptr);
    // readTextFile returns an empty string rather than part of a file over the limit.
    EXPECT_TRUE (SafeXml::readTextFile (huge, SafeXml::maxXmlFileBytes).isEmpty());

    // At the limit, read.
    const auto small = scratch ("small.xml");
    ASSERT_TRUE (small.replaceWithText ("<r>x</r>"));
    // "<r>x</r>" is 8 bytes: a limit of 8 reads it and 7 refuses it, so a file exactly at the
    // limit is accepted.
    EXPECT_NE (SafeXml::parseFile (small, 8), nullptr);
    EXPECT_EQ (SafeXml::parseFile (small, 7), nullptr);
    EXPECT_EQ (SafeXml::readTextFile (small, 8), "<r>x</r>");

    // Missing files and folders read as nothing.
    EXPECT_EQ (SafeXml::parseFile (scratch ("missing.xml")), nullptr);
    // A folder reads as nothing, like a missing file.
    EXPECT_EQ (SafeXml::parseFile (scratch.folder), nullptr);
}

TEST (SafeXml, MutatedPatchFilesNeverCrashAndStayFast)
{
    ScratchFolder scratch;
    const auto original = ulka::test::bytesOf (factoryPatch);
    // A real patch of a good size, so the mutations have structure to damage.
    ASSERT_GT (original.size(), 10000u);

    // Each mutation is written to patch.xml and read by the lambda. The parse result is thrown
    // away: only a crash or the slowest read time matters.
    const auto slowest = ulka::test::slowestReadOfMutations (original, scratch ("patch.xml"), 300, 11,
                                                             [&] { SafeXml::parseFile (scratch ("patch.xml")); });
    EXPECT_LT (slowest, hangLimitMs (5.0));
}
