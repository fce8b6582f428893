#pragma once

#include <cstdint>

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

// The master's DC blocker, dc += (x - dc) * coef then x - dc, taken in groups
// of four samples counted from the start (see blockDc).
struct DcBlocker
{
    float coef = 0.0f;
    float dc[2] {};       // left, right: as it stood before the current group
    float group[2][4] {}; // the current group's inputs so far
    int32_t phase = 0;    // how many of them there are
};

// left[i] and right[i] through the shape, in place: roundHalfAway (x * levels)
// * step when crushing, then softClip (push * x) * gain, bit for bit. Runs on
// the widest instructions the processor has; every set gives the same samples.
void shapeDrive (float* left, float* right, int numSamples, const DriveShape& shape) noexcept;

// The DC blocker on both sides, in place. Within a group of four the
// blocker's state at each sample is a power of (1 - coef) times the dc
// before the group plus a sum of the group's own inputs, found for the four
// at once; from group to group the chain is one multiply and one add. A
// group cut by the end of a run is kept and finished with the same sums at
// the start of the next, so where runs end never changes a sample, and
// every instruction set gives the same samples.
void blockDc (float* left, float* right, int numSamples, DcBlocker& blocker) noexcept;

} // namespace korvelle
