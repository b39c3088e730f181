#pragma once

#include "support/TestEnvironment.h"

#include <juce_core/juce_core.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <utility>

namespace ulka::test
{
// Makes folder read-only for the rest of the scope, for every user: nothing
// can then be created, renamed or deleted in it.
//
// The folder is bind-mounted onto itself read-only (which also stops rewriting
// the files inside, and binds the superuser, who passes every permission
// check). That happens only in the private mount namespace the test's main()
// enters: the kernel drops the mount with the process, so a test killed by a
// time limit or a sanitizer leaves a folder that rm -rf removes. Where the
// kernel refuses an ordinary user that namespace, the folder's permission bits
// are cleared instead, which a killed test leaves as they are.
//
// enforced tells whether a file can no longer be created there; tests assert
// it rather than skip, so that a run as root proves as much as any other.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder (const juce::File& folderToLock) : folder (folderToLock)
    {
        if (hasPrivateMountNamespace())
            mountReadOnly();

        if (! mounted && ::geteuid() != 0)
            permissionsCleared = ::chmod (path(), 0555) == 0;

        enforced = refusesNewFiles();
    }

    ~ReadOnlyFolder()
    {
        if (mounted)
            unmount();

        if (permissionsCleared)
            ::chmod (path(), 0755);
    }

    bool enforced = false;

private:
    const char* path() const { return folder.getFullPathName().toRawUTF8(); }

    bool refusesNewFiles() const
    {
        const auto probe = folder.getChildFile ("probe");
        const bool refused = ! probe.create().wasOk();
        probe.deleteFile();
        return refused;
    }

    void mountReadOnly()
    {
        if (::mount (path(), path(), nullptr, MS_BIND, nullptr) != 0)
            return;

        mounted = true;

        // A mount inherited from a more privileged namespace has its nosuid,
        // nodev, noexec and atime flags locked: a user namespace's remount
        // that leaves any of them out is refused.
        struct statvfs flags {};
        unsigned long kept = 0;

        if (::statvfs (path(), &flags) == 0)
            for (const auto& [from, to] : { std::pair<unsigned long, unsigned long> { ST_NOSUID, MS_NOSUID },
                                           { ST_NODEV, MS_NODEV },
                                           { ST_NOEXEC, MS_NOEXEC },
                                           { ST_NOATIME, MS_NOATIME },
                                           { ST_NODIRATIME, MS_NODIRATIME },
                                           { ST_RELATIME, MS_RELATIME } })
                if ((flags.f_flag & from) != 0)
                    kept |= to;

        if (::mount (nullptr, path(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | kept, nullptr) != 0)
            unmount();
    }

    void unmount()
    {
        // A file the code under test left open keeps the mount busy: it is
        // then detached, and goes when that file is closed.
        if (::umount2 (path(), 0) != 0)
            ::umount2 (path(), MNT_DETACH);

        mounted = false;
    }

    const juce::File folder;
    bool mounted = false;
    bool permissionsCleared = false;

    JUCE_DECLARE_NON_COPYABLE (ReadOnlyFolder)
};
}
