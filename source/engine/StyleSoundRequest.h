#pragma once

#include "generate/StyleDef.h"

#include <cstdint>

namespace korvelle
{

// A full generation asks the message thread to push two styles' sounds to the
// parameters. Both style indices travel in one atomic word, so the timer can
// never take the first style of one request with the second of another.
// 0 means no request.
constexpr int32_t packStyleSounds (int32_t first, int32_t second) noexcept
{
    return 1 + first * kNumStyles + second;
}

struct StyleSoundPair
{
    const StyleDef* first = nullptr;
    const StyleDef* second = nullptr;
};

inline StyleSoundPair unpackStyleSounds (int32_t packed) noexcept
{
    if (packed <= 0 || packed > kNumStyles * kNumStyles)
        return {};
    const int32_t index = packed - 1;
    return { &kStyles[index / kNumStyles], &kStyles[index % kNumStyles] };
}

} // namespace korvelle
