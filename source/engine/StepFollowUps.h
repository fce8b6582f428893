#pragma once

#include "model/Pattern.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace korvelle
{

struct LeadOff
{
    double at = 0.0; // beat position
    float note = 0.0f;
};

// What the steps already started still have to do at later samples (ratchet
// repeats, the acid's and the bass's gate ends, the lead's note-offs), and
// what the repeats and the next acid step read of the steps before. Audio
// thread only; the note-off list is the one thing it may grow there.
struct StepFollowUps
{
    StepFollowUps() { reserve(); }
    // Room for every note-off a dense chord pattern can leave pending.
    void reserve();

    int32_t ratchetLeft[kNumTracks] {};
    double ratchetNext[kNumTracks] {};
    double ratchetInterval[kNumTracks] {};
    bool acidGateOn = false;
    bool bassGateOn = false;
    double acidOffAt = 1e18;
    double bassOffAt = 1e18;
    std::vector<LeadOff> leadOffs;
    Step lastSteps[kNumTracks] {};
    bool prevAcidSlide = false;

    // The earliest position at which something is due, if before `until`.
    double firstDue (double until) const noexcept
    {
        double next = until;
        for (int t = 0; t < kNumTracks; ++t)
            if (ratchetLeft[t] > 0)
                next = std::min (next, ratchetNext[t]);
        if (acidGateOn)
            next = std::min (next, acidOffAt);
        if (bassGateOn)
            next = std::min (next, bassOffAt);
        for (const auto& off : leadOffs)
            next = std::min (next, off.at);
        return next;
    }

    // A tie on this track, starting at pos: the note it ties to ends from
    // there, and no lead note ends before 0.95 of this step.
    void holdForTie (int track, double pos) noexcept;
    // Evenly spaced extra hits inside the step that started at pos.
    void startRatchet (int track, int hits, double pos) noexcept
    {
        ratchetLeft[track] = hits - 1;
        ratchetInterval[track] = 0.25 / hits;
        ratchetNext[track] = pos + ratchetInterval[track];
    }
};

} // namespace korvelle
