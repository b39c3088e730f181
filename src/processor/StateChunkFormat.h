#pragma once

#include "patchstore/SafeXml.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

// The bytes of the host state chunk, without the processor's part in it.
//
// The current form: the magic bytes 0x56 0x43 0x32 0x21, the length of the
// text as an unsigned 32-bit little-endian number (chunk size - 9), the tree
// as single-line UTF-8 XML with the default header, and a zero byte. Two
// older forms of fixed sizes hold the earlier version's key/value records
// (5556 bytes); the longer one (39684 bytes) adds an XML text with that
// version's controller mappings and patch name.
//
// Whatever arrives from the host is read without trusting it: nothing here
// reads outside the given bytes, and XML is handed to the parser only when it
// stays within a plain subset (elements, attributes, text and the standard
// entities; no DTD, comments or CDATA) and nests no deeper than
// maxElementDepth, so a hostile chunk can neither recurse the parser off the
// stack nor expand entities without bound.
class StateChunkFormat
{
public:
    enum class Form
    {
        current,
        shortLegacy,
        longLegacy,
        unknown
    };

    static constexpr std::array<std::uint8_t, 4> magic { 0x56, 0x43, 0x32, 0x21 };
    static constexpr size_t headerSize = 8;

    static constexpr size_t shortLegacySize = 5556;
    static constexpr size_t longLegacySize = 39684;
    static constexpr int shortLegacyRecords = 694;
    static constexpr int longLegacyRecords = 704;
    static constexpr size_t legacyRecordsOffset = 4;
    static constexpr size_t legacyRecordSize = 8;
    // The long form's XML text runs from here to the end of the chunk.
    static constexpr size_t legacyTextOffset = legacyRecordsOffset + longLegacyRecords * legacyRecordSize;

    // Far deeper than any state this instrument writes or ever wrote.
    static constexpr int maxElementDepth = SafeXml::maxElementDepth;

    // The magic decides first: a current chunk that happens to have one of
    // the legacy sizes is still a current chunk.
    static Form identify (const void* data, size_t size) noexcept;
    // The older form a chunk of this size would be, whatever its first bytes
    // (that form's header is not read, so it may hold the current magic).
    static Form legacyFormOfSize (size_t size) noexcept;

    // Replaces the contents of dest with a current-form chunk of tree.
    static void write (const juce::ValueTree& tree, juce::MemoryBlock& dest);

    // The root element of a current-form chunk, when it is "STATE" in any
    // case; null for a chunk under 9 bytes, another magic, a length of 0 or
    // less, or text that is no acceptable XML. The length is clipped to the
    // data, and the text ends early at a zero byte.
    static std::unique_ptr<juce::XmlElement> readCurrent (const void* data, size_t size);

    // The complete legacy records of the form of this size (key to value; a
    // repeated key keeps its first value). Empty for any other size.
    static std::map<int, float> readLegacyRecords (const void* data, size_t size);

    // The root element of the long legacy form's XML text, or null. Zero bytes
    // in the text are skipped.
    static std::unique_ptr<juce::XmlElement> readLegacyText (const void* data, size_t size);

    // The parsed document of UTF-8 text, or null when it is not acceptable
    // XML (see the class comment). Invalid UTF-8 sequences are dropped.
    static std::unique_ptr<juce::XmlElement> parse (std::string utf8Text);
};
