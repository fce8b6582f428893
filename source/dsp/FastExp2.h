#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace korvelle
{

// The series of e^(r ln 2), highest power first: shared by every version of
// the power of two, scalar or in lanes.
constexpr float kExp2Terms[8] = { 1.5252733804059841e-5f, 1.5403530393381610e-4f, 1.3333558146428443e-3f,
                                  9.6181291076284772e-3f, 5.5504108664821580e-2f, 2.4022650695910071e-1f,
                                  6.9314718055994531e-1f, 1.0f };

// 2^x for x in (-126, 127), without fastExp2's guard: for loops that check
// their range once and work on several samples at once.
inline float fastExp2InRange (float x) noexcept
{
    constexpr float kRound = 12582912.0f; // 1.5 x 2^23: adding it rounds to a whole number
    const float whole = (x + kRound) - kRound;
    const float r = x - whole;
    float p = kExp2Terms[0];
    for (int i = 1; i < 8; ++i)
        p = p * r + kExp2Terms[i];
    const int32_t bits = (static_cast<int32_t> (whole) + 127) << 23;
    float scale;
    std::memcpy (&scale, &bits, sizeof scale);
    return p * scale;
}

// 2^x within 2e-7 of the true value (relative), inline, for cut-offs that
// move every sample: the library call would cost more than the filter.
// Split into a whole power (set straight into the exponent) and a remainder
// in [-1/2, 1/2], where the series of e^(r ln 2) to the 7th power is already
// that close. Beyond the normal range, or for no number, the library's answer.
inline float fastExp2 (float x) noexcept
{
    if (! (x > -126.0f && x < 127.0f))
        return std::exp2 (x);
    return fastExp2InRange (x);
}

} // namespace korvelle
