#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstddef>
#include <map>
#include <string>

// Turns the flat key/value state of the instrument's earlier version into a
// "savedParams" tree of "PARAM" {"id", "value"} nodes keyed by today's
// parameter IDs. Callers merge that tree into a patch by ID; the converter sets
// no parameter itself.
//
// The earlier version stored records of a signed 32-bit big-endian key (0-703,
// see params/LegacyKeyLayout.h) and an IEEE-754 32-bit big-endian value, after
// a 4-byte header that nothing reads. Such payloads arrive in older host chunks
// and, base64-encoded between "<data>" and "</data>", in older preset files.
//
// The conversion keeps only what the old data says: a key it lacks gives no
// node (the parameter keeps its default), a key outside 0-703 is ignored on
// its own, and a value that is not a finite number is treated as missing.
// Keys 18 and 19 (zoom flag and zoomed module) become one "GlobalZoomState"
// node, always the last child.
//
// Holds nothing that changes after construction: one converter may serve any
// thread.
class LegacyStateConverter
{
public:
    using KeyTable = std::array<juce::String, 704>;

    // The conversion does not read `state`; it is kept for the owner's sake.
    explicit LegacyStateConverter (juce::AudioProcessorValueTreeState& state);

    // The tree for already decoded records (key to value).
    juce::ValueTree getValueTreeFromKeyValuePairs (std::map<int, float> pairs) const;

    // Reads, decodes and converts an older preset file. Always returns a valid
    // "savedParams" tree; a missing or unreadable file reads as no records.
    juce::ValueTree convertFromFile (juce::File file) const;

    // Appends "PARAM" {"id" = id, "value" = value as a double} as the last
    // child of `parent`, without undo. Does nothing when `parent` is invalid.
    static void createNode (const juce::String& id, float value, juce::ValueTree& parent);

    // The complete records of a payload, from offset 4 on, in an ordered map;
    // when a key repeats, its first record wins. A record cut short at the end
    // is ignored, so fewer than 12 bytes give an empty map.
    static std::map<int, float> decodeRecords (const void* payload, size_t numBytes);

    // The records of an older preset file's text: the base64 text between the
    // first "<data>" and the next "</data>" (or the end of the text when that
    // is missing), with tabs and line ends removed, decoded and read as above.
    // Without "<data>" the map is empty.
    static std::map<int, float> readPresetRecords (const std::string& fileText);
    static std::map<int, float> readPresetRecords (const juce::File& file);

    // True when the older preset file holds at least one complete record whose
    // key the layout knows (0-703). Anything else is not an older preset.
    static bool holdsReadableRecords (const juce::File& file);

    // Entry k is the text legacy key k stands for ("deactivated" where it
    // names nothing; module markers read "voice" + N + "deactivated").
    static KeyTable makeKeyTable();

    using NodeMaker = void (*) (const juce::String&, float, juce::ValueTree&);

    // The conversion behind both converters' getValueTreeFromKeyValuePairs,
    // making each node with `makeNode`.
    static juce::ValueTree buildTree (const std::map<int, float>& pairs, const KeyTable& table, NodeMaker makeNode);

    const KeyTable& getKeyTable() const noexcept { return keyTable; }

private:
    juce::AudioProcessorValueTreeState& state;
    const KeyTable keyTable;

    JUCE_DECLARE_NON_COPYABLE (LegacyStateConverter)
};
