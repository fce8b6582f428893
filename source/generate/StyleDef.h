#pragma once

#include <cstdint>

namespace korvelle
{

// One musical style: how it steers the generators, and the sound it proposes
// (pushed to the host parameters after a full generation).
struct StyleDef
{
    const char* shortName; // at most six characters, for export file names
    const char* longName;  // the styleA / styleB choice text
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

constexpr int kNumStyles = 15;

// Indexed by the styleA / styleB choice index.
extern const StyleDef kStyles[kNumStyles];

// The style for a choice index; out-of-range indices wrap.
inline const StyleDef& styleAt (int index) noexcept
{
    return kStyles[((index % kNumStyles) + kNumStyles) % kNumStyles];
}

} // namespace korvelle
