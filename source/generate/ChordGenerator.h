#pragma once

#include "model/Pattern.h"
#include "generate/RandomDraws.h"

namespace korvelle
{

// Stab positions inside a chord's eight steps, each taken mod 8.
extern const int32_t kStabOffsets[4];

// Writes four chords of eight steps each from one of the progressions:
// held triads, or with stabs two to four short hits; seventh adds a fourth note.
void generateChords (Track& lead, int mood, int key, bool stabs, bool seventh, RandomDraws& draws) noexcept;

} // namespace korvelle
