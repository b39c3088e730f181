#pragma once

#include <dlfcn.h>

namespace ulka::test
{
// Top-level windows (alert windows add themselves to the desktop when built)
// can make a bare X server without a window manager answer with errors such
// as BadAtom. JUCE installs its forgiving X error handler only in standalone
// applications; in a test executable Xlib's default handler would end the
// process. Install one that ignores them. Does nothing without libX11.
inline void ignoreXErrors()
{
    static const bool installed = []
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);

        auto* library = dlopen ("libX11.so.6", RTLD_LAZY);

        if (library == nullptr)
            return false;

        auto set = reinterpret_cast<SetHandler> (dlsym (library, "XSetErrorHandler"));

        if (set == nullptr)
            return false;

        set ([] (void*, void*) { return 0; });
        return true;
    }();

    (void) installed;
}
}
