#pragma once

#include <cstdint>

namespace korvelle
{

struct PresetOverride
{
    const char* id; // parameter id
    float value;    // plain value; choices take their index
};

constexpr int kMaxPresetOverrides = 5;

// A recipe, not a stored pattern: the styles, fusion and chaos a seeded Summon
// writes from, and the sound settings applied after it.
struct FactoryPreset
{
    const char* name;
    const char* category;
    int32_t styleA;
    int32_t styleB;
    float fusion;
    float chaos;
    int32_t seed; // the Summon's target, never 0
    int32_t overrideCount;
    PresetOverride overrides[kMaxPresetOverrides];
};

constexpr int kNumFactoryPresets = 43;

// Indexed by program number.
extern const FactoryPreset kFactoryPresets[kNumFactoryPresets];

} // namespace korvelle
