#pragma once

#include "model/Pattern.h"
#include "generate/RandomDraws.h"

namespace korvelle
{

// Melody shapes, as offered by MAKE MELODY.
enum MelodyShape : int
{
    WaveShape = 0,
    RiseShape = 1,
    FallShape = 2,
    QuestionAnswerShape = 3,
    ArpeggioShape = 4,
    HookShape = 5,
    FewNotesShape = 6,
    BusyShape = 7,
};

constexpr int kNumMelodyShapes = 8;

// Writes a 32-step lead melody of the given shape; any other shape value
// wanders like FEW NOTES / BUSY with the given density.
void generateMelody (Track& lead, int mood, int key, int shape, float density, RandomDraws& draws) noexcept;

} // namespace korvelle
