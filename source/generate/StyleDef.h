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

// How a full generation writes the lead track, the value of a style's
// leadShape; any other value writes a melody, as MelodyLead does.
enum LeadShape : int32_t
{
    MelodyLead = 0,   // a melody of a drawn shape at the style's density
    ChordLead = 1,    // held chords, sevenths in the moods that take them
    ArpeggioLead = 2, // an arpeggio, dense
    StabLead = 3,     // chord stabs without sevenths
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
