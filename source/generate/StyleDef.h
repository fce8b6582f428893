#pragma once

#include <cstdint>

namespace korvelle
{

// One musical style: how it steers the generators, and the sound it proposes
// (pushed to the host parameters after a full generation).
struct StyleDef
{
    const char* shortName;
    const char* longName;
    int32_t bpmLow;
    int32_t bpmHigh;
    float swingAmount;
    int32_t moodIndex;
    int32_t kitIndex;
    int32_t drumTemplateSet;
    float chopAmount;
    float ghostAmount;
    float rollAmount;
    float hatDensity;
    float acidNoteDensity;
    float acidSlideChance;
    float acidAccentChance;
    int32_t bassModeIndex;
    int32_t bassShape;
    int32_t leadModeIndex;
    int32_t leadShape;
    float leadDensity;
    float acidSound[5]; // acidCut, acidRes, acidEnv, acidDec, acidDrive
};

} // namespace korvelle
