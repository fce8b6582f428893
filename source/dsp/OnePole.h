#pragma once

#include "dsp/Memo.h"

#include <algorithm>
#include <cmath>

namespace korvelle
{

inline float expOf (float a) noexcept { return std::exp (a); }

// Coefficient of a one-pole low-pass with corner fc (limited to [1, 0.49 sr]).
inline float onePoleCoef (float fc, float sampleRate, Memo& memo) noexcept
{
    const float corner = std::clamp (fc, 1.0f, 0.49f * sampleRate);
    return 1.0f - memo (-6.2831853071795864769f * corner / sampleRate, expOf);
}

inline float onePoleCoef (float fc, float sampleRate) noexcept
{
    Memo once;
    return onePoleCoef (fc, sampleRate, once);
}

// Glide toward a target with time constant tau seconds.
inline float glide (float y, float target, float tau, float sampleRate, Memo& memo) noexcept
{
    const float c = memo (-1.0f / (tau * sampleRate), expOf);
    return (1.0f - c) * (target - y) + y;
}

} // namespace korvelle
