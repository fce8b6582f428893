/*
 * Runs the drum template, the whole drum generator, the chop and the track variations on seeded
 * random numbers and checks the resulting steps. Tests of exact behaviour compare the seed with
 * the generator's end state to count the draws, so even an extra draw that changes no step fails
 * them. Tests of chances add up hits over many seeds and compare the share with a tolerance. Since
 * the seeds are fixed, each run repeats the same tracks.
 */
#include "generate/DrumGenerator.h"

#include "support/GeneratorTesting.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace korvelle;
using namespace korvelle::testing;

namespace
{
    bool sameStep (const Step& a, const Step& b) { return std::memcmp (&a, &b, sizeof (Step)) == 0; }

    Track generated (int styleA, int styleB, float fusion, float chaos, uint32_t seed)
    {
        Track t;
        Seeded rng (seed);
        generateDrums (t, kStyles[styleA], kStyles[styleB], fusion, chaos, rng.draws);
        return t;
    }

    // A track of 32 distinct steps, told apart by their velocity.
    Track numbered (int length)
    {
        // Fills the whole array, not just the length, so steps past the end hold velocities of
        // length and above and show up if they are copied inside.
        Track t;
        t.length = length;
        for (int i = 0; i < kMaxSteps; ++i)
        {
            t.steps[i].velocity = (uint8_t) i;
            t.steps[i].gate = Note;
            t.steps[i].drumMask = 1;
        }
        return t;
    }
}

TEST (DrumTemplate, DrawCostPerHitKind)
{
    // Keep chances of 1 keep everything, so the draw count shows the rule:
    // a ghost costs one draw, a closed hat one more, other hits none.
    struct Case { int set; int draws; };
    const Case cases[] = {
        { 0, 8 },           // eight closed-hat hits, nothing else drawn
        { 5, 4 + 16 + 16 }, // four snare ghosts; 16 hat hits of which 8 are ghosts (two draws each)
        { 9, 7 + 32 },      // seven snare ghosts; a hat on every step
    };
    for (const auto& c : cases)
    {
        Track t;
        // Each case needs a fresh generator: the draws are counted from seed 99 up to the state it
        // ends in.
        Seeded rng (99);
        applyDrumTemplate (t, c.set, 1.0f, 1.0f, rng.draws);
        EXPECT_EQ (c.draws, drawsBetween (99, rng.state)) << "set " << c.set;
    }
}

TEST (DrumTemplate, LastLaneToHitDecidesVelocityAndAccents)
{
    Track t;
    // Keep chances of 0 and 1 leave nothing to luck, so one generator can serve all three tracks
    // whatever its state.
    Seeded rng (5);
    applyDrumTemplate (t, 4, 1.0f, 0.0f, rng.draws);
    // Set 4, step 22: a kick "x" and a snare ghost "g" (its closed hat dropped).
    const Step& s = t.steps[22];
    EXPECT_TRUE (hasDrum (s, Kick));
    EXPECT_TRUE (hasDrum (s, Snare));
    // The kick alone leaves 100, as the last check of this test shows; the snare lane is written
    // after it and lowers the step to 45.
    EXPECT_EQ (45, s.velocity);

    Track accents;
    applyDrumTemplate (accents, 2, 1.0f, 1.0f, rng.draws);
    EXPECT_EQ (1u << Snare, accents.steps[4].drumAccents) << "an X accents its own lane only";
    // The accent lives in the lane mask, so an accented step can still carry a velocity of 100.
    EXPECT_EQ (100, accents.steps[4].velocity);

    Track noGhosts;
    applyDrumTemplate (noGhosts, 4, 0.0f, 1.0f, rng.draws);
    EXPECT_FALSE (hasDrum (noGhosts.steps[22], Snare)) << "ghost keep 0 drops every ghost";
    EXPECT_EQ (100, noGhosts.steps[22].velocity);
}

