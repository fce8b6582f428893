/*
 * Generates acid lines from many seeds and checks rules that must hold whatever the draws are,
 * then applies variations and compares the result with the line they started from. Each Seeded
 * built from spread (n) supplies repeatable draws, so a failing n fails again. The generator tests
 * establish that step 0 sounds and that ties continue something; the variation tests rely on a
 * copy taken before the change to tell which fields moved.
 */
#include "generate/AcidGenerator.h"

#include "support/GeneratorTesting.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace korvelle;
using namespace korvelle::testing;

TEST (AcidGenerator, StepZeroAlwaysSoundsInKeyAndScale)
{
    struct Case { int mood; int key; float density; };
    // The cases run from dense to nearly empty lines and include keys 0 and 11, the two ends of
    // the octave.
    const Case cases[] = { { 1, 9, 0.8f }, { 0, 0, 0.25f }, { 5, 11, 0.6f }, { 4, 3, 0.05f } };
    for (const auto& c : cases)
    {
        int rootFallbacks = 0;
        for (uint32_t n = 1; n <= 300; ++n)
        {
            Track t;
            Seeded rng (spread (n));
            generateAcid (t, c.mood, c.key, c.density, 0.3f, 0.35f, 0.4f, rng.draws);
            ASSERT_EQ (16, t.length);
            EXPECT_EQ (Note, t.steps[0].gate);
            const Step& first = t.steps[0];
            // This is the form of the fallback: the root two octaves up, 9 + 24 = 33 for key 9,
            // with no accent or slide. A step that was rolled as a plain root looks the same and
            // is counted too, so the count is only used as a lower limit for the sparse case.
            if (first.notes[0] == c.key + 24 && first.accent == 0 && first.slide == 0)
                ++rootFallbacks;
            // Goes beyond the track's 16 steps, because the steps after its length must be rests
            // as well.
            for (int i = 0; i < kMaxSteps; ++i)
            {
                const Step& s = t.steps[i];
                if (i >= 16)
                    EXPECT_EQ (Rest, s.gate);
                if (s.gate != Note)
                    continue;
                EXPECT_EQ (1, s.noteCount);
                EXPECT_TRUE (s.notes[0] >= 12 && s.notes[0] <= 120);
                EXPECT_TRUE (inScale (s.notes[0], c.mood, c.key)) << (int) s.notes[0];
                EXPECT_EQ (100, s.velocity);
            }
        }
        if (c.density < 0.1f)
            EXPECT_GT (rootFallbacks, 200) << "a sparse line mostly falls back to the root";
    }
}

// The three arguments of 1.0 would show up as accents, slides or ties if they reached step 0 or
// its neighbours. They must not: the root is put in only after the steps were rolled, so step 1
// found nothing to tie to.
TEST (AcidGenerator, DensityZeroWritesOnlyTheRoot)
{
    for (uint32_t n = 1; n <= 50; ++n)
    {
        Track t;
        Seeded rng (spread (n));
        generateAcid (t, 1, 9, 0.0f, 1.0f, 1.0f, 1.0f, rng.draws);
        EXPECT_EQ (Note, t.steps[0].gate);
        EXPECT_EQ (33, t.steps[0].notes[0]) << "A in octave 2";
        EXPECT_EQ (0, t.steps[0].accent);
        EXPECT_EQ (0, t.steps[0].slide);
        EXPECT_EQ (1, countGates (t, Note));
        EXPECT_EQ (0, countGates (t, Tie)) << "no step had a sounding step before it when it was rolled";
    }
}

TEST (AcidGenerator, TiesOnlyFollowSoundingSteps)
{
    for (uint32_t n = 1; n <= 300; ++n)
    {
        Track t;
        Seeded rng (spread (n));
        generateAcid (t, 2, 4, 0.5f, 0.3f, 0.3f, 0.5f, rng.draws);
        // A tie may follow a note or another tie, so a chain of ties leads back to a note. Step 0
        // has no step before it, and the first test already requires a note there.
        for (int i = 1; i < 16; ++i)
            if (t.steps[i].gate == Tie)
                EXPECT_NE (Rest, t.steps[i - 1].gate) << i;
    }
}

