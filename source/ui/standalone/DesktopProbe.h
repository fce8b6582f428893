#pragma once

namespace korvelleui
{

// Whether a window manager runs on the desktop the program shows on: one that
// frames windows with title bars of its own (an extended-hints manager on
// X11; every desktop elsewhere). False on a bare display.
bool desktopHasWindowManager();

} // namespace korvelleui
