/*
 * Generates seeded melodies for the different shapes and checks pitch, velocity, ties, the closing
 * note and the effect of density. The last Note among steps 24 to 31 is rewritten by the ending,
 * so tests that predict pitches from a shape find that step first and leave it out, while the
 * ending test looks at that step alone.
 */
#include "generate/MelodyGenerator.h"

#include "support/GeneratorTesting.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace korvelle;
using namespace korvelle::testing;

namespace
{
    Track melodyOf (int mood, int key, int shape, float density, uint32_t seed)
    {
        Track t;
        Seeded rng (seed);
        generateMelody (t, mood, key, shape, density, rng.draws);
        return t;
    }

    // The step whose note the ending rewrites: the last Note among steps 24..31.
    int endingStep (const Track& t)
    {
        for (int i = 31; i >= 24; --i)
            if (t.steps[i].gate == Note)
                return i;
        // No step has index -1, so callers that skip the ending then skip nothing.
        return -1;
    }
}

TEST (MelodyGenerator, ArpeggioDegreesFollowTheStep)
{
    const int mood = 3, key = 2; // natural minor on D
    for (uint32_t n = 1; n <= 100; ++n)
    {
        const Track t = melodyOf (mood, key, ArpeggioShape, 0.9f, spread (n));
        const int ending = endingStep (t);
        for (int i = 0; i < 32; ++i)
        {
            if (t.steps[i].gate != Note || i == ending)
                continue;
            // The rows alternate every eight steps and each is read by i % 4: step 13 uses row 1,
            // column 1, which is degree 4. Degrees count from 0, so in this seven-note scale 7 is
            // the root an octave up.
            static const int kDegrees[2][4] = { { 0, 2, 4, 7 }, { 2, 4, 6, 9 } };
            const int degree = kDegrees[(i / 8) % 2][i % 4];
            EXPECT_EQ (degreeToNote (mood, key, degree, 4), t.steps[i].notes[0]) << i;
        }
    }
}

TEST (MelodyGenerator, StepsCarryTheirVelocityAndTiesFollowNotes)
{
    // Goes one past the last shape on purpose: an unknown shape must still give a valid melody.
    for (int shape = 0; shape < kNumMelodyShapes + 1; ++shape)
    {
        for (uint32_t n = 1; n <= 50; ++n)
        {
            const Track t = melodyOf (shape % 9, 5, shape, 0.5f, spread (n));
            ASSERT_EQ (32, t.length);
            for (int i = 0; i < kMaxSteps; ++i)
            {
                const Step& s = t.steps[i];
                if (i >= 32)
                    EXPECT_EQ (Rest, s.gate);
                // A tie prolongs what sounds before it, so it may follow a Note or another Tie but
                // not a Rest.
                if (s.gate == Tie)
                    EXPECT_NE (Rest, t.steps[i - 1].gate);
                if (s.gate != Note)
                    continue;
                EXPECT_EQ (i % 4 == 0 ? 105 : 85, s.velocity);
                EXPECT_TRUE (s.notes[0] >= 12 && s.notes[0] <= 120);
                EXPECT_TRUE (inScale (s.notes[0], shape % 9, 5)) << "shape " << shape << " step " << i;
            }
        }
    }
}

TEST (MelodyGenerator, EndingResolvesToRootOrFifth)
{
    int endings = 0;
    for (int mood : { 1, 5, 0 })
    {
        // The three moods have 5, 6 and 7 degrees, so degree n is in each case the root one octave
        // up, and the other note allowed is degree 4.
        const int n = degreeCount (mood);
        for (uint32_t s = 1; s <= 100; ++s)
        {
            const Track t = melodyOf (mood, 9, BusyShape, 0.0f, spread (s));
            const int i = endingStep (t);
            if (i < 0)
                continue;
            ++endings;
            const int note = t.steps[i].notes[0];
            EXPECT_TRUE (note == degreeToNote (mood, 9, n, 4) || note == degreeToNote (mood, 9, n >= 5 ? 4 : 2, 4)) << note;
        }
    }
    // Of 300 melodies more than 250 must have a Note in the last eight steps, so the skip above
    // cannot empty the test.
    EXPECT_GT (endings, 250);
}

TEST (MelodyGenerator, OnlyFewNotesAndBusyIgnoreTheDensity)
{
    for (int shape = 0; shape < kNumMelodyShapes; ++shape)
    {
        bool differs = false;
        for (uint32_t n = 1; n <= 20; ++n)
        {
            // Both melodies use the same seed, so density is the only thing that can make them
            // differ.
            const Track sparse = melodyOf (2, 0, shape, 0.05f, spread (n));
            const Track dense = melodyOf (2, 0, shape, 0.95f, spread (n));
            differs = differs || std::memcmp (&sparse, &dense, sizeof (Track)) != 0;
        }
        // Relies on the order of the shapes: those that heed density come before FewNotesShape. A
        // new shape must be placed to match.
        EXPECT_EQ (shape < FewNotesShape, differs) << "shape " << shape;
    }
}

TEST (MelodyGenerator, WaveFollowsTwoSineCycles)
{
    // Mood 1 (n = 5): round(sin * 3.5) + 2 gives degrees 2, 3, 4, 5, 6 (the
    // half at the peak rounds away from zero), 5, 4, 3, 2, 1, 0, -1, -2, ...
    static const int kDegrees[16] = { 2, 3, 4, 5, 6, 5, 4, 3, 2, 1, 0, -1, -2, -1, 0, 1 };
    for (uint32_t n = 1; n <= 50; ++n)
    {
        const Track t = melodyOf (1, 0, WaveShape, 0.9f, spread (n));
        // Two cycles in 32 steps repeat the row after 16, so step 20 reads entry 4, degree 6. At
        // the trough, step 12, -3.5 rounds to -4 and adding 2 gives -2.
        const int ending = endingStep (t);
        for (int i = 0; i < 32; ++i)
            if (t.steps[i].gate == Note && i != ending)
                EXPECT_EQ (degreeToNote (1, 0, kDegrees[i % 16], 4), t.steps[i].notes[0]) << i;
    }
}
