#pragma once

#include <cstdint>

namespace korvelle
{

struct Engine;

// Applies one raw MIDI event to the engine, between the samples before it and
// those from it on: pads on channels 10/11, keys to the chosen voice or to
// transposition, scale lock, pitch bend, mod wheel (its position, which the
// caller adds to the acid cut-off), the all-notes-off controllers, and
// Start, Continue and Stop for the instrument's own PLAY.
void applyMidiEvent (Engine& engine, const uint8_t* data, int size, float& modWheel) noexcept;

// A note-on or note-off of a key (not of a pad): what passes on to the
// instrument's MIDI output as it came.
bool isPlayedKey (const uint8_t* data, int size) noexcept;

// A played note snapped to the current key and mood.
int snapToScale (int note, int key, int mood) noexcept;

} // namespace korvelle
