#pragma once

#include <cstdint>

namespace korvelle
{

// The MIDI keyboard as the engine sees it: the transposition it sets, and
// each held key with what it started. Written by the MIDI intake, read by
// the step player; audio thread only.
struct HeldKeys
{
    int32_t transpose = 0; // semitones added to every sequenced note
    int32_t held = 0;      // keys down
    uint8_t note[128] {};  // the note each held key started
    // Per key: 0 when up, else 1 + the Keys Play target it sounds on, so its
    // release reaches that voice whatever Keys Play is set to by then.
    uint8_t playedBy[128] {};
};

} // namespace korvelle
