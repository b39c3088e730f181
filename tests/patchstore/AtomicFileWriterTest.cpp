/*
 * Tests AtomicFileWriter, which writes a file's whole content and then either replaces the old
 * file with it or leaves the old file as it was. Each test works in a ScratchFolder, whose call
 * operator gives a file inside it, and otherFiles looks for anything a write left beside the
 * target. The cases cover shrinking content, missing parent folders, a producer that gives up and
 * read-only folders. They also cover targets that cannot hold a file, the wording of tryWrite's
 * error messages, and the canWriteInto and createFolder helpers.
 */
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
    // Looks only at the folder's direct entries, files and folders alike, so a leftover at the top
    // level is found whichever kind it is.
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

    // The longer content goes first, so the shorter one must replace it entirely, leaving 5 bytes
    // and no tail of the old text.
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
    // The test needs the folder to refuse new files; if it still takes them, the ASSERT stops the
    // test here.
    ASSERT_TRUE (readOnly.enforced) << "the folder still takes new files";

    // The new content cannot be created in the folder, so the write fails while the existing file
    // keeps its old text.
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
    // A default-constructed file has no path.
    EXPECT_FALSE (AtomicFileWriter::writeText (juce::File(), "x"));
}

TEST (AtomicFileWriter, AFailureNamesTheFileAndTheReason)
{
    ScratchFolder scratch;
    const auto plain = scratch ("plain");
    ASSERT_TRUE (plain.replaceWithText ("a file"));
    ASSERT_TRUE (scratch ("a folder").createDirectory().wasOk());
    ASSERT_TRUE (scratch ("locked").createDirectory().wasOk());
    ulka::test::ReadOnlyFolder locked (scratch ("locked"));
    ASSERT_TRUE (locked.enforced) << "the folder still takes new files";

    const auto giveUp = [] (juce::OutputStream&) { return false; };
    const auto writeX = [] (juce::OutputStream& out) { return out.writeText ("x", false, false, nullptr); };

    struct Case
    {
        juce::File target;
        AtomicFileWriter::ContentWriter content;
        juce::String reason;
    };

    // Each case pairs a failing target and content producer with the reason expected after the
    // common prefix: a parent that is a plain file, a locked parent, a folder in place of the
    // file, and a producer that gives up.
    const std::vector<Case> cases {
        { plain.getChildFile ("sub/preset.seq"), writeX, "\"" + plain.getFullPathName() + "\" is a file, not a folder" },
        { scratch ("locked/preset.seq"), writeX, "no file can be created in \"" + scratch ("locked").getFullPathName() + "\"" },
        { scratch ("a folder"), writeX, "a folder of that name is in the way" },
        { scratch ("abandoned.seq"), giveUp, "its content could not be made" },
    };

    for (const auto& c : cases)
    {
        const auto result = AtomicFileWriter::tryWrite (c.target, c.content);
        const auto message = result.getErrorMessage();
        EXPECT_TRUE (result.failed()) << c.target.getFullPathName();
        // Every message starts with Could not save and the quoted full path, followed by a colon
        // and the reason.
        EXPECT_TRUE (message.startsWith ("Could not save \"" + c.target.getFullPathName() + "\": ")) << message;
        EXPECT_TRUE (message.contains (c.reason)) << message;
        EXPECT_FALSE (c.target.existsAsFile()) << message;
    }

    // The failed write left nothing in the locked folder, neither a temporary file nor the final
    // one.
    EXPECT_EQ (scratch ("locked").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_TRUE (AtomicFileWriter::tryWrite (juce::File(), writeX).failed());
}

TEST (AtomicFileWriter, TellsWhichFoldersThisProcessCanWriteInto)
{
    ScratchFolder scratch;
    ASSERT_TRUE (scratch ("open").createDirectory().wasOk());
    ASSERT_TRUE (scratch ("locked").createDirectory().wasOk());
    ASSERT_TRUE (scratch ("plain").replaceWithText ("a file"));
    ulka::test::ReadOnlyFolder locked (scratch ("locked"));
    ASSERT_TRUE (locked.enforced) << "the folder still takes new files";

    // The superuser passes any permission check but not a read-only folder.
    EXPECT_TRUE (AtomicFileWriter::canWriteInto (scratch ("open")));
    EXPECT_FALSE (AtomicFileWriter::canWriteInto (scratch ("locked")));
    EXPECT_FALSE (AtomicFileWriter::canWriteInto (scratch ("missing")));
    EXPECT_FALSE (AtomicFileWriter::canWriteInto (scratch ("plain")));

    // A missing folder is made with its parents; one below a file cannot be.
    EXPECT_TRUE (AtomicFileWriter::createFolder (scratch ("missing/a/b")).wasOk());
    EXPECT_TRUE (scratch ("missing/a/b").isDirectory());
    // A parent that is a plain file blocks creation, and the error message names the requested
    // path.
    const auto below = AtomicFileWriter::createFolder (scratch ("plain/a"));
    EXPECT_TRUE (below.failed());
    EXPECT_TRUE (below.getErrorMessage().contains (scratch ("plain/a").getFullPathName())) << below.getErrorMessage();
    EXPECT_FALSE (AtomicFileWriter::createFolder (scratch ("locked/a")).wasOk());
}
