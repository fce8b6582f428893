#pragma once

#include <cmath>
#include <cstdint>

namespace korvelle
{

// std::round (halves away from zero), bit for bit, without the library call
// that the crushers would otherwise make twice a sample.
inline float roundHalfAway (float x) noexcept
{
    if (! (std::abs (x) < 8388608.0f)) // 2^23: already whole, or not a number
        return std::round (x);
    // Selects, not branches: crushed audio lands either side of a half at random.
    const float t = static_cast<float> (static_cast<int32_t> (x));
    const float d = x - t;
    const float up = d >= 0.5f ? 1.0f : 0.0f;
    const float down = d <= -0.5f ? 1.0f : 0.0f;
    return std::copysign (t + up - down, x); // keeps the sign of a zero result
}

} // namespace korvelle
