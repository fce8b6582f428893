#pragma once

#include "model/Pattern.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace korvelle
{

// The General MIDI note of each drum voice, by drum bit.
extern const int kGmDrumNotes[kNumDrumVoices];

constexpr int kExportTicksPerQuarter = 96;

// The whole pattern as one MIDI track on channel 1: a tempo event, the track
// name, then the notes of drums, acid, bass and lead, sorted and paired.
juce::MidiFile patternToMidiFile (const Pattern& pattern);

} // namespace korvelle
