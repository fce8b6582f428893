/*
 * Builds 32-step bass lines from a shape number, a mood, a key and a drum track, and checks where
 * notes, ties and rests fall. Two helpers carry the shared work: one generates a line from a seed,
 * the other checks rules that do not depend on the shape. The tests then add what is special to a
 * shape, such as following the kick, holding long roots or moving with the chord, and repeat it
 * over many seeds because parts of a line are drawn at random.
 */
#include "generate/BassGenerator.h"

#include "support/GeneratorTesting.h"

#include <gtest/gtest.h>

using namespace korvelle;
using namespace korvelle::testing;

namespace
{
    // Starts a new Seeded on each call, so the line depends on the arguments alone and not on
    // earlier calls.
    Track bassOf (int shape, int mood, int key, const Track& drums, uint32_t seed)
    {
        Track t;
        Seeded rng (seed);
        generateBass (t, shape, mood, key, drums, rng.draws);
        return t;
    }

    void expectSoundNotes (const Track& t)
    {
        for (int i = 0; i < kMaxSteps; ++i)
        {
            const Step& s = t.steps[i];
            if (i >= 32)
                EXPECT_EQ (Rest, s.gate);
            // A tie on step 0 would have no note to prolong.
            if (s.gate == Tie)
                EXPECT_GT (i, 0);
            if (s.gate != Note)
                continue;
            EXPECT_EQ (1, s.noteCount);
            EXPECT_TRUE (s.notes[0] >= 12 && s.notes[0] <= 120);
        }
    }
}

TEST (BassGenerator, FollowsTheKickOrHoldsRootsWithoutOne)
{
    // No step has a drum set, so the generator finds no kick and has to fall back to the quarter
    // steps.
    Track noKicks;
    noKicks.length = 32;
    for (uint32_t n = 1; n <= 200; ++n)
    {
        const Track t = bassOf (0, 1, 9, noKicks, spread (n));
        EXPECT_EQ (32, t.length);
        expectSoundNotes (t);
        for (int i = 0; i < 32; ++i)
        {
            const Step& s = t.steps[i];
            if (i % 4 == 0)
            {
                EXPECT_EQ (Note, s.gate);
                EXPECT_EQ (0, s.accent);
                EXPECT_EQ (0, s.slide);
                EXPECT_EQ (100, s.velocity);
                // Key 9 plus one octave of 12 is 21. Each chord lasts 8 steps, so the first two
                // cover steps 0 to 15; after that the root may move and the pitch is not fixed.
                if (i < 16)
                    EXPECT_EQ (21, s.notes[0]) << "the first two chords sit on the root, octave 1";
            }
            else
            {
                EXPECT_NE (Note, s.gate) << "without kicks only the quarter steps sound";
            }
        }
    }

    Track kicks;
    kicks.length = 3; // read modulo its own length: kicks on 0, 3, 6, ...
    kicks.steps[0].drumMask = 1u << Kick;
    int offBeatRoots = 0;
    for (uint32_t n = 1; n <= 200; ++n)
    {
        const Track t = bassOf (0, 1, 9, kicks, spread (n));
        // Quarter steps are left out because they may sound without a kick. Of the rest, a note on
        // 3, 6 or 9 is right and one on 5 is not.
        for (int i = 0; i < 32; ++i)
            if (i % 4 != 0 && t.steps[i].gate == Note)
            {
                EXPECT_EQ (0, i % 3) << "off-quarter notes only under a kick";
                ++offBeatRoots;
            }
    }
    // Shows that the check in the loop was reached; a generator that ignored the kicks would
    // otherwise pass it.
    EXPECT_GT (offBeatRoots, 0);
}

TEST (BassGenerator, LongRootsDrawOnlyAtBarEnds)
{
    Track drums;
    for (uint32_t n = 1; n <= 100; ++n)
    {
        const uint32_t seed = spread (n);
        Track t;
        Seeded rng (seed);
        // Called directly instead of through bassOf, because the generator's final random state is
        // needed to count the draws. An extra draw would change what the same seed produces from
        // there on.
        generateBass (t, 3, 0, 4, drums, rng.draws);
        EXPECT_EQ (2 + 4, drawsBetween (seed, rng.state)) << "two chord-root draws, then steps 7, 15, 23, 31";
        for (int i = 0; i < 32; ++i)
        {
            const uint8_t g = t.steps[i].gate;
            if (i % 8 == 0)
                EXPECT_EQ (Note, g);
            else if (i % 8 == 7)
                EXPECT_NE (Note, g);
            else
                EXPECT_EQ (Tie, g);
        }
    }
}

TEST (BassGenerator, ShapesPlaceTheirNotes)
{
    Track drums;
    for (uint32_t n = 1; n <= 200; ++n)
    {
        const Track offbeats = bassOf (1, 6, 0, drums, spread (n));
        // Comparing the two conditions checks both directions: steps 2, 6, 10 and so on must be
        // notes, and no other step may be one.
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ (i % 4 == 2, offbeats.steps[i].gate == Note) << i;

        const Track riff = bassOf (2, 2, 7, drums, spread (n));
        expectSoundNotes (riff);
        for (int i = 0; i < 32; ++i)
        {
            const Step& s = riff.steps[i];
            if (s.gate != Note)
                continue;
            // The step before a chord change may carry an extra note outside the riff. Its
            // velocity of 80 tells it apart from riff notes, which use 120 or 95.
            const bool approach = i % 8 == 7 && s.velocity == 80;
            EXPECT_TRUE (kBassRiff[i] == 'x' || approach) << i;
            if (approach)
                EXPECT_EQ (1, s.slide);
            else
                EXPECT_TRUE (s.velocity == 120 || s.velocity == 95);
        }

        const Track busy = bassOf (4, 5, 1, drums, spread (n));
        expectSoundNotes (busy);
        for (int i = 0; i < 32; i += 4)
            EXPECT_EQ (Note, busy.steps[i].gate) << "busy always plays the quarters";

        const Track none = bassOf (7, 0, 0, drums, spread (n));
        EXPECT_EQ (32, none.length);
        EXPECT_EQ (0, countGates (none, Note) + countGates (none, Tie)) << "an unknown shape writes nothing";
    }
}

TEST (BassGenerator, ChordRootsFollowTheScale)
{
    // Bars 3 and 4 move to degree 5 or 3 and to degree 4 or the last degree,
    // taken mod n: in the five-note scale 5 wraps to the root.
    Track drums;
    for (uint32_t n = 1; n <= 100; ++n)
    {
        const Track t = bassOf (3, 1, 0, drums, spread (n));
        // Shape 3 starts a note at each chord, so steps 16 and 24 are sure to hold the roots.
        // Taking off 12 removes the bass octave, which lets the result be compared with degrees in
        // octave 0.
        const int third = t.steps[16].notes[0] - 12;
        const int fourth = t.steps[24].notes[0] - 12;
        EXPECT_TRUE (third == degreeToNote (1, 0, 0, 0) || third == degreeToNote (1, 0, 3, 0)) << third;
        EXPECT_TRUE (fourth == degreeToNote (1, 0, 4, 0)) << "4 mod 5 and n - 1 are both degree 4";
    }
}
