#pragma once

#include "model/Pattern.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace korvelle
{

struct ImportedNote
{
    double start = 0.0; // in sixteenth steps
    double end = 0.0;
    int number = 0;
    int velocity = 0;
    int channel = 1;
};

// What a MIDI file turns into: which track, how long, and its notes in start order.
struct MidiImportPlan
{
    bool valid = false;
    bool drums = false;
    int track = DrumTrack;
    int length = 16;
    std::vector<ImportedNote> notes;
};

// Reads the file's notes and decides the target track and length; not valid
// when the file is timed in SMPTE frames or holds no notes.
MidiImportPlan planMidiImport (const juce::MidiFile& file);

// Clears the target track and writes the notes into it.
void applyMidiImport (const MidiImportPlan& plan, Track& track);

} // namespace korvelle
