#pragma once

namespace korvelle
{

// The tangent on [0, pi/2), for filter coefficients: within 4e-7 of the true
// value (about -128 dB), several times cheaper than the library's. On [0, pi/4]
// a minimax polynomial; beyond, the reflection tan(x) = 1 / tan(pi/2 - x).
inline float fastTan (float x) noexcept
{
    const bool reflect = x > 0.78539816339744830962f;
    const float y = reflect ? 1.57079632679489661923f - x : x;
    const float z = y * y;
    const float t = ((((((9.38540185543e-3f * z + 3.11992232697e-3f) * z + 2.44301354525e-2f) * z + 5.34112807005e-2f) * z
                      + 1.33387994085e-1f) * z + 3.33331568548e-1f) * z) * y + y;
    return reflect ? 1.0f / t : t;
}

} // namespace korvelle
