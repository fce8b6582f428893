/*
 * Fills the lead track with a 32-step melody, walking the steps once and drawing at each whether a
 * note starts. A starting note takes its scale degree from the shape, and degreeToNote turns that
 * into a pitch. A closing pass then repitches the last late note. Some draws happen only on
 * certain branches, so the shape and earlier results decide which later value each step receives.
 */
#include "generate/MelodyGenerator.h"

#include "generate/Scales.h"
#include "generate/StepWriting.h"

#include <cmath>

namespace korvelle
{

namespace
{
    constexpr int kMelodySteps = 32;
    constexpr int kMelodyOctave = 4;
    constexpr float kTwoPi = 6.28318530717958647692f;

    // Degree of a note on step i. Single precision throughout: a value that
    // lands on a rounding boundary must decide the same way on every machine.
    int shapeDegree (int shape, int i, int n, const int (&motif)[8], int previous, RandomDraws& draws) noexcept
    {
        const float fi = static_cast<float> (i);
        const float fn = static_cast<float> (n);
        switch (shape)
        {
            case WaveShape:
                // Two full sine cycles over 32 steps; with n = 7 the degree peaks at 5 + 2 = 7 on
                // step 4 and bottoms at -3 on step 12.
                return static_cast<int> (std::lround (std::sin (fi / 32.0f * kTwoPi * 2.0f) * fn * 0.7f)) + 2;
            case RiseShape:
            {
                const int bit = static_cast<int> (draws.raw() & 1u);
                return bit + static_cast<int> (1.5f * fn * fi / 32.0f);
            }
            case FallShape:
            {
                const int bit = static_cast<int> (draws.raw() & 1u);
                return bit + static_cast<int> (1.5f * fn * (1.0f - fi / 32.0f)) - 1;
            }
            case QuestionAnswerShape:
            {
                // The question climbs 2, 3, 4, 5 in pairs of steps, twice; the answer falls from 6
                // on step 16 to 1 on step 31.
                const int base = i < 16 ? ((i / 2) % 4) + 2 : 6 - (i - 16) / 3;
                return base + static_cast<int> (draws.raw() & 1u);
            }
            case ArpeggioShape:
                return kArpeggio[i % 4] + 2 * ((i / 8) % 2);
            case HookShape:
                return motif[i % 8] + (i >= 16 && i % 8 >= 6 ? 1 : 0);
            default:
            {
                const int d = previous + static_cast<int> (draws.raw() % 5u) - 2;
                return d < -2 ? -2 : (d > n + 3 ? n + 3 : d);
            }
        }
    }
}

void generateMelody (Track& lead, int mood, int key, int shape, float density, RandomDraws& draws) noexcept
{
    clearTrack (lead);
    lead.length = kMelodySteps;
    const int n = degreeCount (mood);

    if (shape == FewNotesShape)
        density = 0.2f;
    else if (shape == BusyShape)
        density = 0.75f;

    // Drawn for every shape, though only the hook reads it, so the step loop starts at the same
    // draw whatever the shape.
    int motif[8];
    for (auto& h : motif)
        h = draws.below (n + 1);

    int p = 0;
    for (int i = 0; i < kMelodySteps; ++i)
    {
        Step& s = lead.steps[i];
        // Beats are favoured: a density of 0.75 gives 1.0 on every fourth step, a certain hit, and
        // 0.525 elsewhere.
        const float chance = i % 4 == 0 ? density + 0.25f : density * 0.7f;
        if (draws.uniform() < chance)
        {
            const int d = shapeDegree (shape, i, n, motif, p, draws);
            p = d;
            writeNote (s, clampNote (degreeToNote (mood, key, d, kMelodyOctave)));
            s.velocity = i % 4 == 0 ? 105 : 85;
            s.accent = 0;
            s.slide = 0;
        }
        else if (i > 0 && lead.steps[i - 1].gate != Rest && draws.uniform() < 0.5f)
        {
            // A tie needs a sounding step before it, so none follows a rest.
            s.gate = Tie;
        }
    }

    // Resolve on the root an octave up, or on the fifth degree.
    for (int i = kMelodySteps - 1; i >= 24; --i)
    {
        // If the last eight steps start no note, the melody keeps its ending and nothing is drawn.
        if (lead.steps[i].gate != Note)
            continue;
        const int k = draws.uniform() < 0.6f ? n : (n >= 5 ? 4 : 2);
        lead.steps[i].notes[0] = noteByte (degreeToNote (mood, key, k, kMelodyOctave));
        break;
    }
}

} // namespace korvelle
