#pragma once

#include "support/TestEnvironment.h"

#include "patchstore/UserTrash.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <vector>

#include <sys/mount.h>
#include <unistd.h>

namespace ulka::test
{
// Puts a folder on a disk of its own, with room for so many bytes, for the
// rest of the scope.
//
// tmpfs: a tmpfs of that size is mounted over the folder, in the private
// mount namespace the test's main() enters, so the kernel drops it with the
// process and a killed test leaves a folder that rm -rf removes.
//
// simulated: where the kernel refuses this process that namespace, UserTrash
// is told to move everything as onto another disk and to write through a
// writer that runs out of room as a full disk does: it writes what still
// fits, then fails with ENOSPC. Without a room the folder only has to be on
// another disk than the trash, which every simulated move already is, so
// nothing is done.
//
// A test asserts ready rather than skip, so that every run proves as much.
class SeparateDisk
{
public:
    enum class Kind { tmpfs, simulated };

    // The kinds this run can make; the simulated one always, so that it is
    // tested where a tmpfs could be had too.
    static std::vector<Kind> kinds()
    {
        if (hasPrivateMountNamespace())
            return { Kind::tmpfs, Kind::simulated };

        return { Kind::simulated };
    }

    // The kind a test that needs only one should use.
    static Kind best() { return kinds().front(); }

    static const char* name (Kind kind) { return kind == Kind::tmpfs ? "tmpfs" : "simulated"; }

    static constexpr std::size_t unlimited = 0;

    SeparateDisk (Kind diskKind, const juce::File& diskFolder, std::size_t room = unlimited)
        : kind (diskKind), folder (diskFolder)
    {
        if (kind == Kind::simulated)
        {
            if (room != unlimited)
            {
                roomLeft() = room;
                UserTrash::simulateAnotherDiskForTesting (writeWhileThereIsRoom);
                simulating = true;
            }

            ready = true;
            return;
        }

        const auto options = "size=" + juce::String ((juce::int64) (room != unlimited ? room : 16u << 20)) + ",mode=0700";
        ready = folder.createDirectory().wasOk()
             && ::mount ("ulka-test", path(), "tmpfs", MS_NOSUID | MS_NODEV, options.toRawUTF8()) == 0;
        mounted = ready;
    }

    ~SeparateDisk()
    {
        if (simulating)
            UserTrash::simulateAnotherDiskForTesting (nullptr);

        // A file the code under test left open keeps the mount busy: it is
        // then detached, and goes when that file is closed.
        if (mounted && ::umount2 (path(), 0) != 0)
            ::umount2 (path(), MNT_DETACH);
    }

    const Kind kind;
    const juce::File folder;
    bool ready = false;

private:
    const char* path() const { return folder.getFullPathName().toRawUTF8(); }

    static std::atomic<std::size_t>& roomLeft()
    {
        static std::atomic<std::size_t> room { 0 };
        return room;
    }

    static std::ptrdiff_t writeWhileThereIsRoom (int fd, const void* data, std::size_t size)
    {
        const auto room = roomLeft().load();

        if (room == 0)
        {
            errno = ENOSPC;
            return -1;
        }

        const auto written = ::write (fd, data, std::min (size, room));

        if (written > 0)
            roomLeft() -= (std::size_t) written;

        return written;
    }

    bool mounted = false;
    bool simulating = false;

    JUCE_DECLARE_NON_COPYABLE (SeparateDisk)
};
}
