#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Replaces a user file as a whole or not at all. The new content goes into a
// temporary file beside the target (same folder, so the final rename stays on
// one file system); only when every byte reached the disk does the temporary
// file take the target's place. A write that fails anywhere leaves the old
// file exactly as it was and removes the temporary file.
//
// Every file the instrument writes for the user goes through here.
class AtomicFileWriter
{
public:
    // Fills the stream; returns false to abandon the write (for example when
    // the content could not be produced). Stream errors are detected anyway.
    using ContentWriter = std::function<bool (juce::OutputStream&)>;

    // Writes target through writeContent. Missing parent folders are created.
    // Returns true only when the target now holds the complete new content.
    // Fails without touching anything when target is a folder or has no path.
    static bool write (const juce::File& target, const ContentWriter& writeContent);

    // Convenience for text files: the text exactly as given, no byte-order mark.
    static bool writeText (const juce::File& target, const juce::String& text);

    // The same writes, for saves the user asked for: a failure's message names
    // the file and the reason, ready to be shown as it stands.
    static juce::Result tryWrite (const juce::File& target, const ContentWriter& writeContent);
    static juce::Result tryWriteText (const juce::File& target, const juce::String& text);

    // Creates folder and any missing parents; when that cannot be done, says
    // which part of the path is in the way and why.
    static juce::Result createFolder (const juce::File& folder);

    // Whether this process may create and replace files in folder, which must
    // exist. Asks the system rather than the permission bits, so that a
    // read-only file system or an immutable folder counts for the superuser too.
    static bool canWriteInto (const juce::File& folder);
};
