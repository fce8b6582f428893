#pragma once

#include "model/Pattern.h"
#include "generate/RandomDraws.h"
#include "generate/StyleDef.h"

namespace korvelle
{

constexpr int kNumDrumTemplateSets = 10;
constexpr int kNumTemplateLanes = 5;

// Hand-written 32-step lanes (kick, snare, clap, closed hat, open hat):
// '.' nothing, 'x' hit, 'X' accented hit, 'g' ghost hit.
extern const char* const kDrumTemplates[kNumDrumTemplateSets][kNumTemplateLanes];

// The template pass alone: keeps each template hit by chance (ghosts with
// ghostKeep, closed hats with hatKeep, a closed-hat ghost needing both).
void applyDrumTemplate (Track& drums, int set, float ghostKeep, float hatKeep, RandomDraws& draws) noexcept;

// Rewrites the drum track from the two styles, the fusion blend and chaos.
void generateDrums (Track& drums, const StyleDef& a, const StyleDef& b, float fusion, float chaos, RandomDraws& draws) noexcept;

// Moves chunks of 2 or 4 steps around, read from a snapshot of the track.
void chopTrack (Track& track, float amount, RandomDraws& draws) noexcept;

enum class DrumVariation : int
{
    NewGroove = 0,
    BreakChop = 1,
    Rolls = 2,
    Ghosts = 3,
    Hats = 4,
};

constexpr int kNumDrumVariations = 5;

// One re-roll of the DRUMS dice on the drum track.
void applyDrumVariation (Track& drums, DrumVariation variation, const StyleDef& a, const StyleDef& b,
                         float fusion, float chaos, RandomDraws& draws) noexcept;

} // namespace korvelle
