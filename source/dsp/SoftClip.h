#pragma once

namespace korvelle
{

// Rational soft clipper: slope 1 at 0, continuous at +-3 where it reaches +-1.
inline float softClip (float x) noexcept
{
    if (x > 3.0f)
        return 1.0f;
    if (x < -3.0f)
        return -1.0f;
    return x * (x * x + 27.0f) / (9.0f * x * x + 27.0f);
}

} // namespace korvelle
