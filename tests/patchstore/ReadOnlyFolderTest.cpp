#include "patchstore/PatchStoreTestSupport.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace
{
// Where the child process below locks its folder, and where it says it has.
const char* const folderVariable = "ULKA_TEST_FOLDER_TO_LOCK";
const char* const markerVariable = "ULKA_TEST_LOCKED_MARKER";
}

// Run only as the child of the test below: locks the folder it is given,
// says so, and waits to be killed.
TEST (ReadOnlyFolderChild, DISABLED_HoldsALockedFolderUntilKilled)
{
    const char* folder = std::getenv (folderVariable);
    const char* marker = std::getenv (markerVariable);
    ASSERT_TRUE (folder != nullptr && marker != nullptr);

    ulka::test::ReadOnlyFolder locked { juce::File (folder) };
    ASSERT_TRUE (locked.enforced) << "the folder still takes new files";
    ASSERT_TRUE (juce::File (marker).create().wasOk());

    std::this_thread::sleep_for (std::chrono::seconds (60));
    FAIL() << "was not killed";
}

// A test killed by a time limit or a sanitizer never runs its destructors: what
// it locked must still be removable by rm -rf, here by the test run's own
// clean-up, whoever runs it.
TEST (ReadOnlyFolder, AKilledTestLeavesAFolderThatCanBeRemoved)
{
    if (::geteuid() != 0 && ! ulka::test::hasPrivateMountNamespace())
        GTEST_SKIP() << "the kernel refuses this user a namespace of their own: their lock is the folder's permission bits";

    ulka::test::ScratchFolder scratch;
    const auto folder = scratch ("locked");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("kept.txt").replaceWithText ("kept"));
    const auto marker = scratch ("locked.marker");

    ::setenv (folderVariable, folder.getFullPathName().toRawUTF8(), 1);
    ::setenv (markerVariable, marker.getFullPathName().toRawUTF8(), 1);

    juce::ChildProcess child;
    const auto started = child.start (juce::StringArray {
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
        "--gtest_also_run_disabled_tests",
        "--gtest_filter=ReadOnlyFolderChild.DISABLED_HoldsALockedFolderUntilKilled" }, 0);

    ::unsetenv (folderVariable);
    ::unsetenv (markerVariable);
    ASSERT_TRUE (started);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);

    while (! marker.existsAsFile() && child.isRunning() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    const bool locked = marker.existsAsFile();
    ASSERT_TRUE (child.kill());
    child.waitForProcessToFinish (10000);
    ASSERT_TRUE (locked) << "the child never locked the folder";

    std::error_code error;
    std::filesystem::remove_all (folder.getFullPathName().toStdString(), error);
    EXPECT_FALSE (error) << error.message();
    EXPECT_FALSE (folder.exists());
}

// The namespace that lets an ordinary user's test run mount must not also let
// it past permission bits or change who it is: tests provoke write failures
// with chmod, and the code under test asks access() and getuid().
TEST (ReadOnlyFolder, TheTestRunKeepsTheRightsOfTheUserRunningIt)
{
    for (const char* map : { "/proc/self/uid_map", "/proc/self/gid_map" })
    {
        std::ifstream lines (map);
        unsigned long inside = 0, outside = 0, count = 0;
        int ranges = 0;

        while (lines >> inside >> outside >> count)
        {
            ++ranges;
            EXPECT_EQ (inside, outside) << map << " maps ids onto others";
        }

        EXPECT_GT (ranges, 0) << map;
    }

    ulka::test::ScratchFolder scratch;
    const auto folder = scratch ("bits");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);

    // Only the superuser passes a folder's permission bits.
    const bool bitsBind = ::geteuid() != 0;
    EXPECT_EQ (! folder.getChildFile ("new.txt").create().wasOk(), bitsBind);
    EXPECT_EQ (::access (folder.getFullPathName().toRawUTF8(), W_OK) != 0, bitsBind);
}
