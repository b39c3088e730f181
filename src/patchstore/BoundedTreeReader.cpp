/*
 * Parses the framework's binary value-tree form from a fixed byte range and fails as a whole on
 * the first bad byte. TreeParser moves one cursor, pos, toward end: readTree takes a node's name,
 * its property count and properties (readName then readVar for each), then its child count, and
 * recurses once per child. Every count passes readCount, which bounds it by the bytes still left.
 * One budget of name comparisons and one set of distinct names are shared across the whole parse.
 * readArray narrows end to the array's own bytes and restores both cursors afterwards, and read
 * discards everything when any step fails.
 */
#include "patchstore/BoundedTreeReader.h"

#include "patchstore/SafeXml.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_set>

namespace
{
// The framework's markers of a value's kind in its stream form.
enum VarMarker : std::uint8_t
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8
};

class TreeParser
{
public:
    TreeParser (const std::uint8_t* start, size_t size) : pos (start), end (start + size) {}

    // A node and everything below it. The node is appended to its parent
    // before it is filled: appending a filled node would tell each of its
    // descendants of their new ancestor, once per level.
    bool readTree (juce::ValueTree& tree, juce::ValueTree* parent, int depth)
    {
        juce::Identifier type;

        // The root is depth 0, so nodes down to depth 64 are read; the check comes before the
        // name, so a too-deep chain stops without reading further.
        if (depth > BoundedTreeReader::maxDepth || ! readName (type))
            return false;

        tree = juce::ValueTree (type);

        if (parent != nullptr)
            parent->appendChild (tree, nullptr);

        int numProperties = 0;

        if (! readCount (numProperties))
            return false;

        for (int i = 0; i < numProperties; ++i)
        {
            juce::Identifier name;
            juce::var value;

            if (! readName (name) || ! readVar (value, depth))
                return false;

            // Adding a property searches the ones already there.
            const auto comparisons = static_cast<size_t> (i);

            if (comparisons > comparisonsLeft)
                return false;

            comparisonsLeft -= comparisons;
            tree.setProperty (name, std::move (value), nullptr);
        }

        int numChildren = 0;

        if (! readCount (numChildren))
            return false;

        for (int i = 0; i < numChildren; ++i)
        {
            juce::ValueTree child;

            if (! readTree (child, &tree, depth + 1))
                return false;
        }

        return true;
    }

private:
    size_t bytesLeft() const noexcept { return static_cast<size_t> (end - pos); }

    bool readByte (std::uint8_t& byte) noexcept
    {
        if (pos >= end)
            return false;

        byte = *pos++;
        return true;
    }

    // The framework's compressed int: a byte holding the sign (top bit) and
    // the number of little-endian bytes that follow (at most 4).
    bool readCompressedInt (int& value) noexcept
    {
        std::uint8_t sizeByte = 0;

        if (! readByte (sizeByte))
            return false;

        // The low seven bits give the byte count: 0x82 0x10 0x27 reads two bytes, 0x2710 = 10000,
        // and the set top bit makes it -10000.
        const auto numBytes = static_cast<size_t> (sizeByte & 0x7f);

        if (numBytes > 4 || numBytes > bytesLeft())
            return false;

        std::uint32_t magnitude = 0;

        for (size_t i = 0; i < numBytes; ++i)
            magnitude |= static_cast<std::uint32_t> (pos[i]) << (8 * i);

        pos += numBytes;

        // A magnitude above the int maximum is refused rather than wrapped.
        if (magnitude > static_cast<std::uint32_t> (std::numeric_limits<int>::max()))
            return false;

        value = (sizeByte & 0x80) != 0 ? -static_cast<int> (magnitude) : static_cast<int> (magnitude);
        return true;
    }

    // A count of items that each take at least one byte.
    bool readCount (int& count) noexcept
    {
        return readCompressedInt (count) && count >= 0 && static_cast<size_t> (count) <= bytesLeft();
    }

    static juce::String toText (const std::uint8_t* start, size_t length)
    {
        const auto text = SafeXml::keepValidUtf8 (std::string (reinterpret_cast<const char*> (start), length));
        return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
    }

    // A zero-terminated name; an empty one is damage.
    bool readName (juce::Identifier& name)
    {
        // Searching only up to end means a name without its zero byte fails instead of reading
        // past the input; with no bytes left the search finds nothing.
        const auto* zero = static_cast<const std::uint8_t*> (std::memchr (pos, 0, bytesLeft()));

        if (zero == nullptr)
            return false;

        const auto text = toText (pos, static_cast<size_t> (zero - pos));
        pos = zero + 1;

        if (text.isEmpty())
            return false;

        // insert reports true only for a name not seen before, so repeated names cost nothing
        // against the limit.
        if (names.insert (text.toStdString()).second && names.size() > static_cast<size_t> (BoundedTreeReader::maxDistinctNames))
            return false;

        name = juce::Identifier (text);
        return true;
    }

