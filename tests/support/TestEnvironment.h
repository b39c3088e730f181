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

// As the superuser, moves this process into a mount namespace of its own whose
// mounts reach no other process, so that the read-only bind mounts of
// ReadOnlyFolder vanish with the process, however it ends. Call first thing in
// main(): a namespace entered once threads run would hold only the calling
// thread. Returns whether the process now has such a namespace.
bool enterPrivateMountNamespace();
bool hasPrivateMountNamespace();
}
