#pragma once

namespace korvelle::testing
{

// Windows on a virtual display without a window manager. The framework asks
// for the manager's properties of its windows; Xlib's default answer to an
// error there ends the process, so a test that puts the editor in a window
// ignores such errors first, as the standalone program does.
void ignoreDisplayErrors();

// Marks a window minimised or restored as a window manager would (its
// WM_STATE property), so the framework sees it so.
void showAsMinimised (void* nativeWindow, bool minimised);

} // namespace korvelle::testing
