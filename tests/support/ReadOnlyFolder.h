#pragma once

#include "support/TestEnvironment.h"

#include <juce_core/juce_core.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ulka::test
{
// Makes folder read-only for the rest of the scope, for every user: nothing
// can then be created, renamed or deleted in it.
//
// The superuser passes every permission check, so as the superuser the folder
// is bind-mounted onto itself read-only (which also stops rewriting the files
// inside). That happens only in the private mount namespace the test's main()
// enters: the kernel drops the mount with the process, so a test killed by a
// time limit or a sanitizer leaves a folder that rm -rf removes. Other users
// get the folder's permission bits cleared (which a killed test leaves as they
// are: its owner can chmod the folder back before removing it).
//
// enforced tells whether a file can no longer be created there; tests assert
// it rather than skip, so that a run as root proves as much as any other.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder (const juce::File& folderToLock) : folder (folderToLock)
    {
        if (::geteuid() == 0)
        {
            mounted = hasPrivateMountNamespace()
                   && ::mount (path(), path(), nullptr, MS_BIND, nullptr) == 0;

            if (mounted && ::mount (nullptr, path(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                unmount();
        }
        else
        {
            permissionsCleared = ::chmod (path(), 0555) == 0;
        }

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
