#pragma once

#include <algorithm>

namespace korvelle
{

// Rational soft clipper: slope 1 at 0, continuous at +-3 where it reaches +-1.
// The input is held to +-3 first, where the curve gives exactly +-1: the same
// result as branching, without the branches that loud, clipping audio would
// mispredict at random.
inline float softClip (float x) noexcept
{
    const float c = std::min (std::max (x, -3.0f), 3.0f);
    return c * (c * c + 27.0f) / (9.0f * c * c + 27.0f);
}

} // namespace korvelle
