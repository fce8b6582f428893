#pragma once

#include "model/Pattern.h"
#include "generate/RandomDraws.h"

namespace korvelle
{

// Writes a 16-step acid line in the mood's scale on the key; step 0 always sounds.
void generateAcid (Track& acid, int mood, int key, float noteDensity, float slideChance, float accentChance,
                   float chaos, RandomDraws& draws) noexcept;

enum class AcidVariation : int
{
    NewLine = 0,
    Notes = 1,
    Accents = 2,
    Slides = 3,
    Octaves = 4,
};

constexpr int kNumAcidVariations = 5;

// One re-roll of the ACID dice on the acid track.
void applyAcidVariation (Track& acid, AcidVariation variation, int mood, int key, float chaos, RandomDraws& draws) noexcept;

} // namespace korvelle