TEST (DrumGenerator, AcidStyleKeepsItsTemplateInPlace)
{
    // Style 0 alone: set 0, no chop, no ghosts in the template. Kicks, snares
    // and open hats stay where the template puts them; closed hats are thinned.
    int hats = 0;
    int fills = 0;
    const int runs = 2000;
    for (uint32_t seed = 1; seed <= (uint32_t) runs; ++seed)
    {
        const Track t = generated (0, 0, 0.0f, 0.0f, seed);
        ASSERT_EQ (32, t.length);
        // Stops at 28 because a fill may rewrite the last four steps.
        for (int i = 0; i < 28; ++i)
        {
            const Step& s = t.steps[i];
            EXPECT_EQ (i % 4 == 0, hasDrum (s, Kick)) << i;
            EXPECT_EQ (i % 8 == 4, hasDrum (s, Snare)) << i;
            // Open and closed hats share steps 2, 6, 10 and so on up to 26, seven in the range
            // checked, which is where the 7.0 in the hat share below comes from.
            EXPECT_EQ (i % 4 == 2, hasDrum (s, OpenHat)) << i;
            EXPECT_FALSE (hasDrum (s, ClosedHat) && i % 4 != 2) << i;
            EXPECT_FALSE (hasDrum (s, Cowbell));
            EXPECT_NE (45, s.velocity);
            hats += hasDrum (s, ClosedHat) ? 1 : 0;
        }
        // Step 29 tells a fill from the template: the template already has a snare on 28 (28 % 8
        // is 4) but none on 29.
        const bool fill = hasDrum (t.steps[29], Snare);
        fills += fill ? 1 : 0;
        const int fillVelocity[4] = { 60, 75, 90, 105 };
        for (int k = 0; k < 4 && fill; ++k)
        {
            EXPECT_TRUE (hasDrum (t.steps[28 + k], Snare));
            EXPECT_EQ (fillVelocity[k], t.steps[28 + k].velocity);
        }
    }
    // Hats kept with 0.6 * 0.65 + 0.35 = 0.74; the fill comes with chance 0.3.
    EXPECT_NEAR (0.74, hats / (7.0 * runs), 0.02);
    // 0.3 of 2000 runs is 600 fills; the tolerance lets the count lie 60 to either side.
    EXPECT_NEAR (0.3, fills / (double) runs, 0.03);
}

TEST (DrumGenerator, FullChaosFillsAndRatchetsEveryTime)
{
    for (uint32_t seed = 1; seed <= 200; ++seed)
    {
        const Track t = generated (0, 0, 0.0f, 1.0f, seed);
        int ratchets = 0;
        for (int k = 28; k < 32; ++k)
            ratchets += t.steps[k].ratchet == 2 ? 1 : 0;
        // The fill is recognised by its first hit, a snare at 60 on step 28; steps 28 to 31 must
        // then all have ratchet 2.
        if (hasDrum (t.steps[28], Snare) && t.steps[28].velocity == 60)
            EXPECT_EQ (4, ratchets) << seed;
    }
}

TEST (DrumGenerator, CowbellsOnlyFromTheToyBoxStyle)
{
    // Style 9 (AMBIENT IDM) proposes the toy-box kit; style 0 does not.
    int toyBoxBells = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed)
    {
        const Track toyBox = generated (9, 9, 0.0f, 0.4f, seed);
        const Track acid = generated (0, 0, 0.0f, 0.4f, seed);
        for (int i = 0; i < 32; ++i)
        {
            toyBoxBells += hasDrum (toyBox.steps[i], Cowbell) ? 1 : 0;
            EXPECT_FALSE (hasDrum (acid.steps[i], Cowbell));
        }
    }
    // 300 tracks of 32 steps make 9600 steps, so more than 288 must hold a cowbell; a few stray
    // ones are not enough.
    EXPECT_GT (toyBoxBells, 300 * 32 * 0.03);
}

TEST (DrumGenerator, RollsAreTwoToFourHitsOnSoundingSteps)
{
    int rolled = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed)
    {
        const Track t = generated (4, 4, 0.0f, 1.0f, seed); // breakcore: strong rolls and chop
        for (int i = 0; i < kMaxSteps; ++i)
        {
            const Step& s = t.steps[i];
            // A ratchet of 1 is a single hit. The loop runs to kMaxSteps, so steps past the length
            // must keep a valid ratchet too.
            EXPECT_TRUE (s.ratchet >= 1 && s.ratchet <= 4);
            if (s.ratchet > 1)
            {
                EXPECT_NE (Rest, s.gate);
                ++rolled;
            }
        }
    }
    // Without this the gate check above could pass by never being reached.
    EXPECT_GT (rolled, 0);
}

