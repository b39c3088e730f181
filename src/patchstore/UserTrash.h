#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// The user's own trash, as desktop file managers keep it: on Linux the
// folder $XDG_DATA_HOME/Trash (~/.local/share/Trash when that variable is
// unset or not absolute) with "files" for what was thrown away and "info" for
// a NAME.trashinfo per file, which lets a file manager put it back. JUCE's
// own moveToTrash gives up on an account whose trash was never used; this one
// makes the folders it needs.
class UserTrash
{
public:
    UserTrash() = delete;

    // Moves file (or folder) into the trash; ok once it is gone from where it
    // was, otherwise a message that names it and says why it stayed.
    static juce::Result moveToTrash (const juce::File& file);

    // The trash folder this user's deletions go to, whether it exists or not.
    static juce::File getTrashFolder();

    // A path as the info file stores it: every byte of its UTF-8 form except
    // letters, digits, "/" and "-_.~" written as "%" and two hex digits.
    static juce::String escapePath (const juce::String& path);

    // For tests that cannot put the trash on a small file system of their
    // own: while a writer is set, every move is made as onto another disk,
    // and the copy is written through it (called as write(2) is). Null puts
    // the system's back. Set only while no move runs.
    using WriteFunction = std::ptrdiff_t (*) (int fd, const void* data, std::size_t size);
    static void simulateAnotherDiskForTesting (WriteFunction writer);
};
