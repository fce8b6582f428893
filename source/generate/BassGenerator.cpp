/*
 * Writes a 32-step bass line over four chords of eight steps. The chord roots are drawn first,
 * then the chosen shape is asked at every step what to do there, working through a shared context
 * of track, scale, drums and draws. Shapes may look back at the step before or write ahead to the
 * next one, so the steps must be visited in ascending order.
 */
#include "generate/BassGenerator.h"

#include "generate/Scales.h"
#include "generate/StepWriting.h"

namespace korvelle
{

// The 33rd element is the terminating zero of a text of 32 steps.
const char kBassRiff[33] = "x..x..x.x.x..x.xx..x..x.x..x.x.x";

namespace
{
    constexpr int kBassSteps = 32;

    void writeBassNote (Step& s, int note, bool slide, bool accent, int velocity) noexcept
    {
        writeNote (s, clampNote (note));
        s.slide = slide ? 1 : 0;
        s.accent = accent ? 1 : 0;
        s.velocity = static_cast<uint8_t> (velocity);
    }

    // Holds references to the caller's tracks and draws, so it must not outlive the generateBass()
    // call that builds it.
    struct BassContext
    {
        Track& bass;
        int mood;
        int key;
        int n;
        const Track& drums;
        RandomDraws& draws;
    };

    void followKick (BassContext& c, int i, int rootOctave0) noexcept
    {
        Step& s = c.bass.steps[i];
        bool wrote = false;
        if (i % 4 == 0)
        {
            writeBassNote (s, rootOctave0 + 12, false, false, 100);
            wrote = true;
        }
        else
        {
            // The drum track wraps at its own length: with 16 drum steps, bass step 20 follows the
            // kick on drum step 4.
            const Step& drum = c.drums.steps[i % playLength (c.drums)];
            if ((drum.drumMask & (1u << Kick)) != 0 && c.draws.uniform() < 0.5f)
            {
                writeBassNote (s, rootOctave0 + 12, false, false, 100);
                wrote = true;
            }
        }
        // A tie needs a sounding step or another tie before it, or there would be nothing to hold.
        if (! wrote && i > 0 && c.bass.steps[i - 1].gate != Rest && c.draws.uniform() < 0.6f)
            s.gate = Tie;
    }

    void riff (BassContext& c, int i, int d, int rootOctave0) noexcept
    {
        if (kBassRiff[i] == 'x')
        {
            const int octave = c.draws.uniform() < 0.25f ? 24 : 12;
            int note = rootOctave0 + octave;
            // This replaces the octave choice above: the note becomes the degree two or four above
            // the chord's, in octave 1.
            if (c.draws.uniform() < 0.15f)
                note = degreeToNote (c.mood, c.key, d + (c.draws.uniform() < 0.5f ? 2 : 4), 1);
            const bool slide = c.draws.uniform() < 0.35f;
            const bool accent = c.draws.uniform() < 0.25f;
            const int velocity = c.draws.uniform() < 0.3f ? 120 : 95;
            writeBassNote (c.bass.steps[i], note, slide, accent, velocity);
            // The tie lasts only if the riff rests there. One set on step 16 from step 15 is
            // overwritten, because both are hits. The bound keeps the write inside the 32 steps.
            if (i < kBassSteps - 1 && c.draws.uniform() < 0.4f)
                c.bass.steps[i + 1].gate = Tie;
        }
        // A chromatic approach into the next chord root, over whatever the step held.
        if (i % 8 == 7 && c.draws.uniform() < 0.5f)
        {
            Step& s = c.bass.steps[i];
            writeBassNote (s, rootOctave0 + (c.draws.uniform() < 0.5f ? 13 : 11), true, false, 80);
        }
    }

    void longRoots (BassContext& c, int i, int rootOctave0) noexcept
    {
        Step& s = c.bass.steps[i];
        // One note opens each chord and ties carry it on, so it lasts seven or eight steps
        // depending on the draw at the last one.
        if (i % 8 == 0)
            writeBassNote (s, rootOctave0 + 12, false, false, 100);
        else if (i % 8 == 7)
            s.gate = c.draws.uniform() < 0.5f ? Rest : Tie;
        else
            s.gate = Tie;
    }

    void busy (BassContext& c, int i, int d) noexcept
    {
        // The draw stands first in the test, so beats use one up although they always sound.
        if (! (c.draws.uniform() < 0.55f || i % 4 == 0))
            return;
        int g = 0;
        // Six times in ten the note stays on the chord's own degree; otherwise g is any of the
        // scale's n degrees.
        if (! (c.draws.uniform() < 0.6f) && c.n >= 1)
            g = c.draws.below (c.n);
        const float u4 = c.draws.uniform();
        const int note = degreeToNote (c.mood, c.key, d + g, 1) + (u4 < 0.2f ? 12 : 0);
        const bool slide = c.draws.uniform() < 0.25f;
        const bool accent = c.draws.uniform() < 0.2f;
        writeBassNote (c.bass.steps[i], note, slide, accent, 100);
    }
}

void generateBass (Track& bass, int shape, int mood, int key, const Track& drums, RandomDraws& draws) noexcept
{
    clearTrack (bass);
    bass.length = kBassSteps;
    const int n = degreeCount (mood);

    int roots[4] = { 0, 0, 0, 0 };
    // The first two chords stay on the root. The modulo keeps the others inside the scale: with
    // five degrees, 5 becomes 0 while 3 stays.
    roots[2] = (draws.uniform() < 0.5f ? 5 : 3) % n;
    roots[3] = draws.uniform() < 0.5f ? 4 % n : n - 1;

    BassContext c { bass, mood, key, n, drums, draws };
    for (int i = 0; i < kBassSteps; ++i)
    {
        const int d = roots[(i / 8) % 4];
        // The root lies in octave 0, which is why the shapes that use it add 12 or 24 to reach
        // their register.
        const int e = degreeToNote (mood, key, d, 0);
        switch (shape)
        {
            case 0: followKick (c, i, e); break;
            case 1:
                if (i % 4 == 2)
                    writeBassNote (bass.steps[i], e + (draws.uniform() < 0.2f ? 24 : 12), false, false, 100);
                break;
            case 2: riff (c, i, d, e); break;
            case 3: longRoots (c, i, e); break;
            case 4: busy (c, i, d); break;
            // An unknown shape leaves the cleared track, still 32 steps long.
            default: break;
        }
    }
}

} // namespace korvelle
