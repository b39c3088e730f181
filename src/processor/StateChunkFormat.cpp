/*
 * Reads and writes the host's state chunk in the forms the header describes. identify tells a
 * chunk's form from its first bytes and then its size, and each reader checks that form again
 * before touching the bytes. readCurrent takes the XML text after the 8-byte header.
 * readLegacyRecords and readLegacyText read the two fixed-size older forms. Every text goes
 * through parse, and so through SafeXml's plain subset.
 */
#include "processor/StateChunkFormat.h"

#include "patchstore/LegacyStateConverter.h"
#include "patchstore/SafeXml.h"
#include "params/StateIdentifiers.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstring>

//==============================================================================
StateChunkFormat::Form StateChunkFormat::identify (const void* data, size_t size) noexcept
{
    if (data == nullptr)
        return Form::unknown;

    // The size test keeps memcmp inside the data when a chunk is shorter than the four magic
    // bytes.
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

// When the tree gives no XML, dest is left as it was.
void StateChunkFormat::write (const juce::ValueTree& tree, juce::MemoryBlock& dest)
{
    // The library's own binary XML form is exactly this chunk: magic, a
    // length patched in afterwards, single-line text, zero byte.
    if (auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, dest);
}

std::unique_ptr<juce::XmlElement> StateChunkFormat::readCurrent (const void* data, size_t size)
{
    // A chunk of exactly 8 bytes is a bare header with no text, so it is refused as well.
    if (size <= headerSize || identify (data, size) != Form::current)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    // Cast to a signed 32-bit value, a stored length above 2^31 - 1 turns negative and is refused
    // by the next test.
    const auto length = static_cast<std::int32_t> (juce::ByteOrder::littleEndianInt (bytes + magic.size()));

    if (length <= 0)
        return nullptr;

    // The length is clipped to what the chunk holds: a 100-byte chunk that claims 500 bytes of
    // text yields 92.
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

    // The record counts match the sizes. For the short form, 4 + 694 * 8 = 5556 is the whole
    // chunk. For the long form, 4 + 704 * 8 = 5636 is where its text begins.
    const auto records = form == Form::shortLegacy ? shortLegacyRecords : longLegacyRecords;
    return LegacyStateConverter::decodeRecords (data, legacyRecordsOffset + static_cast<size_t> (records) * legacyRecordSize);
}

std::unique_ptr<juce::XmlElement> StateChunkFormat::readLegacyText (const void* data, size_t size)
{
    if (data == nullptr || legacyFormOfSize (size) != Form::longLegacy)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    std::string text;
    // This is the long form's text, 39684 - 5636 = 34048 bytes, of which only the non-zero ones
    // are kept.
    text.reserve (size - legacyTextOffset);

    // The earlier version padded its text with zero bytes.
    std::copy_if (bytes + legacyTextOffset, bytes + size, std::back_inserter (text), [] (char c) { return c != '\0'; });

    return parse (std::move (text));
}

std::unique_ptr<juce::XmlElement> StateChunkFormat::parse (std::string utf8Text)
{
    return SafeXml::parse (utf8Text, SafeXml::Markup::plain);
}
