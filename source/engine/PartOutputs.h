#pragma once

#include "model/Pattern.h"

namespace korvelle
{

// Where each part's dry signal goes, by track: a stereo pair of its own, or
// (both null) the main mix. A part on its own pair still feeds the echo and
// the reverb through its sends, so the effects stay on the main output.
struct PartOutputs
{
    float* left[kNumTracks] {};
    float* right[kNumTracks] {};
    // The pairs carry copies and the main mix keeps every part: for a host
    // that cannot say which outputs it takes.
    bool keepInMix = false;

    bool separate (int track) const noexcept { return left[track] != nullptr && right[track] != nullptr; }

    // The same pairs, from the given sample on.
    PartOutputs from (int offset) const noexcept
    {
        PartOutputs moved;
        moved.keepInMix = keepInMix;
        for (int t = 0; t < kNumTracks; ++t)
            if (separate (t))
            {
                moved.left[t] = left[t] + offset;
                moved.right[t] = right[t] + offset;
            }
        return moved;
    }
};

} // namespace korvelle
