#pragma once

#include "model/Pattern.h"
#include "generate/RandomDraws.h"

namespace korvelle
{

// Writes three candidate variants of the lead track: 0 mirrors the melody
// around its centre, 1 moves some notes to neighbour tones, 2 climbs in its
// second half and gains notes at the end.
void generatePhrases (const Track& lead, Track (&phrases)[3], int mood, int key, RandomDraws& draws) noexcept;

} // namespace korvelle
