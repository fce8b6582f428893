#pragma once

#include "dsp/Svf.h"

#include <cstdint>

namespace korvelle
{

// BUILD: band-passed noise rising in pitch and level while the pad is held.
struct Riser
{
    uint32_t noise = 99;
    Svf filter {};

    // ramp is 0..1 (full after 8 s of BUILD).
    float process (float ramp, float sampleRate) noexcept;
};

} // namespace korvelle
