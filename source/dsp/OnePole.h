#pragma once

#include <algorithm>
#include <cmath>

namespace korvelle
{

// Coefficient of a one-pole low-pass with corner fc (limited to [1, 0.49 sr]).
inline float onePoleCoef (float fc, float sampleRate) noexcept
{
    const float corner = std::clamp (fc, 1.0f, 0.49f * sampleRate);
    return 1.0f - std::exp (-6.2831853071795864769f * corner / sampleRate);
}

// Glide toward a target with time constant tau seconds.
inline float glide (float y, float target, float tau, float sampleRate) noexcept
{
    const float c = std::exp (-1.0f / (tau * sampleRate));
    return (1.0f - c) * (target - y) + y;
}

} // namespace korvelle
