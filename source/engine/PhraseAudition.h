#pragma once

#include "model/Pattern.h"

#include <cstdint>

namespace korvelle
{

constexpr int kNumPhrases = 3;

// "3 NEXT": three candidate lead tracks, one of which plays in place of the
// lead until one is kept. Audio thread only.
struct PhraseAudition
{
    Track candidates[kNumPhrases] {};
    int32_t index = -1; // the candidate heard; -1 none
    bool active = false;

    // The candidates were just written: the first one plays.
    void begin() noexcept
    {
        active = true;
        index = 0;
    }
    // The NEXT PHRASE pad while auditioning: the following candidate.
    void cycle() noexcept { index = (index + 1) % kNumPhrases; }
    // The candidate heard in place of the lead, or null.
    const Track* heard() const noexcept { return active && index >= 0 && index < kNumPhrases ? &candidates[index] : nullptr; }
};

} // namespace korvelle