TEST (AcidVariations, EachChangesOnlyItsField)
{
    // The flags name the fields a variation may change; a field whose flag is false is compared on
    // each note. Octaves moves pitches, so it shares the notes flag.
    struct Case { AcidVariation variation; bool notes, accents, slides; };
    const Case cases[] = {
        { AcidVariation::Notes, true, false, false },
        { AcidVariation::Accents, false, true, false },
        { AcidVariation::Slides, false, false, true },
        { AcidVariation::Octaves, true, false, false },
    };
    const int mood = 3, key = 2;
    for (const auto& c : cases)
    {
        bool anyChange = false;
        for (uint32_t n = 1; n <= 100; ++n)
        {
            Track before;
            Seeded make (spread (n));
            generateAcid (before, mood, key, 0.7f, 0.3f, 0.35f, 0.4f, make.draws);
            Track t = before;
            // The offset of 1000 gives the variation a different seed from the one that made the
            // line.
            Seeded rng (spread (n + 1000));
            applyAcidVariation (t, c.variation, mood, key, 0.4f, rng.draws);
            for (int i = 0; i < kMaxSteps; ++i)
            {
                const Step& a = before.steps[i];
                const Step& b = t.steps[i];
                EXPECT_EQ (a.gate, b.gate);
                if (a.gate != Note)
                {
                    EXPECT_EQ (0, std::memcmp (&a, &b, sizeof (Step))) << "ties and rests stay as they were";
                    continue;
                }
                if (! c.notes)
                    EXPECT_EQ (a.notes[0], b.notes[0]);
                if (! c.accents)
                    EXPECT_EQ (a.accent, b.accent);
                if (! c.slides)
                    EXPECT_EQ (a.slide, b.slide);
                // One seed may leave a line as it was, so a change is required only once over the
                // 100 seeds. Without this check a variation that did nothing would pass.
                anyChange = anyChange || std::memcmp (&a, &b, sizeof (Step)) != 0;

                // Only redrawn notes are held to this range; a note left alone keeps its pitch
                // from the generator.
                if (c.variation == AcidVariation::Notes && a.notes[0] != b.notes[0])
                {
                    EXPECT_TRUE (b.notes[0] >= 22 && b.notes[0] <= 47) << (int) b.notes[0];
                    EXPECT_TRUE (inScale (b.notes[0], mood, key));
                }
                if (c.variation == AcidVariation::Octaves && a.notes[0] != b.notes[0])
                {
                    const int d = b.notes[0] - a.notes[0];
                    // A shift is a whole octave unless it is stopped at a limit: 80 moved up would
                    // be 92 and ends on 84, a difference of only 4.
                    EXPECT_TRUE (d == 12 || d == -12 || b.notes[0] == 24 || b.notes[0] == 84) << d;
                }
            }
        }
        EXPECT_TRUE (anyChange) << static_cast<int> (c.variation);
    }
}

TEST (AcidVariations, OctavesStayBetween24And84)
{
    Track t;
    t.length = 4;
    // 20 and 90 start outside the limits, while 30 going down and 80 going up would cross them.
    const int notes[4] = { 20, 30, 80, 90 };
    for (int i = 0; i < 4; ++i)
    {
        t.steps[i].gate = Note;
        t.steps[i].noteCount = 1;
        t.steps[i].notes[0] = (uint8_t) notes[i];
    }
    for (uint32_t n = 1; n <= 200; ++n)
    {
        // Each seed starts from a fresh copy, so shifts do not add up over the loop.
        Track v = t;
        Seeded rng (spread (n));
        applyAcidVariation (v, AcidVariation::Octaves, 1, 0, 0.0f, rng.draws);
        for (int i = 0; i < 4; ++i)
        {
            // A note that was not moved may stay outside the range, as 20 and 90 do, so only
            // changed notes are checked.
            if (v.steps[i].notes[0] != notes[i])
                EXPECT_TRUE (v.steps[i].notes[0] >= 24 && v.steps[i].notes[0] <= 84) << (int) v.steps[i].notes[0];
        }
    }
}
