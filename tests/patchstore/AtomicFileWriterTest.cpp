#include "patchstore/AtomicFileWriter.h"

#include "PatchStoreTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using ulka::test::ScratchFolder;

// Everything in folder except the listed file: leftovers of a write.
juce::StringArray otherFiles (const juce::File& folder, const juce::File& keep)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        if (entry.getFile() != keep)
            names.add (entry.getFile().getFileName());
    return names;
}
}

TEST (AtomicFileWriter, ReplacesTheWholeFileAndLeavesNoTailOrTemporaryFile)
{
    ScratchFolder scratch;
    const auto target = scratch ("settings.txt");

    ASSERT_TRUE (AtomicFileWriter::writeText (target, "a much longer first content"));
    ASSERT_TRUE (AtomicFileWriter::writeText (target, "short"));

    EXPECT_EQ (target.loadFileAsString(), "short");
    EXPECT_EQ (target.getSize(), 5);
    EXPECT_TRUE (otherFiles (scratch.folder, target).isEmpty()) << otherFiles (scratch.folder, target).joinIntoString (", ");
}

TEST (AtomicFileWriter, CreatesMissingFolders)
{
    ScratchFolder scratch;
    const auto target = scratch ("a/b/c/file.bin");

    ASSERT_TRUE (AtomicFileWriter::writeText (target, "x"));
    EXPECT_EQ (target.loadFileAsString(), "x");
}

TEST (AtomicFileWriter, AnAbandonedWriteKeepsTheOldFileAndReportsFailure)
{
    ScratchFolder scratch;
    const auto target = scratch ("patch.xml");
    ASSERT_TRUE (AtomicFileWriter::writeText (target, "old content"));

    // Half the new content is written, then the producer gives up, as when
    // the disk fills up part-way.
    const bool written = AtomicFileWriter::write (target, [] (juce::OutputStream& out)
    {
        out.writeText ("new", false, false, nullptr);
        return false;
    });

    EXPECT_FALSE (written);
    EXPECT_EQ (target.loadFileAsString(), "old content");
    EXPECT_TRUE (otherFiles (scratch.folder, target).isEmpty());
}

TEST (AtomicFileWriter, AReadOnlyFolderFailsAndKeepsTheOldFile)
{
    ScratchFolder scratch;
    const auto folder = scratch ("locked");
    const auto target = folder.getChildFile ("data.bin");
    ASSERT_TRUE (AtomicFileWriter::writeText (target, "old content"));

    ulka::test::ReadOnlyFolder readOnly (folder);
    if (! readOnly.enforced)
        GTEST_SKIP() << "this user may write into read-only folders";

    EXPECT_FALSE (AtomicFileWriter::writeText (target, "new"));
    EXPECT_EQ (target.loadFileAsString(), "old content");
}

TEST (AtomicFileWriter, PlacesThatCannotHoldTheFileFail)
{
    ScratchFolder scratch;
    const auto folderTarget = scratch ("a folder");
    ASSERT_TRUE (folderTarget.createDirectory().wasOk());

    // A folder is never replaced by a file; a file system that refuses new
    // files (even to the superuser) fails the write; no path, no write.
    EXPECT_FALSE (AtomicFileWriter::writeText (folderTarget, "x"));
    EXPECT_TRUE (folderTarget.isDirectory());
    EXPECT_FALSE (AtomicFileWriter::writeText (juce::File ("/proc/ulka-test/file.bin"), "x"));
    EXPECT_FALSE (AtomicFileWriter::writeText (juce::File(), "x"));
}
