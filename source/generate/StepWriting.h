#pragma once

#include "model/Pattern.h"

#include <algorithm>
#include <cstdint>

namespace korvelle
{

// Generated notes stay in 12..120 wherever a rule asks for it, so every voice
// and every exported file can play them.
inline int clampNote (int note) noexcept
{
    return std::clamp (note, 12, 120);
}

// A note as stored. Rules without a clamp never leave the MIDI range with the
// shipped scales; only a foreign or hand-edited track could push them out.
inline uint8_t noteByte (int note) noexcept
{
    return static_cast<uint8_t> (std::clamp (note, 0, 127));
}

// One note on a step; the caller sets accent, slide and velocity as its rule says.
inline void writeNote (Step& step, int note) noexcept
{
    step.noteCount = 1;
    step.notes[0] = noteByte (note);
    step.gate = Note;
}

} // namespace korvelle
