#include "ui/standalone/DesktopProbe.h"

#if defined(__linux__)
 #include <X11/Xatom.h>
 #include <X11/Xlib.h>
#endif

namespace korvelleui
{

#if defined(__linux__)
namespace
{
// The window a running manager names in the property, or 0.
Window supportingWindow (Display* display, Window window, Atom check)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    Window found = 0;
    if (XGetWindowProperty (display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &remaining, &data) == Success
        && type == XA_WINDOW && format == 32 && count == 1 && data != nullptr)
        found = *reinterpret_cast<Window*> (data);
    if (data != nullptr)
        XFree (data);
    return found;
}

// A manager that has gone leaves its property behind on the root window; the
// window it names must exist and name itself.
int ignoreErrors (Display*, XErrorEvent*) { return 0; }
} // namespace

bool desktopHasWindowManager()
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    const auto previous = XSetErrorHandler (ignoreErrors);
    const Atom check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", True);
    bool running = false;
    if (check != None)
    {
        const Window named = supportingWindow (display, DefaultRootWindow (display), check);
        running = named != 0 && supportingWindow (display, named, check) == named;
    }
    XSync (display, False);
    XSetErrorHandler (previous);
    XCloseDisplay (display);
    return running;
}
#else
bool desktopHasWindowManager()
{
    return true;
}
#endif

} // namespace korvelleui
