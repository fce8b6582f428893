/*
 * Derives three variants of a lead by copying it whole and then changing pitches in place, so
 * lengths, ties and velocities carry over. One scan finds the melody's range, whose midpoint
 * serves both as the mirror axis and as the choice of octave for the endings. The endings are
 * written last, because the earlier passes would otherwise overwrite them or add notes after them.
 */
#include "generate/PhraseGenerator.h"

#include "generate/Scales.h"
#include "generate/StepWriting.h"

#include <algorithm>

namespace korvelle
{

namespace
{
    // Searches backwards, so ties after the last note are passed over and keep holding the new
    // pitch. A track without notes stays as it is.
    void setLastNote (Track& track, int length, int note) noexcept
    {
        for (int s = length - 1; s >= 0; --s)
        {
            if (track.steps[s].gate == Note)
            {
                track.steps[s].notes[0] = noteByte (note);
                return;
            }
        }
    }
}

void generatePhrases (const Track& lead, Track (&phrases)[3], int mood, int key, RandomDraws& draws) noexcept
{
    // The lead's own length decides every rule below, read as the sequencer
    // plays it: a loaded track that claims fewer than one step or more than
    // 64 counts as 1 or 64, so no step index or product below can overflow.
    const int length = playLength (lead);
    const int n = degreeCount (mood);

    int lo = 0;
    int hi = 0;
    bool found = false;
    for (int s = 0; s < length; ++s)
    {
        const Step& step = lead.steps[s];
        if (step.gate != Note)
            continue;
        const int note = step.notes[0];
        lo = found ? std::min (lo, note) : note;
        hi = found ? std::max (hi, note) : note;
        found = true;
    }
    if (! found)
        lo = hi = key + 48;
    const int c = (lo + hi) / 2;

    for (auto& phrase : phrases)
        phrase = lead;

    const int half = length / 2;
    for (int s = 0; s < length; ++s)
    {
        if (lead.steps[s].gate != Note)
            continue;
        const int note = lead.steps[s].notes[0];

        // With a range of 60 to 67 the centre is 63, so 60 mirrors to 66 before snapping to the
        // scale. Only the first note of a chord moves.
        phrases[0].steps[s].notes[0] = noteByte (nearestScaleNote (2 * c - note, mood, key));

        if (draws.uniform() < 0.35f)
        {
            const int target = draws.uniform() < 0.5f ? note + 2 : note - 2;
            phrases[1].steps[s].notes[0] = noteByte (nearestScaleNote (target, mood, key));
        }

        // One semitone more every three steps: at length 32 the climb starts at 0 on step 16 and
        // reaches 5 on step 31.
        if (s >= half)
            phrases[2].steps[s].notes[0] = noteByte (nearestScaleNote (note + (s - half) / 3, mood, key));
    }

    for (int s = (3 * length) / 4; s < length; ++s)
    {
        Step& step = phrases[2].steps[s];
        // The draw is made for rests only, so notes and ties in the last quarter use none.
        if (step.gate != Rest || ! (draws.uniform() < 0.5f))
            continue;
        writeNote (step, clampNote (nearestScaleNote (hi + 2, mood, key)));
        step.accent = 0;
        step.slide = 0;
        step.velocity = 90;
    }

    const int ending = c < 60 ? key + 36 : key + 48;
    setLastNote (phrases[0], length, ending);
    setLastNote (phrases[1], length, ending);

    const int e = n >= 5 ? 4 : 2;
    // The table is read directly here, so the mood needs its own clamp. In DARK with key 9 and a
    // centre of 60 or more this gives 7 + 48 + 9 = 64.
    const int fifth = kScales[std::clamp (mood, 0, kNumMoods - 1)][e % std::max (n, 1)]
                      + 12 * (e / std::max (n, 1) + 3 + (c >= 60 ? 1 : 0)) + key;
    setLastNote (phrases[2], length, fifth);
}

} // namespace korvelle
