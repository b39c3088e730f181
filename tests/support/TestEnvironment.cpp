#include "support/TestEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <sched.h>
#include <stdexcept>
#include <sys/mount.h>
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
}

bool enterPrivateMountNamespace()
{
    if (privateMountNamespace)
        return true;

    // Without the last step the new namespace's mounts would still propagate
    // to the namespace the process came from, and outlive it there.
    privateMountNamespace = ::geteuid() == 0
                         && ::unshare (CLONE_NEWNS) == 0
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