TEST (ChopTrack, RoundsAndDraws)
{
    // Four draws a round on a long track (chunk, destination, source, reverse):
    // amount 0 still runs one round, 0.6 runs five, 0.9 eight.
    struct Case { float amount; int rounds; };
    for (const auto& c : { Case { 0.0f, 1 }, Case { 0.6f, 5 }, Case { 0.9f, 8 } })
    {
        // Length 32 leaves room for the chunks, so every round draws its positions, unlike on the
        // three-step track further down.
        Track t = numbered (32);
        Seeded rng (1234);
        chopTrack (t, c.amount, rng.draws);
        EXPECT_EQ (4 * c.rounds, drawsBetween (1234, rng.state)) << c.amount;
    }
}

TEST (ChopTrack, MovesWholeStepsInsideTheLength)
{
    // 1 and 3 are shorter than a chunk of four, so the copy has to wrap there.
    for (int length : { 1, 3, 16, 32 })
    {
        for (uint32_t seed = 1; seed <= 50; ++seed)
        {
            const Track before = numbered (length);
            Track t = before;
            Seeded rng (seed);
            chopTrack (t, 0.9f, rng.draws);
            for (int i = 0; i < kMaxSteps; ++i)
            {
                // A step's velocity is its original index, so inside the track a value below the
                // length proves that the copy never read past the end.
                if (i >= length)
                    EXPECT_TRUE (sameStep (before.steps[i], t.steps[i])) << "step " << i << " lies beyond length " << length;
                else
                    EXPECT_LT (t.steps[i].velocity, length) << "every step comes from inside the track";
            }
        }
    }
}

TEST (ChopTrack, ShortTracksWrapWithoutDrawingPositions)
{
    // Length 3: a chunk of 4 gives m = 0, so only the chunk and reverse draws
    // happen, and the copy wraps: forward leaves the track as it was, reversed
    // swaps steps 1 and 2.
    bool sawForward = false, sawReversed = false;
    const float amount = 0.1f; // one round, reversed with chance 0.03
    // About half of the 3000 seeds pick the chunk of four, and 0.03 of those 1500 reverse it, so
    // some 45 reversed chops are expected.
    for (uint32_t n = 1; n <= 3000; ++n)
    {
        const uint32_t seed = spread (n);
        // Replays the first draws of the same seed to learn what the chop will do. It depends on
        // the draw order, chunk first and then reverse; if chopTrack changes that order, this has
        // to follow.
        Seeded probe (seed);
        const bool chunkOfFour = ! (probe.draws.uniform() < 0.5f);
        if (! chunkOfFour)
            continue;
        const bool reversed = probe.draws.uniform() < 0.3f * amount;

        Track t = numbered (3);
        Seeded rng (seed);
        chopTrack (t, amount, rng.draws);
        EXPECT_EQ (2, drawsBetween (seed, rng.state));
        // Reversed, target 0 takes step 3, which wraps to 0, target 1 takes 2 and target 2 takes
        // 1, giving 0, 2, 1.
        const int expected[3] = { 0, reversed ? 2 : 1, reversed ? 1 : 2 };
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (expected[i], t.steps[i].velocity) << seed;
        (reversed ? sawReversed : sawForward) = true;
    }
    // Both directions must have turned up, or one half of the expectation went untried.
    EXPECT_TRUE (sawForward && sawReversed);
}

TEST (ChopTrack, ForeignLengthsNeverCrash)
{
    for (int length : { 0, -5, 1000 })
    {
        Track t = numbered (length);
        Seeded rng (7);
        chopTrack (t, 1.0f, rng.draws);
        // The length stays as given, even when it is zero or negative: the chop must not write a
        // corrected value back.
        EXPECT_EQ (length, t.length);
    }
}

