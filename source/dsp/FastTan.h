#pragma once

namespace korvelle
{

// The minimax terms of tan y on [0, pi/4], highest first: y + y z (the
// polynomial in z = y^2). Shared by every version, scalar or in lanes.
constexpr float kTanTerms[6] = { 9.38540185543e-3f, 3.11992232697e-3f, 2.44301354525e-2f,
                                 5.34112807005e-2f, 1.33387994085e-1f, 3.33331568548e-1f };

// The tangent on [0, pi/2), for filter coefficients: within 4e-7 of the true
// value (about -128 dB), several times cheaper than the library's. On [0, pi/4]
// a minimax polynomial; beyond, the reflection tan(x) = 1 / tan(pi/2 - x).
inline float fastTan (float x) noexcept
{
    const bool reflect = x > 0.78539816339744830962f;
    const float y = reflect ? 1.57079632679489661923f - x : x;
    const float z = y * y;
    float t = kTanTerms[0];
    for (int i = 1; i < 6; ++i)
        t = t * z + kTanTerms[i];
    t = t * z * y + y;
    return reflect ? 1.0f / t : t;
}

} // namespace korvelle
