#pragma once

#include <juce_core/juce_core.h>

namespace korvelle
{

// A per-user folder: the one an XDG variable names (XDG_CONFIG_HOME,
// XDG_DATA_HOME) when it is set to an absolute path, else the platform's
// per-user application-data folder. Empty when neither can be found.
juce::File perUserFolder (const char* xdgVariable);

} // namespace korvelle
