#pragma once

#include "RenderRequest.h"

#include <juce_core/juce_core.h>

namespace korvelle
{

// What exists, one entry a line: presets and styles by number and name,
// parameters with id, name, range, default and, for choices, their values.
juce::String listingText (Listing what);

} // namespace korvelle
