#pragma once

#include <algorithm>

namespace korvelle
{

// The clipper's curve for an input already held within +-3. Always inlined,
// so that a loop of it is made several samples at once wherever the loop
// itself may be.
[[gnu::always_inline]] inline float softClipHeld (float c) noexcept
{
    return c * (c * c + 27.0f) / (9.0f * c * c + 27.0f);
}

// Rational soft clipper: slope 1 at 0, continuous at +-3 where it reaches +-1.
// The input is held to +-3 first, where the curve gives exactly +-1: the same
// result as branching, without the branches that loud, clipping audio would
// mispredict at random.
inline float softClip (float x) noexcept
{
    return softClipHeld (std::min (std::max (x, -3.0f), 3.0f));
}

} // namespace korvelle
