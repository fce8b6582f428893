#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace korvelle
{

// One step of a phase that turns once every 1 / step samples.
inline float stepPhase (float phase, float step) noexcept
{
    phase += step;
    return phase > 1.0f ? phase - 1.0f : phase;
}

// The phase after n calls of stepPhase, bit for bit, without making them
// one after another. Between two powers of two every float is a whole
// number of the same spacing apart, so adding a step there adds the step
// rounded to that spacing, the same each time: as long as the phase stays
// between the same two powers of two below 1, n steps are one integer
// addition to its bits. Where the sum would be a tie between two floats
// (rounded to the even one, so not the same each time), where the phase
// passes a power of two or turns over, one real step is taken.
inline float leapPhase (float phase, float step, int32_t n) noexcept
{
    if (! (step > 0.0f && step < 1.0f) || ! std::isfinite (phase))
    {
        for (int32_t i = 0; i < n; ++i)
            phase = stepPhase (phase, step);
        return phase;
    }
    while (n > 0)
    {
        int32_t bits;
        std::memcpy (&bits, &phase, sizeof bits);
        const int32_t exponent = bits >> 23;
        // Phases in [2^-103, 1): the spacing there is a normal float.
        if (bits >= 0 && exponent > 24 && bits < 0x3f800000)
        {
            const int32_t spacingBits = (exponent - 23) << 23;
            float spacing;
            std::memcpy (&spacing, &spacingBits, sizeof spacing);
            const float q = step / spacing; // exact: a power of two apart
            if (q < 16777216.0f)
            {
                const int32_t whole = static_cast<int32_t> (q);
                const float part = q - static_cast<float> (whole);
                if (part != 0.5f)
                {
                    const int32_t increment = whole + static_cast<int32_t> (part > 0.5f);
                    if (increment == 0)
                        return phase; // the step is lost in rounding every time
                    const int32_t mantissa = (bits & 0x007fffff) | 0x00800000;
                    const int32_t room = (0x00ffffff - mantissa) / increment;
                    const int32_t k = room < n ? room : n;
                    if (k > 0)
                    {
                        bits += k * increment;
                        std::memcpy (&phase, &bits, sizeof phase);
                        n -= k;
                        continue;
                    }
                }
            }
        }
        phase = stepPhase (phase, step);
        --n;
    }
    return phase;
}

} // namespace korvelle
