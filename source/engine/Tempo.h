#pragma once

#include <algorithm>
#include <cmath>

namespace korvelle
{

// A new pattern's tempo, and what a tempo that is no number plays as.
constexpr double kDefaultTempo = 128.0;
// The clock's and the effects' formulas hold between these.
constexpr double kMinTempo = 30.0;
constexpr double kMaxTempo = 999.0;

// The tempo the engine plays at: the host's when it gives one (above 1 BPM),
// else the pattern's; always finite and within the playable range, whatever
// a host or a foreign pattern or scene holds.
inline double playingTempo (double hostTempo, float patternTempo) noexcept
{
    double bpm = kDefaultTempo;
    if (std::isfinite (hostTempo) && hostTempo > 1.0)
        bpm = hostTempo;
    else if (std::isfinite (hostTempo) && std::isfinite (patternTempo))
        bpm = static_cast<double> (patternTempo);
    return std::clamp (bpm, kMinTempo, kMaxTempo);
}

} // namespace korvelle
