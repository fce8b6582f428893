#pragma once

#include "model/Pattern.h"

#include <algorithm>

namespace korvelle
{

// How the pattern's steps become MIDI notes: the one mapping that the
// exported MIDI file and the instrument's live MIDI output share, so a part
// recorded from the output reads as the file dragged out.

// The General MIDI note of each drum voice, by drum bit.
extern const int kGmDrumNotes[kNumDrumVoices];

constexpr int kTicksPerQuarter = 96;
constexpr int kTicksPerStep = kTicksPerQuarter / 4;

// The live output's channel of each part (1..16), in track order: the drums
// on the General MIDI drum channel, each pitched part on a channel of its own.
constexpr int kPartMidiChannels[kNumTracks] = { 10, 2, 3, 4 };

// One note a step starts, its times in ticks from the step's start.
struct StepNote
{
    int number;   // 0..127
    int velocity; // 1..127
    int on, off;
};

inline StepNote makeStepNote (int number, int velocity, int on, int off) noexcept
{
    // Velocity 0 would read as a note-off: a silent step sounds as the quietest note.
    return { number & 127, std::clamp (velocity, 1, 127), on, off };
}

// Each hit of a drum step (its ratchets spread over the step), in bit order.
template <typename Fn>
void forEachDrumNote (const Step& step, Fn&& fn)
{
    // The sequencer plays at most four hits a step.
    const int r = std::min<int> (step.ratchet, 4);
    for (int k = 0; k < kNumDrumVoices; ++k)
    {
        if ((step.drumMask & (1u << k)) == 0)
            continue;
        const int velocity = (step.drumAccents & (1u << k)) != 0 ? 120 : std::min<int> (step.velocity, 127);
        for (int l = 0; l < r; ++l)
        {
            const int on = (l * kTicksPerStep) / r;
            fn (makeStepNote (kGmDrumNotes[k], velocity, on, on + std::max ((kTicksPerStep / r) / 2, 2)));
        }
    }
}

// How many steps a pitched note started at step s holds: up to the first
// following step that is not a tie, or to the track's end.
inline int stepsHeld (const Track& track, int s) noexcept
{
    const int length = playLength (track);
    int e = s + 1;
    while (e < length && track.steps[e].gate == Tie)
        ++e;
    return e - s;
}

// Each note of a pitched step held for `held` steps, raised by `transpose`:
// a slide overlaps the next note by a little, any other note ends a little
// before it.
template <typename Fn>
void forEachPitchedNote (const Step& step, int held, int transpose, Fn&& fn)
{
    const int off = step.slide ? kTicksPerStep * held + 2 : kTicksPerStep * held - 4;
    const int velocity = step.accent ? 120 : std::min<int> (step.velocity, 127);
    const int count = std::max (validNoteCount (step), 1);
    for (int j = 0; j < count; ++j)
    {
        // A chord that names a pitch twice sounds it once.
        bool repeated = false;
        for (int i = 0; i < j; ++i)
            repeated = repeated || step.notes[i] == step.notes[j];
        if (! repeated)
            fn (makeStepNote (step.notes[j] + transpose, velocity, 0, off));
    }
}

} // namespace korvelle
