#pragma once

#include <cstdint>

namespace korvelle
{

// The instrument's own PLAY, the position it keeps when the host's does not
// lead, the tempo heard, and the sixteenth the clock started last. Audio
// thread only: PLAY arrives as a command, MIDI Start, Continue and Stop
// through the MIDI intake.
struct Transport
{
    bool running = false;     // the instrument's own PLAY
    bool wasRunning = false;  // running, as the clock saw it at the previous sample
    double ownPosition = 0.0; // in beats
    float tempo = 120.0f;     // of the last block: the host's, or the pattern's own
    // Sixteenth-step index last started. Host pre-roll gives negative indices,
    // so "none" is a value no position can produce.
    static constexpr int64_t kNoStep = INT64_MIN;
    int64_t lastStepIndex = kNoStep;
    // Where PLAY last was while it ran, for a MIDI Continue; and a MIDI Start
    // that came while it played, carried out before the next sample.
    double stoppedPosition = 0.0;
    bool restartFromZero = false;
    bool hostWasPlaying = false; // the host's transport in the previous block

    // A MIDI Start (from beat 0) or Continue (from where it stopped) starts
    // PLAY; a Start while it plays begins again from beat 0.
    void midiStart (bool fromBeatZero) noexcept;
    void midiStop() noexcept;

    // Where a block starts: the host's position while both play, else the
    // instrument's own (a position that is no number is beat 0).
    double blockStart (bool hostPlaying, double hostPosition, bool runs) const noexcept;
    // The sixteenth at pos, when it is due to start there: not yet started,
    // and an odd one only once the swing has held it back.
    bool stepDue (int64_t sixteenth, double pos, float swing) const noexcept
    {
        const bool ready = (sixteenth % 2 == 0)
                           || (pos * 4.0 - static_cast<double> (sixteenth) >= static_cast<double> (swing * 0.33f));
        return sixteenth != lastStepIndex && ready;
    }
    // Block end: a stopped instrument always restarts at beat 0.
    void blockEnd (bool runs, double pos) noexcept
    {
        ownPosition = runs ? pos : 0.0;
        if (runs)
            stoppedPosition = pos;
    }
};

} // namespace korvelle
