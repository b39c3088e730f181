#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <unordered_set>

// Lets juce::String key the standard hash containers, for checks that would
// otherwise compare a text with every text gathered so far.
struct StringHash
{
    std::size_t operator() (const juce::String& s) const noexcept { return (std::size_t) s.hashCode64(); }
};

using StringHashSet = std::unordered_set<juce::String, StringHash>;
