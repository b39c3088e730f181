/*
 * Cleans and checks text before juce::parseXML may see it. keepValidUtf8 drops every byte that is
 * not part of a well-formed UTF-8 sequence. XmlWalker then passes once over the result, counting
 * nesting depth and refusing whatever the chosen Markup does not allow, and the text is parsed
 * only when walk() returns true. readFileText bounds the file's size, handles byte order marks and
 * zero bytes, and ends in keepValidUtf8; parse and parseFile both check with maxElementDepth.
 */
#include "patchstore/SafeXml.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
bool isXmlSpace (char c) noexcept
{
    // Space plus the control characters 9 to 13: tab, line feed, vertical tab, form feed and
    // carriage return.
    return c == ' ' || (c >= 9 && c <= 13);
}

// Names are kept to ASCII; the parser would take more, but nothing this
// instrument writes needs it.
bool isNameChar (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || c == '_' || c == '-' || c == ':' || c == '.';
}

bool isHexDigit (char c) noexcept
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Walks a document the way the parser reads it, giving up on anything the
// allowed markup does not cover. Each step either moves on or gives up;
// the position only ever grows, so the walk ends.
class XmlWalker
{
public:
    // document is true only for Markup::document; with plain markup, comments, CDATA and a
    // prologue all fall through to openingTag, whose name() fails on the '!' or '?'.
    XmlWalker (const std::string& textToWalk, int maxDepthToAllow, SafeXml::Markup markupToAllow)
        : text (textToWalk), maxDepth (maxDepthToAllow), document (markupToAllow == SafeXml::Markup::document) {}

    bool walk()
    {
        skipSpace();

        // An optional declaration at the very start; its contents are not checked, only skipped
        // past the first "?>".
        if (startsWith ("<?xml"))
        {
            const auto end = text.find ("?>", pos);

            if (end == std::string::npos)
                return false;

            pos = end + 2;
        }

        skipSpace();

        if (document && ! prologue())
            return false;

        // The root element, everything inside it, and nothing after it.
        int depth = 0;

        // Runs at least once, so a root element must follow; a self-closing root such as "<a/>"
        // leaves depth at 0 and ends the loop after one step, and whatever follows the root is
        // never reached.
        do
        {
            if (pos >= text.size())
                return false;

            if (text[pos] == '<')
            {
                if (pos + 1 < text.size() && text[pos + 1] == '/')
                {
                    if (depth == 0 || ! closingTag())
                        return false;

                    --depth;
                }
                else if (document && depth > 0 && startsWith ("<!--"))
                {
                    if (! skipPast ("-->"))
                        return false;
                }
                // No processing instruction inside an element: the parser
                // loops for ever on one that text follows.
                else if (document && depth > 0 && startsWith ("<![CDATA["))
                {
                    if (! skipPast ("]]>"))
                        return false;
                }
                else
                {
                    bool opens = false;

                    if (! openingTag (opens))
                        return false;

                    // Only tags that open count: with maxDepth 64, the 65th nested opening tag
                    // raises depth to 65 and the walk fails, while "<x/>" at any level leaves
                    // depth alone.
                    if (opens && ++depth > maxDepth)
                        return false;
                }
            }
            else if (depth == 0 || ! textUpToTag())
            {
                return false;
            }
        }
        while (depth > 0);

        return true;
    }

private:
    bool startsWith (const char* prefix) const
    {
        return text.compare (pos, std::strlen (prefix), prefix) == 0;
    }

    void skipSpace()
    {
        while (pos < text.size() && isXmlSpace (text[pos]))
            ++pos;
    }

    // Moves past the next occurrence of end; false when there is none.
    bool skipPast (const char* end)
    {
        const auto found = text.find (end, pos);

        if (found == std::string::npos)
            return false;

        pos = found + std::strlen (end);
        return true;
    }

