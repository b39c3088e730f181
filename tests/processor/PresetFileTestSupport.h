#pragma once

#include <juce_core/juce_core.h>

namespace ulka::test
{
// A fresh, empty folder under the test's temporary folder.
inline juce::File scratchFolder (const juce::String& prefix)
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile (prefix + "-" + juce::Uuid().toString());
    folder.createDirectory();
    return folder;
}

// Writes text (no byte-order mark) to folder/name and returns the file.
inline juce::File writeFile (const juce::File& folder, const juce::String& name, const juce::String& text)
{
    auto file = folder.getChildFile (name);
    file.replaceWithText (text, false, false, nullptr);
    return file;
}
}
