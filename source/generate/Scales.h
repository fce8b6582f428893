#pragma once

#include <cstdint>

namespace korvelle
{

constexpr int kNumMoods = 9;

// One scale per mood: semitone offsets above the root, ascending, ended by -1
// when the scale has fewer than eight entries.
extern const int32_t kScales[kNumMoods][8];

// Four chord progressions of four scale degrees each; 0 is the root chord.
extern const int32_t kProgressions[4][4];

// The degree figure of the ARPEGGIO melody shape.
extern const int32_t kArpeggio[4];

int degreeCount (int scale) noexcept;

// MIDI note of a scale degree (negative degrees allowed) in an octave above
// the root. No range limit: callers clamp.
int degreeToNote (int scale, int root, int degree, int octave) noexcept;

// The in-scale note nearest to target within six semitones; of two at the
// same distance the lower one wins.
int nearestScaleNote (int target, int scale, int root) noexcept;

} // namespace korvelle
