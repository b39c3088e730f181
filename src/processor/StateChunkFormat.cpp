#include "processor/StateChunkFormat.h"

#include "patchstore/LegacyStateConverter.h"
#include "params/StateIdentifiers.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstring>

namespace
{
bool isXmlSpace (char c) noexcept
{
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

// Walks a document of the plain subset. Each step either moves on or gives up;
// the position only ever grows, so the walk ends.
class PlainXmlWalker
{
public:
    PlainXmlWalker (const std::string& textToWalk, int maxDepthToAllow)
        : text (textToWalk), maxDepth (maxDepthToAllow) {}

    bool walk()
    {
        skipSpace();

        if (startsWith ("<?xml"))
        {
            const auto end = text.find ("?>", pos);

            if (end == std::string::npos)
                return false;

            pos = end + 2;
        }

        skipSpace();

        // The root element, everything inside it, and nothing after it.
        int depth = 0;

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
                else
                {
                    bool opens = false;

                    if (! openingTag (opens))
                        return false;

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

    bool name()
    {
        const auto start = pos;

        while (pos < text.size() && isNameChar (text[pos]))
            ++pos;

        return pos > start;
    }

    // "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" or a character number.
    bool entity()
    {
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

        if (digits == 0 || digits > (hex ? 6u : 7u) || pos >= text.size() || text[pos] != ';')
            return false;

        ++pos;
        return true;
    }

    // Characters up to stop (or the end); no '<' among them, and only the
    // entities the parser knows without a DTD.
    bool charactersUntil (char stop)
    {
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
        pos += 2; // "</"

        if (! name())
            return false;

        skipSpace();

        if (! startsWith (">"))
            return false;

        ++pos;
        return true;
    }

    const std::string& text;
    const int maxDepth;
    size_t pos = 0;
};

// The valid UTF-8 sequences of bytes, in order; stray and truncated bytes go.
std::string keepValidUtf8 (const std::string& bytes)
{
    std::string kept;
    kept.reserve (bytes.size());

    const auto byteAt = [&bytes] (size_t i) { return static_cast<std::uint8_t> (bytes[i]); };

    for (size_t i = 0; i < bytes.size();)
    {
        const auto lead = byteAt (i);
        size_t length = 0;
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
            ++i;
        }
    }

    return kept;
}
}

//==============================================================================
StateChunkFormat::Form StateChunkFormat::identify (const void* data, size_t size) noexcept
{
    if (data == nullptr)
        return Form::unknown;

    if (size >= magic.size() && std::memcmp (data, magic.data(), magic.size()) == 0)
        return Form::current;

    return legacyFormOfSize (size);
}

StateChunkFormat::Form StateChunkFormat::legacyFormOfSize (size_t size) noexcept
{
    if (size == shortLegacySize)
        return Form::shortLegacy;

    if (size == longLegacySize)
        return Form::longLegacy;

    return Form::unknown;
}

void StateChunkFormat::write (const juce::ValueTree& tree, juce::MemoryBlock& dest)
{
    // The library's own binary XML form is exactly this chunk: magic, a
    // length patched in afterwards, single-line text, zero byte.
    if (auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, dest);
}

std::unique_ptr<juce::XmlElement> StateChunkFormat::readCurrent (const void* data, size_t size)
{
    if (size <= headerSize || identify (data, size) != Form::current)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    const auto length = static_cast<std::int32_t> (juce::ByteOrder::littleEndianInt (bytes + magic.size()));

    if (length <= 0)
        return nullptr;

    const auto available = std::min (static_cast<size_t> (length), size - headerSize);
    const auto* text = bytes + headerSize;
    const auto* end = std::find (text, text + available, '\0');

    auto root = parse (std::string (text, end));

    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (Constants::StateNodes::EntireStateNode.toString()))
        return nullptr;

    return root;
}

std::map<int, float> StateChunkFormat::readLegacyRecords (const void* data, size_t size)
{
    const auto form = legacyFormOfSize (size);

    if (data == nullptr || form == Form::unknown)
        return {};

    const auto records = form == Form::shortLegacy ? shortLegacyRecords : longLegacyRecords;
    return LegacyStateConverter::decodeRecords (data, legacyRecordsOffset + static_cast<size_t> (records) * legacyRecordSize);
}

std::unique_ptr<juce::XmlElement> StateChunkFormat::readLegacyText (const void* data, size_t size)
{
    if (data == nullptr || legacyFormOfSize (size) != Form::longLegacy)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    std::string text;
    text.reserve (size - legacyTextOffset);

    // The earlier version padded its text with zero bytes.
    std::copy_if (bytes + legacyTextOffset, bytes + size, std::back_inserter (text), [] (char c) { return c != '\0'; });

    return parse (std::move (text));
}

std::unique_ptr<juce::XmlElement> StateChunkFormat::parse (std::string utf8Text)
{
    const auto text = keepValidUtf8 (utf8Text);

    if (! isPlainXml (text, maxElementDepth))
        return nullptr;

    return juce::parseXML (juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())));
}

bool StateChunkFormat::isPlainXml (const std::string& text, int maxDepth)
{
    return PlainXmlWalker (text, maxDepth).walk();
}
