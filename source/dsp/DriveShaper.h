#pragma once

namespace korvelle
{

// The master's per-sample shaping, fixed for a run: the bit crusher's
// rounding (when on), then the drive's soft clipper and its make-up gain.
struct DriveShape
{
    bool bitCrush = false;
    float levels = 1.0f; // the crusher's steps per unit
    float step = 1.0f;   // 1 / levels
    float push = 1.0f;   // into the clipper
    float gain = 1.0f;   // out of it
};

// left[i] and right[i] through the shape, in place: roundHalfAway (x * levels)
// * step when crushing, then softClip (push * x) * gain, bit for bit. Runs on
// the widest instructions the processor has; every set gives the same samples.
void shapeDrive (float* left, float* right, int numSamples, const DriveShape& shape) noexcept;

} // namespace korvelle