    template <typename Number>
    static Number readLittleEndian (const std::uint8_t* start) noexcept
    {
        // The bytes are put together least significant first, whatever the machine's own order,
        // then copied into the number, which also turns the bits of a double into its value.
        std::uint64_t bits = 0;

        for (size_t i = 0; i < sizeof (Number); ++i)
            bits |= static_cast<std::uint64_t> (start[i]) << (8 * i);

        Number value {};
        std::memcpy (&value, &bits, sizeof (Number));
        return value;
    }

    // A value: its length in bytes (marker included), its marker, its data.
    bool readVar (juce::var& value, int depth)
    {
        int length = 0;

        if (! readCompressedInt (length) || length < 0 || static_cast<size_t> (length) > bytesLeft())
            return false;

        // A zero length carries no marker at all and reads as void.
        if (length == 0)
        {
            value = juce::var();
            return true;
        }

        const auto marker = *pos;
        const auto* data = pos + 1;
        const auto dataSize = static_cast<size_t> (length - 1);
        // The cursor moves past the whole value before its kind is looked at, so an unknown marker
        // skips its data, and an array is parsed from data with pos already beyond it.
        pos += length;

        switch (marker)
        {
            case markerInt:
                if (dataSize != sizeof (std::int32_t))
                    return false;

                value = readLittleEndian<std::int32_t> (data);
                return true;

            case markerInt64:
                if (dataSize != sizeof (std::int64_t))
                    return false;

                value = static_cast<juce::int64> (readLittleEndian<std::int64_t> (data));
                return true;

            case markerDouble:
            {
                if (dataSize != sizeof (double))
                    return false;

                const auto number = readLittleEndian<double> (data);

                if (! std::isfinite (number) || std::abs (number) > static_cast<double> (std::numeric_limits<int>::max()))
                    return false;

                value = number;
                return true;
            }

            case markerBoolTrue:
            case markerBoolFalse:
                if (dataSize != 0)
                    return false;

                value = marker == markerBoolTrue;
                return true;

            case markerString:
            {
                // Written with its zero byte; the text ends at the first one.
                const auto* zero = static_cast<const std::uint8_t*> (std::memchr (data, 0, dataSize));
                // With no zero byte, the whole data is the text.
                value = toText (data, zero != nullptr ? static_cast<size_t> (zero - data) : dataSize);
                return true;
            }

            case markerBinary:
                value = juce::MemoryBlock (data, dataSize);
                return true;

            case markerArray:
                return readArray (value, data, dataSize, depth);

            default:
                // A kind this version does not know (or "undefined") reads as
                // void, as it does in the framework.
                value = juce::var();
                return true;
        }
    }

    // The elements of an array lie within its own length.
    bool readArray (juce::var& value, const std::uint8_t* data, size_t dataSize, int depth)
    {
        // An array's elements count as one level deeper, so arrays nested in arrays share the
        // nodes' depth limit.
        if (depth + 1 > BoundedTreeReader::maxDepth)
            return false;

        // pos and end are saved so that the element reads cannot pass the array's bytes, and both
        // are restored on success and failure alike; the caller has already moved pos past the
        // array.
        const auto* const after = pos;
        const auto* const outerEnd = end;
        pos = data;
        end = data + dataSize;

        juce::Array<juce::var> elements;
        int count = 0;
        bool ok = readCount (count);

        for (int i = 0; ok && i < count; ++i)
        {
            juce::var element;
            ok = readVar (element, depth + 1);

            if (ok)
                elements.add (std::move (element));
        }

        pos = after;
        end = outerEnd;

        if (ok)
            value = std::move (elements);

        return ok;
    }

    const std::uint8_t* pos;
    const std::uint8_t* end;
    // One budget for the whole tree, so many nodes with many properties each cannot together
    // exceed it.
    size_t comparisonsLeft = BoundedTreeReader::maxNameComparisons;
    std::unordered_set<std::string> names;
};
}

juce::ValueTree BoundedTreeReader::read (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    TreeParser parser (static_cast<const std::uint8_t*> (data), size);
    juce::ValueTree tree;

    // A tree that fails partway is dropped, and none of the nodes already built are returned.
    if (! parser.readTree (tree, nullptr, 0))
        return {};

    return tree;
}
