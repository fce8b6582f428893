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
    float t = static_cast<float> (static_cast<int32_t> (x));
    const float d = x - t;
    if (d >= 0.5f)
        t += 1.0f;
    else if (d <= -0.5f)
        t -= 1.0f;
    return std::copysign (t, x); // keeps the sign of a zero result
}

} // namespace korvelle
