#include "support/TestEnvironment.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <linux/capability.h>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ulka::test
{
namespace
{
std::string& sandboxFolder()
{
    static std::string folder;
    return folder;
}

void removeSandbox()
{
    std::error_code ec;
    if (! sandboxFolder().empty())
        std::filesystem::remove_all (sandboxFolder(), ec);
}

bool privateMountNamespace = false;

bool writeProcFile (const char* file, const std::string& text)
{
    const int fd = ::open (file, O_WRONLY | O_CLOEXEC);

    if (fd < 0)
        return false;

    // The kernel takes an id map in one write or not at all.
    const bool written = ::write (fd, text.data(), text.size()) == (ssize_t) text.size();
    return ::close (fd) == 0 && written;
}

// A user namespace hands its creator every capability inside it. Keeping them
// would let the tests pass permission bits on the user's own files (which the
// namespace maps), so every failure the tests provoke with chmod would vanish.
// Only mounting stays, for ReadOnlyFolder.
bool keepOnlyTheRightToMount()
{
    // Capabilities past the kernel's last one report EINVAL.
    for (int cap = 0; cap < 64; ++cap)
        if (cap != CAP_SYS_ADMIN && ::prctl (PR_CAPBSET_DROP, cap, 0, 0, 0) != 0 && errno != EINVAL)
            return false;

    __user_cap_header_struct header {};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0;

    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] {};
    data[CAP_TO_INDEX (CAP_SYS_ADMIN)].effective = CAP_TO_MASK (CAP_SYS_ADMIN);
    data[CAP_TO_INDEX (CAP_SYS_ADMIN)].permitted = CAP_TO_MASK (CAP_SYS_ADMIN);

    return ::syscall (SYS_capset, &header, data) == 0;
}

// An ordinary user may mount only in a mount namespace owned by a user
// namespace of their own. Mapping their ids onto themselves keeps getuid(),
// getgid() and the owners of their files what they are outside.
bool enterOwnUserNamespace()
{
    const auto uid = std::to_string (::geteuid());
    const auto gid = std::to_string (::getegid());

    if (::unshare (CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;

    // Past this point the process is in the new namespace for good: unmapped,
    // getuid() would name another user, and with its capabilities it would
    // not be an ordinary user. Neither is a process to test with.
    const bool ordinaryUser = writeProcFile ("/proc/self/uid_map", uid + " " + uid + " 1\n")
                           && writeProcFile ("/proc/self/setgroups", "deny")
                           && writeProcFile ("/proc/self/gid_map", gid + " " + gid + " 1\n")
                           && keepOnlyTheRightToMount();

    if (! ordinaryUser)
    {
        std::fprintf (stderr, "cannot map the user's ids or drop capabilities in the test's user namespace\n");
        std::exit (EXIT_FAILURE);
    }

    return true;
}
}

bool enterPrivateMountNamespace()
{
    if (privateMountNamespace)
        return true;

    const bool entered = ::geteuid() == 0 ? ::unshare (CLONE_NEWNS) == 0
                                          : enterOwnUserNamespace();

    // Without the last step the new namespace's mounts would still propagate
    // to the namespace the process came from, and outlive it there.
    privateMountNamespace = entered
                         && ::mount ("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return privateMountNamespace;
}

bool hasPrivateMountNamespace()
{
    return privateMountNamespace;
}

std::string isolateUserFolders()
{
    if (! sandboxFolder().empty())
        return sandboxFolder();

    const char* base = std::getenv ("TMPDIR");
    std::string pattern = std::string (base != nullptr && *base != 0 ? base : "/tmp") + "/ulka-test-XXXXXX";

    if (mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("cannot create a temporary folder for the tests");

    sandboxFolder() = pattern;
    const auto home = pattern + "/home";
    const auto config = home + "/.config";
    const auto data = home + "/.local/share";
    const auto tmp = pattern + "/tmp";

    for (const auto& dir : { home, config, data, tmp })
        std::filesystem::create_directories (dir);

    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv ("XDG_DATA_HOME", data.c_str(), 1);
    setenv ("TMPDIR", tmp.c_str(), 1);

    std::atexit (removeSandbox);
    return pattern;
}
}
