#pragma once

#include <cstdint>

namespace korvelle
{

// The one random step of the instrument: the pattern generators, the
// probability rolls and every noise source use it. A state of 0 stays 0.
inline uint32_t xorshiftStep (uint32_t& state) noexcept
{
    uint32_t x = state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state = x;
    return x;
}

// Unit value in [0, 1) with 24-bit resolution.
inline float unitFromBits (uint32_t x) noexcept
{
    return static_cast<float> (x >> 8) * (1.0f / 16777216.0f);
}

struct Xorshift32
{
    uint32_t state = 1;

    float next() noexcept { return unitFromBits (xorshiftStep (state)); }
};

} // namespace korvelle
