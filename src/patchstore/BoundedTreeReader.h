#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

// Reads a value tree in the framework's stream form (the form
// juce::ValueTree::writeToStream writes) from bytes that may be damaged.
//
// The framework's own reader trusts every count: a damaged count makes it
// reserve gigabytes, loop for minutes over the end of its input, or recurse
// without bound. Here every count and length is checked against the bytes
// left before anything is reserved or read, nesting is limited, and the work
// spent on repeated property names is capped. A tree that fails any check is
// not read at all: half a tree would pass for a good file.
//
// What a tree written by the framework holds reads back unchanged, with two
// refusals no writer of this instrument's files can cause: a floating-point
// value that is not finite or lies outside the 32-bit integer range (every
// reader converts numbers to int somewhere), and more distinct names than any
// real file uses.
class BoundedTreeReader
{
public:
    // Deeper than any tree the instrument writes (the deepest, a collection
    // file, nests four levels).
    static constexpr int maxDepth = 64;

    // Distinct type and property names in one tree. A real file uses a few
    // dozen; each new name goes into the framework's global name pool, whose
    // cost grows with its size.
    static constexpr int maxDistinctNames = 4096;

    // Property names compared while properties are added (the framework
    // searches a node's properties for each one it adds). Real files stay far
    // below: a node holds at most a few dozen properties, so a library of
    // twenty thousand patches or the largest collection costs under four
    // million.
    static constexpr size_t maxNameComparisons = size_t { 1 } << 22;

    // The tree held by the size bytes at data (anything after it is ignored,
    // as the framework ignores it), or an invalid tree when they do not hold
    // one whole, sound tree.
    static juce::ValueTree read (const void* data, size_t size);
};
