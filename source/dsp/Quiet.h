#pragma once

#include <cstdint>

namespace korvelle
{

// -120 dBFS: below this a part's output and state count as silence, and a
// stopped instrument may skip it until something sounds again.
constexpr float kQuietLevel = 1.0e-6f;

// Counts the samples a part has been quiet for, without overflowing.
inline int32_t countQuiet (int32_t run, bool quiet) noexcept
{
    return quiet ? (run < INT32_MAX ? run + 1 : run) : 0;
}

} // namespace korvelle
