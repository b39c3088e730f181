/*
 * Checks how UserTrash finds the trash folder, how it escapes recorded paths, how it moves files
 * and folders into the trash's files folder with a record in its info folder, and how a failed
 * move leaves the source whole with no record. DataHome and OwnTrash point XDG_DATA_HOME at a
 * scratch folder for one test and restore it afterwards. Original builds seeded random content so
 * the cross-disk tests can compare source and copy byte for byte. The copy-mismatch test installs
 * a write hook with simulateAnotherDiskForTesting and must clear it with nullptr before anything
 * can end the test.
 */
#include "patchstore/UserTrash.h"

#include "patchstore/PatchStoreTestSupport.h"
#include "support/SeparateDisk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using ulka::test::ScratchFolder;
using ulka::test::SeparateDisk;

// Points XDG_DATA_HOME somewhere for one test (unset when value is null) and
// puts the previous value back.
struct DataHome
{
    // The old value is saved before anything changes so the destructor can restore it; an empty
    // string is set as empty, which differs from null, which unsets.
    explicit DataHome (const char* value)
    {
        // The comma expression stores the value and marks that one existed, both under the same
        // condition.
        if (const char* old = std::getenv ("XDG_DATA_HOME"))
            previous = old, hadOne = true;

        if (value != nullptr)
            setenv ("XDG_DATA_HOME", value, 1);
        else
            unsetenv ("XDG_DATA_HOME");
    }

    // A variable that was unset before is unset again rather than left set to an empty string.
    ~DataHome()
    {
        if (hadOne)
            setenv ("XDG_DATA_HOME", previous.c_str(), 1);
        else
            unsetenv ("XDG_DATA_HOME");
    }

    std::string previous;
    bool hadOne = false;
};

// A trash of the test's own, removed afterwards.
struct OwnTrash
{
    // scratch is declared before home, so it is constructed first and its path is valid here;
    // destruction runs in reverse, so the environment is restored before the scratch folder goes.
    // Swapping the two fields would read an unbuilt ScratchFolder.
    OwnTrash() : home (scratch ("data").getFullPathName().toStdString().c_str()) {}

    // The trash sits under data because home points XDG_DATA_HOME at that folder.
    juce::File trash() const { return scratch ("data/Trash"); }
    juce::File trashed (const juce::String& name) const { return trash().getChildFile ("files").getChildFile (name); }
    juce::File info (const juce::String& name) const { return trash().getChildFile ("info").getChildFile (name + ".trashinfo"); }

    juce::String recordedPath (const juce::String& name) const
    {
        juce::StringArray lines;
        lines.addLines (info (name).loadFileAsString());
        // With false for the include flag the "Path=" prefix itself is left out.
        return lines.size() > 1 ? lines[1].fromFirstOccurrenceOf ("Path=", false, false) : juce::String();
    }

    ScratchFolder scratch;
    DataHome home;
};

// Creates any missing parent folders first; failures are non-fatal expectations, and the file is
// returned so callers can chain on it.
juce::File writeFile (const juce::File& file, const juce::String& text)
{
    EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    EXPECT_TRUE (file.replaceWithText (text));
    return file;
}
}

TEST (UserTrash, TheFolderFollowsXdgDataHomeAndFallsBackToTheHomeFolder)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    struct Case { const char* dataHome; juce::String expected; };
    // Null and the empty string both fall back to the home folder; only an absolute value is used.
    const Case cases[] {
        { "/somewhere/data", "/somewhere/data/Trash" },
        { nullptr, home.getFullPathName() + "/.local/share/Trash" },
        { "", home.getFullPathName() + "/.local/share/Trash" },
        // Relative paths are to be ignored.
        { "relative/data", home.getFullPathName() + "/.local/share/Trash" },
    };

    for (const auto& c : cases)
    {
        // A null pointer cannot be streamed into the trace, so "(unset)" labels that case.
        SCOPED_TRACE (c.dataHome != nullptr ? c.dataHome : "(unset)");
        // A fresh DataHome each iteration, so the environment is restored before the next case.
        const DataHome set (c.dataHome);
        EXPECT_EQ (UserTrash::getTrashFolder().getFullPathName(), c.expected);
    }
}

