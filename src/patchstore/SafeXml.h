#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

// The one way in for XML and other text that comes from a file or a host and
// may be damaged or hostile.
//
// The framework's parser trusts its input: it reads past the end of text that
// ends in a broken UTF-8 sequence, recurses once per nesting level (a deep
// document runs it off the stack) and expands entities a DTD declares. So text
// is first reduced to its valid UTF-8 sequences, and handed to the parser only
// when a walk over it finds elements nested no deeper than a limit and no
// entity other than the standard ones and character numbers. A file larger
// than any real one of its kind is refused before it is read.
class SafeXml
{
public:
    enum class Markup
    {
        // Elements, attributes, text and entities only: what the instrument's
        // own writer produces (the host state chunk).
        plain,
        // Also comments, CDATA sections, and before the root processing
        // instructions and a document type declaration, as files edited by
        // hand or written by other programs may hold.
        document
    };

    // Far deeper than any document this instrument writes or reads (a patch
    // nests three levels).
    static constexpr int maxElementDepth = 64;

    // A patch file is about 32 kB and the other XML files the instrument reads
    // (patch slots, controller mappings, module presets, older presets) are
    // smaller; this is over a hundred times the largest.
    static constexpr juce::int64 maxXmlFileBytes = 4 * 1024 * 1024;

    // The valid UTF-8 sequences of bytes, in order; stray and truncated bytes
    // are dropped.
    static std::string keepValidUtf8 (const std::string& bytes);

    // True when text is a document whose elements nest at most maxDepth deep
    // and that holds nothing beyond what markup allows. Anything after the
    // root element is not looked at, as the parser does not read it either.
    static bool isAcceptable (const std::string& text, int maxDepth, Markup markup);

    // The parsed document of UTF-8 text, or null when it is not acceptable
    // (see isAcceptable, with maxElementDepth). Invalid UTF-8 is dropped first.
    static std::unique_ptr<juce::XmlElement> parse (const std::string& utf8Text, Markup markup);

    // The text of file as valid UTF-8 (a byte order mark is dropped, UTF-16
    // with its mark is converted, the text ends at a zero byte, invalid
    // sequences are dropped). Empty when the file is missing, a folder,
    // unreadable or larger than maxBytes.
    static juce::String readTextFile (const juce::File& file, juce::int64 maxBytes);

    // The root element of the XML file, or null when the file is missing, a
    // folder, unreadable, larger than maxBytes or no acceptable document
    // (Markup::document).
    static std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file, juce::int64 maxBytes = maxXmlFileBytes);

private:
    static bool readFileText (const juce::File& file, juce::int64 maxBytes, std::string& text);
};
