#pragma once

#include "MidiClip.h"

#include <vector>

namespace korvelle::peers
{

// A 303-style line of sixteenths at `bpm` on `channel`: a 16-step phrase of
// accents and slides (a slide's note ends after the next one starts), played
// again and again for `seconds`.
MidiClip acidLine (double sampleRate, double seconds, double bpm, int channel);

// Notes struck together at the start and held to the end.
MidiClip heldNotes (const std::vector<int>& notes, int channel, int velocity);

// One message without a channel (Start 0xfa, Stop 0xfc) at a frame.
MidiClip systemMessage (int64_t frame, uint8_t status);

} // namespace korvelle::peers
