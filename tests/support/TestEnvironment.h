#pragma once

#include <string>

namespace ulka::test
{
// Points HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and TMPDIR at a fresh temporary
// folder so that no test reads or writes a real user's files. Removed at exit.
// Returns the folder.
std::string isolateUserFolders();
}