TEST (UserTrash, PathsAreEscapedByteByByte)
{
    struct Case { const char* path; const char* escaped; };
    // Letters, digits, '-', '_', '.', '~' and '/' pass unchanged; everything else becomes %XX with
    // uppercase hex for each UTF-8 byte, so the two-byte letter in the third case becomes %C3%BC.
    const Case cases[] {
        { "/home/me/Plain-name_1.~x.xml", "/home/me/Plain-name_1.~x.xml" },
        { "/home/me/AC DC #1%.xml", "/home/me/AC%20DC%20%231%25.xml" },
        { "/home/me/K\xc3\xbchl & Co?.xml", "/home/me/K%C3%BChl%20%26%20Co%3F.xml" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UserTrash::escapePath (juce::String::fromUTF8 (c.path)), juce::String (c.escaped)) << c.path;
}

TEST (UserTrash, MakesAMissingTrashPrivateAndKeepsEveryFileOfTheSameName)
{
    OwnTrash t;
    // No trash exists yet, so moveToTrash has to create every folder of it.
    ASSERT_FALSE (t.trash().exists());
    const auto first = writeFile (t.scratch ("one/Pad.xml"), "first");
    const auto second = writeFile (t.scratch ("two/Pad.xml"), "second");
    // A folder named Pad, whose trash name collides with neither file's.
    const auto folder = writeFile (t.scratch ("three/Pad/inside.xml"), "third").getParentDirectory();

    // The order of the moves decides which file gets Pad.xml and which Pad.2.xml.
    for (const auto& file : { first, second, folder })
    {
        const auto moved = UserTrash::moveToTrash (file);
        EXPECT_TRUE (moved.wasOk()) << moved.getErrorMessage();
        EXPECT_FALSE (file.exists()) << file.getFullPathName();
    }

    // "" stands for the trash folder itself; the mode is masked to its permission bits before
    // comparing with 0700.
    for (const char* sub : { "", "files", "info" })
    {
        struct stat info {};
        ASSERT_EQ (stat (t.trash().getChildFile (sub).getFullPathName().toRawUTF8(), &info), 0) << sub;
        EXPECT_EQ (info.st_mode & 0777, 0700u) << sub;
    }

    // Each under a name of its own, recorded with where it came from.
    EXPECT_EQ (t.trashed ("Pad.xml").loadFileAsString(), "first");
    // A second file of the same name gets a number inserted before its extension, counting from 2.
    EXPECT_EQ (t.trashed ("Pad.2.xml").loadFileAsString(), "second");
    EXPECT_EQ (t.trashed ("Pad").getChildFile ("inside.xml").loadFileAsString(), "third");
    EXPECT_EQ (t.recordedPath ("Pad.xml"), first.getFullPathName());
    EXPECT_EQ (t.recordedPath ("Pad.2.xml"), second.getFullPathName());
    EXPECT_EQ (t.recordedPath ("Pad"), folder.getFullPathName());
    EXPECT_TRUE (t.info ("Pad.xml").loadFileAsString().startsWith ("[Trash Info]\nPath="));

    // A stray info file without its file still holds its name.
    ASSERT_TRUE (t.trashed ("Pad.xml").deleteFile());
    ASSERT_TRUE (t.trashed ("Pad.2.xml").deleteFile());
    const auto fourth = writeFile (t.scratch ("four/Pad.xml"), "fourth");
    ASSERT_TRUE (UserTrash::moveToTrash (fourth).wasOk());
    // Pad.xml and Pad.2.xml exist only as records now, yet the next free name is Pad.3.xml, so a
    // name counts as taken if either its file or its record exists.
    EXPECT_EQ (t.trashed ("Pad.3.xml").loadFileAsString(), "fourth");
    EXPECT_EQ (t.recordedPath ("Pad.xml"), first.getFullPathName()) << "the earlier record is left alone";
}

TEST (UserTrash, AMoveThatCannotBeDoneSaysWhyAndLeavesTheFileAndNoRecord)
{
    struct Case
    {
        const char* what;
        const char* blockedPath;   // made a plain file, relative to the scratch folder
        const char* reason;
    };
    // Each case blocks a different point on the path data/Trash/info; the message must name the
    // file, the reason and the blocking path.
    const Case cases[] {
        { "trash is a file", "data/Trash", "the trash folder" },
        { "info is a file", "data/Trash/info", "the trash folder" },
        { "data home is a file", "data", "is a file, not a folder" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new OwnTrash per case, so a blocked path from one case never reaches the next.
        OwnTrash t;
        writeFile (t.scratch (c.blockedPath), "in the way");
        const auto file = writeFile (t.scratch ("mine/Keep.xml"), "kept");

        const auto moved = UserTrash::moveToTrash (file);
        ASSERT_TRUE (moved.failed());
        EXPECT_TRUE (moved.getErrorMessage().contains (file.getFullPathName())) << moved.getErrorMessage();
        EXPECT_TRUE (moved.getErrorMessage().contains (c.reason)) << moved.getErrorMessage();
        EXPECT_TRUE (moved.getErrorMessage().contains (t.scratch (c.blockedPath).getFullPathName())) << moved.getErrorMessage();
        EXPECT_EQ (file.loadFileAsString(), "kept");
        EXPECT_FALSE (t.trashed ("Keep.xml").exists());
    }

    OwnTrash t;
    // Never written, so the move must fail on a source that does not exist.
    const auto missing = t.scratch ("mine/Gone.xml");
    const auto moved = UserTrash::moveToTrash (missing);
    EXPECT_EQ (moved.getErrorMessage(), "\"" + missing.getFullPathName() + "\" could not be moved to the trash: it does not exist.");
    EXPECT_FALSE (t.info ("Gone.xml").exists());
}

namespace
{
// What is thrown away: a patch of 200,000 bytes, or a collection folder
// holding one as big, a folder, an empty folder and a link. Its bytes are
// kept here to check the original and the copy against.
struct Original
{
    enum class What { patch, collection };

    // For a patch the root is one file; for a collection it is a folder holding two random files,
    // an empty folder and a relative link.
    Original (What kind, const juce::File& folder)
        : what (kind), root (folder.getChildFile (kind == What::patch ? "Big Pad.xml" : "My Collection"))
    {
        if (what == What::patch)
        {
            // An empty path means the root itself.
            add ({}, 200000, 1);
            return;
        }

        add ("A.xml", 200000, 2);
        add ("Sub/B.xml", 5000, 3);
        EXPECT_TRUE (root.getChildFile ("Sub/Empty").createDirectory().wasOk());
        // The link target is relative and expectIn checks its text afterwards, so the link must be
        // copied as a link, not followed.
        EXPECT_EQ (::symlink ("A.xml", root.getChildFile ("Latest.xml").getFullPathName().toRawUTF8()), 0);
    }

    static const char* name (What what) { return what == What::patch ? "patch" : "collection folder"; }

    // Whether folder holds what root held, every byte of it.
    void expectIn (const juce::File& folder) const
    {
        for (const auto& [path, bytes] : files)
        {
            // An empty recorded path compares the folder argument itself, which for a patch is the
            // trashed file.
            const auto file = path.isEmpty() ? folder : folder.getChildFile (path);
            EXPECT_TRUE (ulka::test::fileBytes (file) == bytes) << file.getFullPathName();
        }

        if (what == What::collection)
        {
            EXPECT_TRUE (folder.getChildFile ("Sub/Empty").isDirectory());
            const auto link = folder.getChildFile ("Latest.xml");
            EXPECT_TRUE (link.isSymbolicLink());
            EXPECT_EQ (link.getNativeLinkedTarget(), "A.xml");
            // Exactly three entries at the top (A.xml, Sub, Latest.xml), so nothing extra was left
            // in the copy.
            EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 3);
        }
    }

    const What what;
    const juce::File root;
    std::vector<std::pair<juce::String, juce::MemoryBlock>> files;

private:
    // A fixed seed per file keeps the content reproducible and distinct between files, so a
    // swapped copy would not match.
    void add (const juce::String& path, int size, juce::int64 seed)
    {
        juce::MemoryBlock bytes ((size_t) size);
        juce::Random random (seed);
        random.fillBitsRandomly (bytes.getData(), bytes.getSize());

        const auto file = path.isEmpty() ? root : root.getChildFile (path);
        EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        // The bytes are kept only after being written, for later comparison.
        files.emplace_back (path, std::move (bytes));
    }
};

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;

    // The listing is not recursive; only top-level names are collected.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());

    return names;
}

// A failing stat is reported as an expectation, and the zeroed structure's device is returned
// then.
dev_t deviceOf (const juce::File& file)
{
    struct stat info {};
    EXPECT_EQ (stat (file.getFullPathName().toRawUTF8(), &info), 0) << file.getFullPathName();
    return info.st_dev;
}
}

