#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ulka::test
{
// Makes folder read-only for the rest of the scope, for every user: its
// permission bits are cleared, and where that does not stop this process
// (the superuser ignores them) the folder is made immutable, which stops
// the superuser too. Nothing can then be created, renamed or deleted in it;
// files already inside can still be rewritten in place, as with permissions.
// enforced tells whether a file can no longer be created there; tests assert
// it rather than skip, so that a run as root proves as much as any other.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder (const juce::File& folderToLock) : folder (folderToLock)
    {
        ::chmod (path(), 0555);
        enforced = refusesNewFiles();

        if (! enforced && setImmutable (true))
        {
            immutable = true;
            enforced = refusesNewFiles();
        }
    }

    ~ReadOnlyFolder()
    {
        if (immutable)
            setImmutable (false);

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

    bool setImmutable (bool on) const
    {
        const int fd = ::open (path(), O_RDONLY | O_DIRECTORY);

        if (fd < 0)
            return false;

        int flags = 0;
        bool done = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;

        if (done)
        {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
        }

        ::close (fd);
        return done;
    }

    const juce::File folder;
    bool immutable = false;

    JUCE_DECLARE_NON_COPYABLE (ReadOnlyFolder)
};
}
