/*
 * Starts and stops the instrument's own PLAY from MIDI and picks each block's start position.
 */
#include "engine/Transport.h"

#include <cmath>

namespace korvelle
{

void Transport::midiStart (bool fromBeatZero) noexcept
{
    if (running)
    {
        // A pending restart survives a later Continue; midiStop() clears it.
        restartFromZero = restartFromZero || fromBeatZero;
        return;
    }
    running = true;
    ownPosition = fromBeatZero ? 0.0 : stoppedPosition;
}

void Transport::midiStop() noexcept
{
    running = false;
    restartFromZero = false;
}

double Transport::blockStart (bool hostPlaying, double hostPosition, bool runs) const noexcept
{
    const double pos = (hostPlaying && runs) ? hostPosition : ownPosition;
    return std::isfinite (pos) ? pos : 0.0;
}

} // namespace korvelle
