#pragma once

#include "model/Xorshift32.h"

#include <cstdint>

namespace korvelle
{

// The generators' view of the engine's random state. Each call is one draw;
// the order of calls is part of what a seed means, so a generator must never
// reorder, add or skip one without meaning to change every saved recipe.
struct RandomDraws
{
    uint32_t& state;

    // The raw 32-bit value, for "x mod n" choices.
    uint32_t raw() noexcept { return xorshiftStep (state); }
    // The uniform value in [0, 1) of one draw.
    float uniform() noexcept { return unitFromBits (xorshiftStep (state)); }
    // An integer 0 .. n - 1 taken as the raw value mod n (n > 0).
    int below (int n) noexcept { return static_cast<int> (raw() % static_cast<uint32_t> (n)); }
};

} // namespace korvelle
