#include "engine/StepFollowUps.h"

#include <algorithm>

namespace korvelle
{

namespace
{
    // Enough for every note a dense chord pattern can leave pending; the list
    // only grows past this in pathological cases and then keeps its capacity.
    constexpr size_t kLeadOffReserve = 512;
}

void StepFollowUps::reserve()
{
    if (leadOffs.capacity() < kLeadOffReserve)
        leadOffs.reserve (kLeadOffReserve);
}

void StepFollowUps::holdForTie (int track, double pos) noexcept
{
    if (track == AcidTrack)
        acidOffAt = pos + 0.55 * 0.25;
    else if (track == BassTrack)
        bassOffAt = pos + 0.9 * 0.25;
    for (auto& off : leadOffs)
        off.at = std::max (off.at, pos + 0.95 * 0.25);
}

} // namespace korvelle
