#pragma once

#include "engine/StyleSoundRequest.h"
#include "model/EngineSettings.h"

#include <cstdint>

namespace korvelle
{

// The two styles whose sounds a Summon with this seed picks under these
// settings, found by playing the Summon on a private engine. A preset sets
// its whole sound at once this way, on the thread that chose it, instead of
// waiting for the audio thread to play its Summon: a host then never hears
// of a preset's values later, after it may have restored a project.
// Allocates; never on the audio thread.
StyleSoundPair rehearseSummon (const EngineSettings& settings, int32_t seed);

} // namespace korvelle
