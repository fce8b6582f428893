#pragma once

#include "generate/StyleDef.h"

#include <cstdint>

namespace korvelle
{

// A full generation asks the message thread to push two styles' sounds to the
// parameters. Both style indices travel in one atomic word, so the timer can
// never take the first style of one request with the second of another; the
// word's upper bits carry the ticket of the last preset Summon played before
// the request was made (0 for none), so a request older than the newest
// preset never overwrites that preset's sound. 0 means no request.
constexpr int32_t kStylePairBits = 8;
constexpr int32_t kMaxSummonTicket = (1 << (31 - kStylePairBits)) - 1;
static_assert (kNumStyles * kNumStyles < (1 << kStylePairBits));

constexpr int32_t packStyleSounds (int32_t first, int32_t second, int32_t ticket = 0) noexcept
{
    return ((ticket & kMaxSummonTicket) << kStylePairBits) | (1 + first * kNumStyles + second);
}

constexpr int32_t summonTicketOf (int32_t packed) noexcept
{
    return packed > 0 ? packed >> kStylePairBits : 0;
}

struct StyleSoundPair
{
    const StyleDef* first = nullptr;
    const StyleDef* second = nullptr;
};

inline StyleSoundPair unpackStyleSounds (int32_t packed) noexcept
{
    if (packed <= 0)
        return {};
    const int32_t pair = packed & ((1 << kStylePairBits) - 1);
    if (pair == 0 || pair > kNumStyles * kNumStyles)
        return {};
    const int32_t index = pair - 1;
    return { &kStyles[index / kNumStyles], &kStyles[index % kNumStyles] };
}

} // namespace korvelle