// What lies on another disk than the trash is copied over whole, and only
// then removed from where it was.
TEST (UserTrash, AMoveOntoAnotherDiskCopiesEverythingBeforeTheOriginalGoes)
{
    for (const auto kind : SeparateDisk::kinds())
        for (const auto what : { Original::What::patch, Original::What::collection })
        {
            SCOPED_TRACE (std::string (SeparateDisk::name (kind)) + ", " + Original::name (what));
            OwnTrash t;
            // 4 << 20 is 4,194,304 bytes, room for the 205,000 bytes of the collection.
            const SeparateDisk trashDisk (kind, t.scratch ("data"), 4 << 20);
            const SeparateDisk sourceDisk (kind, t.scratch ("mine"));
            ASSERT_TRUE (trashDisk.ready && sourceDisk.ready);

            if (kind == SeparateDisk::Kind::tmpfs)
            {
                // The device check is made only for tmpfs disks.
                ASSERT_NE (deviceOf (t.scratch ("data")), deviceOf (t.scratch ("mine")));
            }

            const Original original (what, t.scratch ("mine"));
            // The name is taken before the move, while the root still exists.
            const auto name = original.root.getFileName();

            const auto moved = UserTrash::moveToTrash (original.root);
            ASSERT_TRUE (moved.wasOk()) << moved.getErrorMessage();
            EXPECT_FALSE (original.root.exists());
            original.expectIn (t.trashed (name));
            // Only spaces need escaping in "Big Pad.xml" and "My Collection", so replacing them
            // reproduces the recorded form.
            EXPECT_EQ (t.recordedPath (name), original.root.getFullPathName().replace (" ", "%20"));
        }
}

