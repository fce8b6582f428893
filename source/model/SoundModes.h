#pragma once

#include <cstdint>

namespace korvelle
{

// The bass and lead sounds in the order of their parameters' choices. The
// settings keep the parameter's index as a plain number (a host or a saved
// state may hand over one outside these), so these name the values it is
// compared with; the numbers are stored in saved states and never change.
enum BassMode : int32_t
{
    SubBass = 0,
    ReeseBass = 1,
    RubberWahBass = 2,
    SlapBass = 3,
    FmBass = 4,
    kNumBassModes
};

enum LeadMode : int32_t
{
    VelvetEp = 0,
    AnalogHaze = 1,
    VoxFormant = 2,
    MusicBox = 3,
    BrainSquare = 4,
    RaveStab = 5,
    GlassBell = 6,
    kNumLeadModes
};

} // namespace korvelle
