/*
 * Generates 32-step chord tracks, four chords of 8 steps each, and checks them in their held and
 * stabbed forms. The held tests look at the first step of each chord for pitches and at the rest
 * for ties, while the stab test looks at which of the 8 steps sound. Equal seeds give equal draws,
 * and one test uses this to find out beforehand which progression will be chosen.
 */
#include "generate/ChordGenerator.h"

#include "support/GeneratorTesting.h"

#include <gtest/gtest.h>

using namespace korvelle;
using namespace korvelle::testing;

TEST (ChordGenerator, HeldChordsAreFourNotesAndTwentyEightTies)
{
    for (bool seventh : { false, true })
    {
        for (uint32_t n = 1; n <= 50; ++n)
        {
            Track t;
            Seeded rng (spread (n));
            generateChords (t, 2, 0, false, seventh, rng.draws);
            EXPECT_EQ (32, t.length);
            EXPECT_EQ (4, countGates (t, Note));
            // Each chord is one note step followed by 7 ties, so 4 + 28 fills the 32 steps without
            // a gap.
            EXPECT_EQ (28, countGates (t, Tie));
            for (int k = 0; k < 4; ++k)
            {
                const Step& s = t.steps[8 * k];
                EXPECT_EQ (Note, s.gate);
                EXPECT_EQ (seventh ? 4 : 3, s.noteCount);
                EXPECT_EQ (100, s.velocity);
                for (int j = 1; j < s.noteCount; ++j)
                    EXPECT_GT (s.notes[j], s.notes[j - 1]) << "stacked thirds rise";
            }
        }
    }
}

TEST (ChordGenerator, ProgressionDegreesWrapInTheMood)
{
    // Mood 1 has five degrees: row 2 (0, 6, 5, 4) becomes 0, 1, 0, 4.
    const int key = 9;
    bool sawRowTwo = false;
    for (uint32_t n = 1; n <= 100 && ! sawRowTwo; ++n)
    {
        Seeded probe (spread (n));
        // The progression row is the first draw modulo 4. The probe spends that draw on its own
        // copy, and the generator below starts again from the same seed, so it picks row 2 as
        // well.
        if (probe.draws.raw() % 4 != 2)
            continue;
        sawRowTwo = true;
        Track t;
        Seeded rng (spread (n));
        generateChords (t, 1, key, false, false, rng.draws);
        const int expected[4] = { 0, 1, 0, 4 };
        for (int k = 0; k < 4; ++k)
        {
            const Step& s = t.steps[8 * k];
            EXPECT_EQ (degreeToNote (1, key, expected[k], 3), s.notes[0]) << k;
            // The steps of 2 and 4 are added after the root degree was wrapped and are not wrapped
            // again: root degree 4 asks for degrees 6 and 8.
            EXPECT_EQ (degreeToNote (1, key, expected[k] + 2, 3), s.notes[1]) << k;
            EXPECT_EQ (degreeToNote (1, key, expected[k] + 4, 3), s.notes[2]) << k;
        }
    }
    // Fails if no seed chose row 2, in which case the pitch checks would never have run.
    EXPECT_TRUE (sawRowTwo);
}

TEST (ChordGenerator, StabsHitTwoToFourOffsetsWithoutTies)
{
    int hitCounts[5] = {};
    for (uint32_t n = 1; n <= 200; ++n)
    {
        Track t;
        Seeded rng (spread (n));
        generateChords (t, 6, 4, true, false, rng.draws);
        EXPECT_EQ (0, countGates (t, Tie));
        for (int k = 0; k < 4; ++k)
        {
            int hits = 0;
            for (int i = 0; i < 8; ++i)
            {
                const Step& s = t.steps[8 * k + i];
                if (s.gate != Note)
                    continue;
                EXPECT_TRUE (i == 0 || i == 3 || i == 6) << i;
                EXPECT_EQ (3, s.noteCount);
                ++hits;
            }
            // Four hits land on offset 3 twice (11 mod 8), so at most three steps sound.
            EXPECT_TRUE (hits >= 2 && hits <= 3);
            ++hitCounts[hits];
        }
    }
    // Over 800 chords both outcomes have to turn up, so a generator stuck on one number of hits
    // fails.
    EXPECT_GT (hitCounts[2], 0);
    EXPECT_GT (hitCounts[3], 0);
}