    // Comments, processing instructions and one document type declaration
    // before the root element. The declaration ends where its angle brackets
    // balance, as the parser counts them; the entities it may declare are
    // never used, since only the standard ones get through.
    bool prologue()
    {
        bool seenDocumentType = false;

        for (;;)
        {
            skipSpace();

            if (startsWith ("<!--"))
            {
                if (! skipPast ("-->"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (! skipPast ("?>"))
                    return false;
            }
            else if (! seenDocumentType && startsWith ("<!DOCTYPE"))
            {
                seenDocumentType = true;
                pos += 9;

                // open starts at 1 for the "<!DOCTYPE" already passed. In "<!DOCTYPE a [<!ENTITY e
                // 'v'>]>", the inner '<' raises it to 2 and its '>' drops it to 1; the last '>'
                // drops it to 0, and the loop's increment leaves pos just after it.
                for (int open = 1; open > 0; ++pos)
                {
                    if (pos >= text.size())
                        return false;

                    if (text[pos] == '<')
                        ++open;
                    else if (text[pos] == '>')
                        --open;
                }
            }
            else
            {
                // Anything else, the root's start included, ends the prologue; a second DOCTYPE
                // lands here and then fails in openingTag on its '!'.
                return true;
            }
        }
    }

    bool name()
    {
        const auto start = pos;

        while (pos < text.size() && isNameChar (text[pos]))
            ++pos;

        // An empty name fails, so "< a>" is refused because the space is no name character.
        return pos > start;
    }

    // "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" or a character number.
    bool entity()
    {
        // Called with pos on the '&' itself.
        ++pos; // '&'

        for (const char* known : { "amp;", "lt;", "gt;", "quot;", "apos;" })
        {
            if (startsWith (known))
            {
                pos += std::strlen (known);
                return true;
            }
        }

        if (pos >= text.size() || text[pos] != '#')
            return false;

        ++pos;
        const bool hex = pos < text.size() && (text[pos] == 'x' || text[pos] == 'X');

        if (hex)
            ++pos;

        const auto start = pos;

        while (pos < text.size() && (hex ? isHexDigit (text[pos]) : (text[pos] >= '0' && text[pos] <= '9')))
            ++pos;

        const auto digits = pos - start;

        // Only the count of digits is limited: "&#x1F600;" passes with five hex digits, while
        // "&#;", "&#x;", eight decimal digits, or a missing ';' all fail.
        if (digits == 0 || digits > (hex ? 6u : 7u) || pos >= text.size() || text[pos] != ';')
            return false;

        ++pos;
        return true;
    }

    // Characters up to stop (or the end); no '<' among them, and only the
    // entities the parser knows without a DTD.
    bool charactersUntil (char stop)
    {
        // Stopping at the end of the text still returns true; quotedValue then checks for the
        // closing quote, and the walk's loop refuses the end.
        while (pos < text.size() && text[pos] != stop)
        {
            if (text[pos] == '<')
                return false;

            if (text[pos] == '&')
            {
                if (! entity())
                    return false;
            }
            else
            {
                ++pos;
            }
        }

        return true;
    }

    // Character data up to the next tag.
    bool textUpToTag() { return charactersUntil ('<'); }

    bool quotedValue()
    {
        if (pos >= text.size() || (text[pos] != '"' && text[pos] != '\''))
            return false;

        // Either quote may open a value, which runs to the next quote of the same kind, so '"' may
        // appear inside a value quoted with "'".
        const char quote = text[pos++];

        if (! charactersUntil (quote) || pos >= text.size())
            return false;

        ++pos;
        return true;
    }

    // "<name attributes>" (opens becomes true) or "<name attributes/>".
    bool openingTag (bool& opens)
    {
        ++pos; // '<'

        if (! name())
            return false;

        for (;;)
        {
            skipSpace();

            if (startsWith ("/>"))
            {
                pos += 2;
                opens = false;
                return true;
            }

            if (startsWith (">"))
            {
                ++pos;
                opens = true;
                return true;
            }

            if (! name())
                return false;

            skipSpace();

            if (! startsWith ("="))
                return false;

            ++pos;
            skipSpace();

            if (! quotedValue())
                return false;
        }
    }

    // "</name>".
    bool closingTag()
    {
        // Reached only when the text at pos starts with "</".
        pos += 2; // "</"

        if (! name())
            return false;

        skipSpace();

        if (! startsWith (">"))
            return false;

        ++pos;
        return true;
    }

    // A reference to the caller's string, so a walker must not outlive it; isAcceptable uses it
    // only as a temporary.
    const std::string& text;
    const int maxDepth;
    const bool document;
    size_t pos = 0;
};
}

//==============================================================================
std::string SafeXml::keepValidUtf8 (const std::string& bytes)
{
    std::string kept;
    kept.reserve (bytes.size());

    const auto byteAt = [&bytes] (size_t i) { return static_cast<std::uint8_t> (bytes[i]); };

    for (size_t i = 0; i < bytes.size();)
    {
        const auto lead = byteAt (i);
        size_t length = 0;
        // Continuation bytes default to 0x80 to 0xbf. Leads 0xc0, 0xc1, 0xf5 and above, and bare
        // continuation bytes, keep length 0 and are dropped.
        std::uint8_t secondMin = 0x80, secondMax = 0xbf;

        if (lead < 0x80)             length = 1;
        else if (lead >= 0xc2 && lead <= 0xdf) length = 2;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            length = 3;
            if (lead == 0xe0) secondMin = 0xa0;  // no overlong forms
            if (lead == 0xed) secondMax = 0x9f;  // no surrogates
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            length = 4;
            if (lead == 0xf0) secondMin = 0x90;
            if (lead == 0xf4) secondMax = 0x8f;  // nothing above U+10FFFF
        }

        // A sequence cut short by the end of the input fails here; for example, a trailing 0xe2
        // 0x82 drops 0xe2, and 0x82 is then dropped as a bare continuation byte.
        bool valid = length > 0 && i + length <= bytes.size();

        for (size_t k = 1; valid && k < length; ++k)
        {
            const auto b = byteAt (i + k);
            valid = k == 1 ? (b >= secondMin && b <= secondMax) : (b >= 0x80 && b <= 0xbf);
        }

        if (valid)
        {
            kept.append (bytes, i, length);
            i += length;
        }
        else
        {
            // Only the lead byte goes, so the bytes after it are looked at again as possible
            // leads: 0xc3 followed by 'A' keeps the 'A'.
            ++i;
        }
    }

