#include "patchstore/UserTrash.h"

#include "patchstore/PatchStoreTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sys/stat.h>

namespace
{
using ulka::test::ScratchFolder;

// Points XDG_DATA_HOME somewhere for one test (unset when value is null) and
// puts the previous value back.
struct DataHome
{
    explicit DataHome (const char* value)
    {
        if (const char* old = std::getenv ("XDG_DATA_HOME"))
            previous = old, hadOne = true;

        if (value != nullptr)
            setenv ("XDG_DATA_HOME", value, 1);
        else
            unsetenv ("XDG_DATA_HOME");
    }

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
    OwnTrash() : home (scratch ("data").getFullPathName().toStdString().c_str()) {}

    juce::File trash() const { return scratch ("data/Trash"); }
    juce::File trashed (const juce::String& name) const { return trash().getChildFile ("files").getChildFile (name); }
    juce::File info (const juce::String& name) const { return trash().getChildFile ("info").getChildFile (name + ".trashinfo"); }

    juce::String recordedPath (const juce::String& name) const
    {
        juce::StringArray lines;
        lines.addLines (info (name).loadFileAsString());
        return lines.size() > 1 ? lines[1].fromFirstOccurrenceOf ("Path=", false, false) : juce::String();
    }

    ScratchFolder scratch;
    DataHome home;
};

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
    const Case cases[] {
        { "/somewhere/data", "/somewhere/data/Trash" },
        { nullptr, home.getFullPathName() + "/.local/share/Trash" },
        { "", home.getFullPathName() + "/.local/share/Trash" },
        // Relative paths are to be ignored.
        { "relative/data", home.getFullPathName() + "/.local/share/Trash" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dataHome != nullptr ? c.dataHome : "(unset)");
        const DataHome set (c.dataHome);
        EXPECT_EQ (UserTrash::getTrashFolder().getFullPathName(), c.expected);
    }
}

TEST (UserTrash, PathsAreEscapedByteByByte)
{
    struct Case { const char* path; const char* escaped; };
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
    ASSERT_FALSE (t.trash().exists());
    const auto first = writeFile (t.scratch ("one/Pad.xml"), "first");
    const auto second = writeFile (t.scratch ("two/Pad.xml"), "second");
    const auto folder = writeFile (t.scratch ("three/Pad/inside.xml"), "third").getParentDirectory();

    for (const auto& file : { first, second, folder })
    {
        const auto moved = UserTrash::moveToTrash (file);
        EXPECT_TRUE (moved.wasOk()) << moved.getErrorMessage();
        EXPECT_FALSE (file.exists()) << file.getFullPathName();
    }

    for (const char* sub : { "", "files", "info" })
    {
        struct stat info {};
        ASSERT_EQ (stat (t.trash().getChildFile (sub).getFullPathName().toRawUTF8(), &info), 0) << sub;
        EXPECT_EQ (info.st_mode & 0777, 0700u) << sub;
    }

    // Each under a name of its own, recorded with where it came from.
    EXPECT_EQ (t.trashed ("Pad.xml").loadFileAsString(), "first");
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
    const Case cases[] {
        { "trash is a file", "data/Trash", "the trash folder" },
        { "info is a file", "data/Trash/info", "the trash folder" },
        { "data home is a file", "data", "is a file, not a folder" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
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
    const auto missing = t.scratch ("mine/Gone.xml");
    const auto moved = UserTrash::moveToTrash (missing);
    EXPECT_EQ (moved.getErrorMessage(), "\"" + missing.getFullPathName() + "\" could not be moved to the trash: it does not exist.");
    EXPECT_FALSE (t.info ("Gone.xml").exists());
}

// A file on another file system than the trash is copied over, and only then
// removed.
TEST (UserTrash, AFileOnAnotherFileSystemIsMovedToo)
{
    OwnTrash t;
    const juce::File shm ("/dev/shm");
    struct stat there {}, here {};

    if (stat ("/dev/shm", &there) != 0 || stat (t.scratch.folder.getFullPathName().toRawUTF8(), &here) != 0
        || there.st_dev == here.st_dev || ! shm.hasWriteAccess())
        GTEST_SKIP() << "no second file system to move from";

    const auto file = writeFile (shm.getNonexistentChildFile ("ulka-trash-test", ".xml", false), "far away");
    const auto moved = UserTrash::moveToTrash (file);

    EXPECT_TRUE (moved.wasOk()) << moved.getErrorMessage();
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (t.trashed (file.getFileName()).loadFileAsString(), "far away");
    EXPECT_EQ (t.recordedPath (file.getFileName()), file.getFullPathName());
    file.deleteFile();
}
