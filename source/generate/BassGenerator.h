#pragma once

#include "model/Pattern.h"
#include "generate/RandomDraws.h"

namespace korvelle
{

// Hit pattern of bass shape 2, one character per step.
extern const char kBassRiff[33];

// Writes a 32-step bass line of one of five shapes: 0 follows the kick (read
// from the drum track), 1 offbeats, 2 riff, 3 long roots, 4 busy.
void generateBass (Track& bass, int shape, int mood, int key, const Track& drums, RandomDraws& draws) noexcept;

} // namespace korvelle