// With the trash on a disk that has 64 KiB free, a 200,000-byte patch or a
// collection that big does not fit: it stays where it was, whole, and the
// trash keeps neither a part of it nor a record of it.
TEST (UserTrash, AMoveOntoAFullDiskKeepsTheOriginalAndLeavesNoPartOfIt)
{
    // The reason is matched against the platform's own text for ENOSPC rather than a fixed string.
    const auto noSpace = juce::String (std::strerror (ENOSPC));

    for (const auto kind : SeparateDisk::kinds())
        for (const auto what : { Original::What::patch, Original::What::collection })
        {
            SCOPED_TRACE (std::string (SeparateDisk::name (kind)) + ", " + Original::name (what));
            OwnTrash t;
            // 64 * 1024 is 65,536 bytes, less than the 200,000-byte file each kind holds.
            const SeparateDisk trashDisk (kind, t.scratch ("data"), 64 * 1024);
            const SeparateDisk sourceDisk (kind, t.scratch ("mine"));
            ASSERT_TRUE (trashDisk.ready && sourceDisk.ready);

            const Original original (what, t.scratch ("mine"));
            const auto moved = UserTrash::moveToTrash (original.root);

            ASSERT_TRUE (moved.failed());
            const auto message = moved.getErrorMessage();
            EXPECT_TRUE (message.startsWith ("\"" + original.root.getFullPathName() + "\" could not be moved to the trash: ")) << message;
            EXPECT_TRUE (message.contains (noSpace)) << message;
            original.expectIn (original.root);
            // Both trash folders must list nothing at all: no partial copy and no record.
            EXPECT_EQ (namesIn (t.trash().getChildFile ("files")), juce::StringArray()) << "a part of it";
            EXPECT_EQ (namesIn (t.trash().getChildFile ("info")), juce::StringArray()) << "a record of it";
        }
}

namespace
{
// A disk that takes every write and keeps another last byte than it was given.
std::ptrdiff_t writeWithTheLastByteChanged (int fd, const void* data, std::size_t size)
{
    // The copy leaves the caller's buffer alone; the last byte of every write call is XORed with
    // 0x20.
    std::vector<char> changed ((const char*) data, (const char*) data + size);
    changed.back() ^= 0x20;
    // The write returns its full count, so the writer sees nothing but success.
    return ::write (fd, changed.data(), changed.size());
}
}

// Every write of the copy succeeds, and yet it is not the original: only the
// comparison with the original can tell, and then nothing is lost.
TEST (UserTrash, ACopyThatDiffersFromTheOriginalIsRemovedAndTheOriginalKept)
{
    for (const auto what : { Original::What::patch, Original::What::collection })
    {
        SCOPED_TRACE (Original::name (what));
        OwnTrash t;
        const Original original (what, t.scratch ("mine"));

        // The hook is cleared on the very next line, before any ASSERT can return early and leave
        // it active for later tests.
        UserTrash::simulateAnotherDiskForTesting (writeWithTheLastByteChanged);
        const auto moved = UserTrash::moveToTrash (original.root);
        UserTrash::simulateAnotherDiskForTesting (nullptr);

        ASSERT_TRUE (moved.failed());
        EXPECT_TRUE (moved.getErrorMessage().contains ("differs from the original")) << moved.getErrorMessage();
        original.expectIn (original.root);
        EXPECT_EQ (namesIn (t.trash().getChildFile ("files")), juce::StringArray());
        EXPECT_EQ (namesIn (t.trash().getChildFile ("info")), juce::StringArray());
    }
}