    return kept;
}

bool SafeXml::isAcceptable (const std::string& text, int maxDepth, Markup markup)
{
    return XmlWalker (text, maxDepth, markup).walk();
}

std::unique_ptr<juce::XmlElement> SafeXml::parse (const std::string& utf8Text, Markup markup)
{
    // Cleaning first means the walker checks exactly the text the parser will read.
    const auto text = keepValidUtf8 (utf8Text);

    if (! isAcceptable (text, maxElementDepth, markup))
        return nullptr;

    return juce::parseXML (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
}

bool SafeXml::readFileText (const juce::File& file, juce::int64 maxBytes, std::string& text)
{
    text.clear();

    // The size is checked before the file is opened, so an oversized file is refused without being
    // read.
    if (! file.existsAsFile() || file.getSize() > maxBytes)
        return false;

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return false;

    // One byte more than the file had, to see whether it grew meanwhile.
    std::string bytes (static_cast<size_t> (std::min (file.getSize(), maxBytes)) + 1, '\0');
    const auto numRead = stream.read (bytes.data(), static_cast<int> (bytes.size()));

    if (numRead < 0 || numRead > maxBytes)
        return false;

    bytes.resize (static_cast<size_t> (numRead));

    const auto startsWith = [&bytes] (std::initializer_list<std::uint8_t> mark)
    {
        return bytes.size() >= mark.size()
            && std::equal (mark.begin(), mark.end(), bytes.begin(), [] (std::uint8_t m, char b) { return m == static_cast<std::uint8_t> (b); });
    };

    // UTF-16 with a mark in either byte order is decoded by JUCE and turned back into UTF-8.
    if (startsWith ({ 0xff, 0xfe }) || startsWith ({ 0xfe, 0xff }))
        bytes = juce::String::createStringFromData (bytes.data(), static_cast<int> (bytes.size())).toStdString();
    else if (startsWith ({ 0xef, 0xbb, 0xbf }))
        bytes.erase (0, 3);

    // The framework reads text up to its first zero byte.
    bytes.erase (std::find (bytes.begin(), bytes.end(), '\0'), bytes.end());

    text = keepValidUtf8 (bytes);
    return true;
}

juce::String SafeXml::readTextFile (const juce::File& file, juce::int64 maxBytes)
{
    std::string text;

    // Every failure gives an empty String, so a missing file and an empty one look the same to the
    // caller.
    if (! readFileText (file, maxBytes, text))
        return {};

    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

std::unique_ptr<juce::XmlElement> SafeXml::parseFile (const juce::File& file, juce::int64 maxBytes)
{
    std::string text;

    if (! readFileText (file, maxBytes, text))
        return nullptr;

    // No second keepValidUtf8 is needed, since readFileText already ends with it; files are always
    // checked as Markup::document.
    if (! isAcceptable (text, maxElementDepth, Markup::document))
        return nullptr;

    return juce::parseXML (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
}
