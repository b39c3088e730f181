#pragma once

#include <string>

namespace ulka::test
{
// Points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and TMPDIR at a fresh temporary
// folder so that no test reads or writes a real user's files. Removed at exit.
// Returns the folder. HOME is the one that counts for the instrument: JUCE 7
// on Linux finds the user's application data in ~/.config and does not read
// XDG_CONFIG_HOME from the environment; the XDG variables are set for
// anything else that does.
std::string isolateUserFolders();

// Moves this process into a mount namespace of its own whose mounts reach no
// other process, so that the read-only bind mounts of ReadOnlyFolder vanish
// with the process, however it ends. An ordinary user gets it inside a user
// namespace of their own that maps their ids onto themselves and leaves them
// no capability but mounting, so permission bits, getuid() and access() still
// treat them as the ordinary user they are. Call first thing in main(): the
// kernel refuses a user namespace to a process running threads, and a mount
// namespace would hold only the calling thread. Returns whether the process
// now has such a namespace; where the kernel refuses one it has not.
bool enterPrivateMountNamespace();
bool hasPrivateMountNamespace();
}
