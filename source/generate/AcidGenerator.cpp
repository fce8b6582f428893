/*
 * Writes and re-rolls the acid line. A full generation clears the track, draws a four-degree motif
 * and walks sixteen steps, turning each into a note or a tie or leaving it at rest; the other
 * variations alter one property of the notes already there. Chance comes from the caller's draws
 * in sequence, so adding, dropping or moving a draw changes what follows it.
 */
#include "generate/AcidGenerator.h"

#include "generate/Scales.h"
#include "generate/StepWriting.h"

namespace korvelle
{

namespace
{
    constexpr int kAcidSteps = 16;
    constexpr int kAcidOctave = 2;

    void writeRoot (Step& s, int mood, int key) noexcept
    {
        writeNote (s, clampNote (degreeToNote (mood, key, 0, kAcidOctave)));
        s.accent = 0;
        s.slide = 0;
        s.velocity = 100;
    }

    // Calls f on every Note step (ties excluded) the track plays.
    template <typename F>
    void forEachNoteStep (Track& track, F&& f) noexcept
    {
        const int count = playLength (track);
        for (int i = 0; i < count; ++i)
            if (track.steps[i].gate == Note)
                f (track.steps[i]);
    }
}

void generateAcid (Track& acid, int mood, int key, float noteDensity, float slideChance, float accentChance,
                   float chaos, RandomDraws& draws) noexcept
{
    clearTrack (acid);
    acid.length = kAcidSteps;
    const int n = degreeCount (mood);

    int motif[4];
    // Nearly half the entries are the root; the others range from -1, one degree below it, up to
    // n.
    for (auto& m : motif)
        m = draws.uniform() < 0.45f ? 0 : draws.below (n + 2) - 1;

    for (int i = 0; i < kAcidSteps; ++i)
    {
        Step& s = acid.steps[i];
        // Beats are favoured over the steps between: at a density of 0.6 a beat sounds with 0.69,
        // an odd step with 0.48 and the remaining ones with 0.57.
        const float weight = i % 4 == 0 ? 1.15f : (i % 2 == 1 ? 0.8f : 0.95f);
        if (draws.uniform() < weight * noteDensity)
        {
            // Neighbouring steps share a motif entry and the motif returns after eight steps: 0,
            // 1, 8 and 9 all read motif[0].
            const int degree = draws.uniform() < 0.55f ? motif[(i / 2) % 4] : draws.below (n + 3) - 1;
            int shift = 0;
            // The downward draw is made when the upward one fails. At chaos 0.5 that is 0.28 up
            // and 0.72 * 0.08, about 0.06, down.
            if (draws.uniform() < chaos * 0.2f + 0.18f)
                shift = 1;
            else if (draws.uniform() < 0.08f)
                shift = -1;
            s.slide = draws.uniform() < slideChance ? 1 : 0;
            s.accent = draws.uniform() < accentChance ? 1 : 0;
            writeNote (s, clampNote (degreeToNote (mood, key, degree, kAcidOctave + shift)));
        }
        else if (i > 0 && acid.steps[i - 1].gate != Rest && draws.uniform() < 0.25f)
        {
            // Ties may follow one another, but never a rest, where there would be no note to hold.
            s.gate = Tie;
        }
    }

    // Step 0 cannot have become a tie, so Rest is the one case left to fill.
    if (acid.steps[0].gate == Rest)
        writeRoot (acid.steps[0], mood, key);
}

void applyAcidVariation (Track& acid, AcidVariation variation, int mood, int key, float chaos, RandomDraws& draws) noexcept
{
    const int n = degreeCount (mood);
    switch (variation)
    {
        case AcidVariation::NewLine:
            generateAcid (acid, mood, key, 0.6f, 0.3f, 0.35f, chaos, draws);
            break;
        case AcidVariation::Notes:
            // Octave 2 of any shipped scale lies in 22..47: no clamp needed.
            forEachNoteStep (acid, [&] (Step& s) {
                if (draws.uniform() < 0.4f)
                    s.notes[0] = noteByte (degreeToNote (mood, key, draws.below (n + 2) - 1, kAcidOctave));
            });
            break;
        case AcidVariation::Accents:
            // Old accents are redrawn too, so a note can lose its accent as well as gain one.
            forEachNoteStep (acid, [&] (Step& s) { s.accent = draws.uniform() < 0.3f ? 1 : 0; });
            break;
        case AcidVariation::Slides:
            forEachNoteStep (acid, [&] (Step& s) { s.slide = draws.uniform() < 0.3f ? 1 : 0; });
            break;
        case AcidVariation::Octaves:
            forEachNoteStep (acid, [&] (Step& s) {
                if (draws.uniform() < 0.25f)
                {
                    const int shifted = s.notes[0] + (draws.uniform() < 0.7f ? 12 : -12);
                    // Holding to 24..84 can break the octave: 30 shifted down is 18 and becomes
                    // 24.
                    s.notes[0] = static_cast<uint8_t> (shifted < 24 ? 24 : (shifted > 84 ? 84 : shifted));
                }
            });
            break;
    }
}

} // namespace korvelle
