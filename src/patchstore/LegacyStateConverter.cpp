/*
 * Turns an older preset's parameter records into a "savedParams" tree of "PARAM" nodes.
 * readPresetRecords takes the base64 text between the first "<data>" and the following "</data>",
 * and decodeRecords reads it as big-endian key/value pairs. buildTree maps each key through the
 * key table, built once in the constructor, to a parameter id and folds the two zoom keys into one
 * GlobalZoomState node. holdsReadableRecords uses the same reading to test whether a file has any
 * key the layout knows.
 */
#include "patchstore/LegacyStateConverter.h"

#include "params/LegacyKeyLayout.h"
#include "params/ParameterSuffix.h"
#include "patchstore/SafeXml.h"
#include "patchstore/base64.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
const juce::Identifier savedParamsType { "savedParams" };
const juce::Identifier paramType { "PARAM" };
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };

static_assert (std::tuple_size<LegacyStateConverter::KeyTable>::value == LegacyKeyLayout::numKeys);

constexpr size_t headerSize = 4;
constexpr size_t recordSize = 8;

uint32_t readBigEndian32 (const unsigned char* p)
{
    // Records are stored most significant byte first, whatever the host's byte order.
    return ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | (uint32_t) p[3];
}

// The zoom module the older state names, or 0 (nothing zoomed) for a value
// that is no module number of this instrument; checked before the truncation,
// which is undefined for values an int cannot hold.
int zoomModuleFrom (float value)
{
    return value > -1.0f && value < 9.0f ? (int) value : 0;
}
}

LegacyStateConverter::LegacyStateConverter (juce::AudioProcessorValueTreeState& s)
    : state (s), keyTable (makeKeyTable())
{
}

LegacyStateConverter::KeyTable LegacyStateConverter::makeKeyTable()
{
    // Filled once per converter, so decoding never consults LegacyKeyLayout for each record.
    KeyTable table;
    for (int key = 0; key < LegacyKeyLayout::numKeys; ++key)
        table[(size_t) key] = LegacyKeyLayout::entryForKey (key);
    return table;
}

void LegacyStateConverter::createNode (const juce::String& id, float value, juce::ValueTree& parent)
{
    if (! parent.isValid())
        return;

    juce::ValueTree node (paramType);
    node.setProperty (idProperty, id, nullptr);
    // Stored as a double property.
    node.setProperty (valueProperty, (double) value, nullptr);
    parent.appendChild (node, nullptr);
}

// Static, with the table and node maker passed in, so a caller can build a tree with its own node
// maker.
juce::ValueTree LegacyStateConverter::buildTree (const std::map<int, float>& pairs, const KeyTable& table, NodeMaker makeNode)
{
    juce::ValueTree tree (savedParamsType);

    bool zoomed = false;
    int zoomModule = 0;

    // The map is ordered, so nodes come out in key order.
    for (const auto& [key, value] : pairs)
    {
        // A stray key says nothing about the others: skip it alone.
        if (key < 0 || key >= LegacyKeyLayout::numKeys)
            continue;

        if (! std::isfinite (value))
            continue;

        // The zoom keys make no node of their own; since the map holds each key once, their order
        // relative to other keys does not matter.
        if (key == LegacyKeyLayout::zoomFlagKey)
        {
            // Only exactly 1.0 counts as zoomed; 0.5, for example, leaves the zoom state at 0.
            zoomed = value == 1.0f;
            continue;
        }

        if (key == LegacyKeyLayout::zoomModuleKey)
        {
            zoomModule = zoomModuleFrom (value);
            continue;
        }

        const auto& entry = table[(size_t) key];
        if (entry == ParameterSuffix::deactivated)
            continue;

        makeNode (entry, value, tree);
    }

    // Always appended last, even for an empty map. With the flag at 1.0 and the module at 3.7, the
    // value is 3.
    makeNode (ParameterSuffix::Global::GlobalZoomState, zoomed ? (float) zoomModule : 0.0f, tree);
    return tree;
}

juce::ValueTree LegacyStateConverter::getValueTreeFromKeyValuePairs (std::map<int, float> pairs) const
{
    return buildTree (pairs, keyTable, &LegacyStateConverter::createNode);
}

juce::ValueTree LegacyStateConverter::convertFromFile (juce::File file) const
{
    return getValueTreeFromKeyValuePairs (readPresetRecords (file));
}

std::map<int, float> LegacyStateConverter::decodeRecords (const void* payload, size_t numBytes)
{
    std::map<int, float> records;
    if (payload == nullptr || numBytes < headerSize)
        return records;

    const auto* bytes = static_cast<const unsigned char*> (payload);
    // offset never exceeds numBytes, so the subtraction cannot wrap. A 20-byte payload gives
    // records at offsets 4 and 12; a 23-byte one gives the same two, and its last 3 bytes are
    // ignored.
    for (size_t offset = headerSize; numBytes - offset >= recordSize; offset += recordSize)
    {
        const auto keyBits = readBigEndian32 (bytes + offset);
        const auto valueBits = readBigEndian32 (bytes + offset + 4);

        int32_t key;
        float value;
        // The bits are copied, not converted, so the int and float keep the stored bit patterns
        // exactly.
        std::memcpy (&key, &keyBits, sizeof (key));
        std::memcpy (&value, &valueBits, sizeof (value));

        records.emplace ((int) key, value); // keeps the first value of a key
    }
    return records;
}

std::map<int, float> LegacyStateConverter::readPresetRecords (const std::string& fileText)
{
    static const std::string open = "<data>", close = "</data>";

    const auto start = fileText.find (open);
    if (start == std::string::npos)
        return {};

    const auto from = start + open.size();
    const auto end = fileText.find (close, from);
    // Without a closing marker the text runs to the end of the file.
    const auto text = fileText.substr (from, end == std::string::npos ? std::string::npos : end - from);

    std::string base64Text;
    base64Text.reserve (text.size());
    for (const char c : text)
        if (c != '\t' && c != '\n' && c != '\r')
            base64Text.push_back (c);

    const auto payload = base64_decode (base64Text);
    return decodeRecords (payload.data(), payload.size());
}

std::map<int, float> LegacyStateConverter::readPresetRecords (const juce::File& file)
{
    // Read as bytes: the markers and the base64 text are ASCII, and whatever
    // else the file holds need not be valid UTF-8.
    juce::MemoryBlock data;
    if (! file.existsAsFile() || file.getSize() > SafeXml::maxXmlFileBytes
        || ! file.loadFileAsData (data) || data.getSize() == 0)
        return {};

    return readPresetRecords (std::string (static_cast<const char*> (data.getData()), data.getSize()));
}

bool LegacyStateConverter::holdsReadableRecords (const juce::File& file)
{
    const auto records = readPresetRecords (file);
    // True only when some key lies in [0, numKeys); a file whose keys are all out of range counts
    // as unreadable.
    return records.lower_bound (0) != records.lower_bound (LegacyKeyLayout::numKeys);
}
