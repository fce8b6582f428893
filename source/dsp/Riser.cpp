#include "dsp/Riser.h"

#include "model/Xorshift32.h"

#include <algorithm>

namespace korvelle
{

float Riser::process (float ramp, float sampleRate) noexcept
{
    const float x = unitFromBits (xorshiftStep (noise)) * 2.0f - 1.0f;
    // Damping 0.5 is a resonance of 2 in the filter's own terms.
    filter.setup (std::min (400.0f + 7000.0f * ramp, 0.45f * sampleRate), 2.0f, sampleRate);
    return filter.bandPass (x) * ramp * 0.25f;
}

} // namespace korvelle
