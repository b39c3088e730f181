#pragma once

#include "support/SeparateDisk.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace ulka::test
{
// Makes folder the process's working folder for the scope, on a disk of its
// own (a tmpfs where this run may mount one; otherwise a folder of its own,
// which still shows anything written there by mistake), and puts the
// previous working folder back at the end. The working folder belongs to the
// whole process: a test that uses this must not start threads that look at
// it, and nothing else runs meanwhile, since gtest runs tests one by one.
//
// A DAW starts plug-ins in whatever folder it was started from: a name taken
// for a path relative to that folder lands there, or fails to move from
// there to the user's disk.
class WorkingFolderElsewhere
{
public:
    explicit WorkingFolderElsewhere (const juce::File& workingFolder)
        : previous (juce::File::getCurrentWorkingDirectory()),
          made (workingFolder.createDirectory().wasOk()),
          disk (SeparateDisk::best(), workingFolder)
    {
        ready = made && disk.ready && workingFolder.setAsCurrentWorkingDirectory()
                && juce::File::getCurrentWorkingDirectory() == workingFolder;
    }

    ~WorkingFolderElsewhere()
    {
        // Before the disk goes: a working folder keeps its mount busy.
        EXPECT_TRUE (previous.setAsCurrentWorkingDirectory()) << previous.getFullPathName();
    }

    const juce::File& folder() const { return disk.folder; }

    // Whatever lies in the working folder, hidden entries included.
    juce::StringArray entries() const
    {
        juce::StringArray names;

        for (const auto& entry : juce::RangedDirectoryIterator (disk.folder, false, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());

        names.sort (false);
        return names;
    }

    const char* kind() const { return SeparateDisk::name (disk.kind); }

    bool ready = false;

private:
    const juce::File previous;
    const bool made;
    SeparateDisk disk;
};
}
