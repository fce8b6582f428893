#pragma once

#include <algorithm>
#include <cmath>

namespace korvelle
{

// The odd Taylor terms of sin (2 pi b), highest first, as a polynomial in b^2
// (times b): shared by every version of the sine, scalar or in lanes.
constexpr float kSineTerms[6] = { -15.0946425768f, 42.0586939449f, -76.7058597531f,
                                  81.6052492761f,  -41.3417022404f, 6.28318530718f };

// sin (2 pi p), for a phase p in [-0.5, 1.5) within 2e-7 of the true value
// (about -134 dB). Inline, so a voice's registers survive it, unlike the
// library call that every oscillator would otherwise make each sample.
// Folded onto [0, 1/4] turn, where the Taylor series to the 11th power of
// the angle is already that close.
inline float sineOfTurns (float p) noexcept
{
    const float x = p < 0.5f ? p : p - 1.0f; // [-0.5, 0.5)
    const float a = std::abs (x);
    if (! (a <= 0.5f)) // a phase out of its range, or no number: the library's answer
        return std::sin (6.2831853071795864769f * p);
    const float b = std::min (a, 0.5f - a); // sin (pi - t) = sin t
    const float z = b * b;
    float r = kSineTerms[0];
    for (int i = 1; i < 6; ++i)
        r = r * z + kSineTerms[i];
    return std::copysign (r * b, x);
}

// sin (2 pi p) for any number of turns: the whole turns taken off first.
inline float sineOfTurnsAnywhere (float p) noexcept
{
    return sineOfTurns (p - std::floor (p));
}

} // namespace korvelle
