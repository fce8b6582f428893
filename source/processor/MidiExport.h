#pragma once

#include "generate/StepNotes.h"
#include "model/Pattern.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace korvelle
{

// The whole pattern as one MIDI track on channel 1: a tempo event, the track
// name, then the notes of drums, acid, bass and lead, sorted and paired.
juce::MidiFile patternToMidiFile (const Pattern& pattern);

} // namespace korvelle