TEST (DrumVariations, HatsRewriteOnlyTheClosedHat)
{
    int even = 0, odd = 0;
    bool emptyNote = false;
    const int runs = 400;
    for (uint32_t seed = 1; seed <= (uint32_t) runs; ++seed)
    {
        Track t;
        t.length = 32;
        for (int i = 0; i < 32; ++i)
        {
            t.steps[i].gate = Note;
            // The first half holds nothing but the hat, to show what happens when it goes; the
            // second half adds a kick, to show that other lanes survive.
            t.steps[i].drumMask = i < 16 ? (1u << ClosedHat) : (1u << ClosedHat) | (1u << Kick);
        }
        Seeded rng (seed);
        applyDrumVariation (t, DrumVariation::Hats, kStyles[0], kStyles[0], 0.0f, 0.0f, rng.draws);
        for (int i = 0; i < 32; ++i)
        {
            const Step& s = t.steps[i];
            EXPECT_EQ (Note, s.gate) << "a step that loses its only hat keeps its gate";
            EXPECT_EQ (i >= 16, hasDrum (s, Kick));
            // A Note with an empty mask is a legal result here, and the test insists that it
            // occurs at least once.
            emptyNote = emptyNote || s.drumMask == 0;
            (i % 2 == 0 ? even : odd) += hasDrum (s, ClosedHat) ? 1 : 0;
        }
    }
    EXPECT_TRUE (emptyNote);
    // Each track has 16 even and 16 odd steps, so 400 runs give 6400 of each kind: about 5440 hats
    // on even steps and 2560 on odd ones.
    EXPECT_NEAR (0.85, even / (16.0 * runs), 0.03);
    EXPECT_NEAR (0.4, odd / (16.0 * runs), 0.03);
}

TEST (DrumVariations, GhostsAreQuietSnaresOrRims)
{
    for (uint32_t seed = 1; seed <= 200; ++seed)
    {
        Track t;
        t.length = 32;
        for (int i = 0; i < 32; i += 4)
        {
            t.steps[i].gate = Note;
            t.steps[i].drumMask = 1u << Kick;
        }
        // The copy lets the loop below pass over untouched steps and judge only those the
        // variation changed.
        const Track before = t;
        Seeded rng (seed);
        applyDrumVariation (t, DrumVariation::Ghosts, kStyles[0], kStyles[0], 0.0f, 0.0f, rng.draws);
        for (int i = 0; i < kMaxSteps; ++i)
        {
            const Step& s = t.steps[i];
            if (sameStep (s, before.steps[i]))
                continue;
            ASSERT_LT (i, 32);
            EXPECT_EQ (Note, s.gate);
            // Unequal bools mean exactly one of the two: a ghost is a snare or a rim, never both.
            EXPECT_TRUE (hasDrum (s, Snare) != hasDrum (s, Rim));
            // The kicks above set no velocity, so the 100 expected on their steps is the one a new
            // Step starts with.
            EXPECT_EQ (i % 4 == 0 ? 100 : 40, s.velocity) << "a ghost over a kick keeps the kick's velocity";
        }
    }
}

TEST (DrumVariations, RollsAndChopKeepTheSteps)
{
    for (uint32_t seed = 1; seed <= 100; ++seed)
    {
        Track t = numbered (24);
        // numbered() makes every step a Note, so one rest is put in by hand.
        t.steps[5].gate = Rest;
        Seeded rng (seed);
        applyDrumVariation (t, DrumVariation::Rolls, kStyles[0], kStyles[0], 0.0f, 0.0f, rng.draws);
        EXPECT_EQ (1, t.steps[5].ratchet) << "a resting step never rolls";
        for (int i = 24; i < kMaxSteps; ++i)
            EXPECT_EQ (1, t.steps[i].ratchet) << "steps past the length stay";

        Track chopped = numbered (32);
        // Needs its own generator, because the rolls have already moved the first one on and the
        // count starts from the seed.
        Seeded chopRng (seed);
        applyDrumVariation (chopped, DrumVariation::BreakChop, kStyles[0], kStyles[0], 0.0f, 0.0f, chopRng.draws);
        EXPECT_EQ (20, drawsBetween (seed, chopRng.state)) << "BREAK CHOP is a chop of 0.6: five rounds";
    }
}
