#pragma once

#include "dsp/FastSine.h"

#include <cmath>

namespace korvelle
{

// Phase-accumulator oscillators. Each reads the phase as it was on entry and
// then advances it with a single wrap, so increments must lie within (-1, 1).

// fmod (x, 1) for x in [0, 2), exactly: x - 1 is exact there.
inline float wrapUnit (float x) noexcept
{
    if (x >= 0.0f && x < 2.0f)
        return x >= 1.0f ? x - 1.0f : x;
    return std::fmod (x, 1.0f);
}

inline void advancePhase (float& phase, float increment) noexcept
{
    phase += increment;
    if (phase >= 1.0f)
        phase -= 1.0f;
    if (phase < 0.0f)
        phase += 1.0f;
}

// Polynomial correction that removes most of the aliasing of a jump at phase 0.
inline float blepResidual (float t, float dt) noexcept
{
    if (t < dt)
    {
        const float u = t / dt;
        return 2.0f * u - u * u - 1.0f;
    }
    if (t > 1.0f - dt)
    {
        const float u = (t - 1.0f) / dt;
        return u * u + 2.0f * u + 1.0f;
    }
    return 0.0f;
}

inline float oscSine (float& phase, float increment) noexcept
{
    const float out = sineOfTurns (phase);
    advancePhase (phase, increment);
    return out;
}

inline float oscTriangle (float& phase, float increment) noexcept
{
    const float out = 4.0f * std::abs (phase - 0.5f) - 1.0f;
    advancePhase (phase, increment);
    return out;
}

inline float oscSaw (float& phase, float increment) noexcept
{
    const float out = 2.0f * phase - 1.0f - blepResidual (phase, increment);
    advancePhase (phase, increment);
    return out;
}

inline float oscPulse (float& phase, float increment, float width) noexcept
{
    const float out = (phase < width ? 1.0f : -1.0f) + blepResidual (phase, increment)
                      - blepResidual (wrapUnit (phase + 1.0f - width), increment);
    advancePhase (phase, increment);
    return out;
}

inline void nudgePhase (float& phase, float amount, float scale) noexcept
{
    advancePhase (phase, amount * scale);
}

} // namespace korvelle
