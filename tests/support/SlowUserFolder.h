#pragma once

#include <juce_core/juce_core.h>

namespace ulka::test
{
// A patch file that a library scan must read to the nesting limit and
// reject: 100,000 nested elements, about 700 kB. Placed in a user patch
// folder it keeps the scan in the processor's constructor busy for a while.
inline bool writeDeeplyNestedPatch (const juce::File& file)
{
    constexpr int depth = 100000;
    juce::MemoryOutputStream text;
    text << "<patch>";

    for (int i = 0; i < depth; ++i)
        text << "<a>";

    for (int i = 0; i < depth; ++i)
        text << "</a>";

    text << "</patch>";
    return file.getParentDirectory().createDirectory().wasOk() && file.replaceWithData (text.getData(), text.getDataSize());
}
}
