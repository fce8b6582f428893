#pragma once

#include "engine/StatusText.h"

#include <juce_core/juce_core.h>

namespace korvelleui
{

// The status line's words for what the engine reported, in the language
// given; empty for a code or argument the editor does not know.
juce::String statusWords (korvelle::EngineStatus status, bool spanish);

} // namespace korvelleui
