/*
 * Writes four chords of eight steps, stacking every other scale degree on each root of a drawn
 * progression. Held chords fill their remaining steps with ties; stabs leave them at rest.
 */
#include "generate/ChordGenerator.h"

#include "generate/Scales.h"
#include "generate/StepWriting.h"

#include <algorithm>

namespace korvelle
{

const int32_t kStabOffsets[4] = { 0, 3, 6, 11 };

namespace
{
    constexpr int kChordSteps = 32;
    constexpr int kChordOctave = 3;
}

void generateChords (Track& lead, int mood, int key, bool stabs, bool seventh, RandomDraws& draws) noexcept
{
    clearTrack (lead);
    lead.length = kChordSteps;
    // At least 1, so the modulo below never divides by zero.
    const int n = std::max (degreeCount (mood), 1);

    const int32_t* progression = kProgressions[draws.below (4)];

    for (int k = 0; k < 4; ++k)
    {
        const int c = progression[k] % n;
        const int hits = stabs ? draws.below (3) + 2 : 1;
        for (int j = 0; j < hits; ++j)
        {
            Step& s = lead.steps[8 * k + (stabs ? kStabOffsets[j] % 8 : 0)];
            // The offsets 3 and 11 both land on step 3, so a fourth stab rewrites that chord;
            // without the reset its notes would pile up.
            s.noteCount = 0;
            for (int offset : { 0, 2, 4, 6 })
            {
                if (offset == 6 && ! seventh)
                    break;
                s.notes[s.noteCount++] = noteByte (clampNote (degreeToNote (mood, key, c + offset, kChordOctave)));
            }
            s.gate = Note;
        }
        if (! stabs)
            for (int t = 1; t < 8; ++t)
                lead.steps[8 * k + t].gate = Tie;
    }
}

} // namespace korvelle
