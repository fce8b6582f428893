// Xlib's names clash with the framework's, so this file sees only Xlib.
#include "BareDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace korvelle::testing
{

namespace
{
    int ignore (Display*, XErrorEvent*) { return 0; }

    // The framework looks up the window manager's state property once, when it
    // opens the display; without a manager the name does not exist yet and it
    // could never see a window minimised. Named here before the tests start,
    // on a connection kept open: a virtual display forgets every name when
    // its last client leaves.
    struct StateNamedBeforeTheFramework
    {
        Display* display = nullptr;
        Atom state = None;

        StateNamedBeforeTheFramework()
        {
            if (std::getenv ("DISPLAY") != nullptr)
                display = XOpenDisplay (nullptr);
            if (display != nullptr)
                state = XInternAtom (display, "WM_STATE", False);
        }
    } stateNamed;
}

void ignoreDisplayErrors()
{
    XSetErrorHandler (ignore);
}

void showAsMinimised (void* nativeWindow, bool minimised)
{
    Display* display = stateNamed.display;
    if (display == nullptr)
        return;
    const long value[2] = { minimised ? IconicState : NormalState, None };
    XChangeProperty (display, (Window) nativeWindow, stateNamed.state, stateNamed.state, 32, PropModeReplace,
                     (const unsigned char*) value, 2);
    XSync (display, False);
}

} // namespace korvelle::testing
