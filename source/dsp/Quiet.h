#pragma once

#include <cstdint>

namespace korvelle
{

// -120 dBFS: below this a part's output and state count as silence, and a
// stopped instrument may skip it until something sounds again.
constexpr float kQuietLevel = 1.0e-6f;

// Counts the samples a part has been quiet for, without overflowing: a
// stretch of samples is quiet only when every one of them was.
inline int32_t countQuiet (int32_t run, bool quiet, int32_t samples) noexcept
{
    return quiet ? (run < INT32_MAX - samples ? run + samples : INT32_MAX) : 0;
}

} // namespace korvelle
