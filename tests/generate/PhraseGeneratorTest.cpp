/*
 * Derives three phrases from a lead and checks each against its rule: the first mirrors the notes
 * around the lead's centre, the second moves them to a neighbour or leaves them, and the third
 * climbs through the second half and may gain notes near the end. The closing note of each follows
 * a rule of its own, so it is checked apart from the others. Further tests cover an empty lead,
 * chords and unusual lengths.
 */
#include "generate/PhraseGenerator.h"

#include "support/GeneratorTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace korvelle;
using namespace korvelle::testing;

namespace
{
    // A simple line: a note every four steps, rising through the scale.
    Track line (int mood, int key)
    {
        Track t;
        t.length = 32;
        for (int i = 0; i < 32; i += 4)
        {
            t.steps[i].gate = Note;
            t.steps[i].noteCount = 1;
            // Steps 0 to 28 take degrees 0 to 7, so in a seven-note scale the line ends an octave
            // above its start.
            t.steps[i].notes[0] = (uint8_t) degreeToNote (mood, key, i / 4, 4);
            t.steps[i + 1].gate = Tie;
        }
        return t;
    }
}

TEST (PhraseGenerator, EmptyLeadGivesEmptyCopiesAndAClimbingEnd)
{
    // With these values an added note aims at 59, which snaps to 60 because the scale has 57 and
    // 60 but nothing between. The last one becomes 10 + 36 + 9 = 55.
    const int mood = 1, key = 9;
    bool sawFill = false;
    for (uint32_t n = 1; n <= 50; ++n)
    {
        Track lead;
        lead.length = 32;
        Track phrases[3];
        Seeded rng (spread (n));
        generatePhrases (lead, phrases, mood, key, rng.draws);
        EXPECT_EQ (0, countGates (phrases[0], Note));
        EXPECT_EQ (0, countGates (phrases[1], Note));
        // The last note has to be known before the checks, since its pitch follows a different
        // rule from the other added notes.
        int last = -1;
        for (int i = 0; i < kMaxSteps; ++i)
            if (phrases[2].steps[i].gate == Note)
                last = i;
        for (int i = 0; i < kMaxSteps; ++i)
        {
            const Step& s = phrases[2].steps[i];
            if (s.gate != Note)
                continue;
            EXPECT_GE (i, 24) << "only the last quarter gains notes";
            EXPECT_LT (i, 32);
            EXPECT_EQ (90, s.velocity);
            sawFill = true;
            // hi + 2 = key + 50 snapped to the scale; the last one becomes the
            // fifth degree in octave 3 (the empty lead's centre is below 60).
            EXPECT_EQ (i == last ? kScales[mood][4] + 36 + key : nearestScaleNote (key + 50, mood, key), s.notes[0]);
        }
    }
    // An empty phrase would pass every check in the loop, so at least one seed must add a note.
    EXPECT_TRUE (sawFill);
}

TEST (PhraseGenerator, CandidatesMirrorNeighbourAndClimb)
{
    const int mood = 0, key = 4;
    const Track lead = line (mood, key);
    // Starting at the far ends lets the first note set both limits.
    int lo = 127, hi = 0;
    for (int i = 0; i < 32; ++i)
        if (lead.steps[i].gate == Note)
        {
            lo = std::min (lo, (int) lead.steps[i].notes[0]);
            hi = std::max (hi, (int) lead.steps[i].notes[0]);
        }
    // The line runs from 52 to 64, so the centre is 58 and the lowest note mirrors to 2 * 58 - 52
    // = 64. Being below 60, it also selects the lower octave for the closing notes.
    const int c = (lo + hi) / 2;

    for (uint32_t n = 1; n <= 50; ++n)
    {
        Track phrases[3];
        Seeded rng (spread (n));
        generatePhrases (lead, phrases, mood, key, rng.draws);
        // Stops before step 28, which holds the lead's last note and is rewritten as the ending.
        for (int i = 0; i < 28; ++i)
        {
            if (lead.steps[i].gate != Note)
            {
                EXPECT_EQ (lead.steps[i].gate, phrases[0].steps[i].gate);
                continue;
            }
            const int note = lead.steps[i].notes[0];
            EXPECT_EQ (nearestScaleNote (2 * c - note, mood, key), phrases[0].steps[i].notes[0]) << i;
            const int neighbour = phrases[1].steps[i].notes[0];
            EXPECT_TRUE (neighbour == note || neighbour == nearestScaleNote (note + 2, mood, key)
                         || neighbour == nearestScaleNote (note - 2, mood, key));
            // Integer division makes the climb a staircase in semitones: step 16 adds 0, step 20
            // adds 1 and step 24 adds 2, each then snapped to the scale.
            const int climb = i >= 16 ? nearestScaleNote (note + (i - 16) / 3, mood, key) : note;
            EXPECT_EQ (climb, phrases[2].steps[i].notes[0]) << i;
        }
        // The last note of each: the root two or three octaves up, or the fifth degree.
        const int root = c < 60 ? key + 36 : key + 48;
        EXPECT_EQ (root, phrases[0].steps[28].notes[0]);
        EXPECT_EQ (root, phrases[1].steps[28].notes[0]);
        // The third phrase may gain notes after step 28, so its last one has to be searched for
        // from the end.
        const Step* last = nullptr;
        for (int i = 31; i >= 0 && ! last; --i)
            if (phrases[2].steps[i].gate == Note)
                last = &phrases[2].steps[i];
        ASSERT_NE (nullptr, last);
        EXPECT_EQ (kScales[mood][4] + 12 * (3 + (c >= 60 ? 1 : 0)) + key, last->notes[0]);
    }
}

TEST (PhraseGenerator, ChordNotesAndTheLeadStayAsTheyWere)
{
    Track lead = line (2, 0);
    // The line still has notes at 20, 24 and 28, now past the length, which gives the final loop
    // something that could wrongly change.
    lead.length = 20;
    lead.steps[8].noteCount = 3;
    lead.steps[8].notes[1] = 70;
    lead.steps[8].notes[2] = 74;
    const Track before = lead;
    Track phrases[3];
    Seeded rng (spread (3));
    generatePhrases (lead, phrases, 2, 0, rng.draws);
    EXPECT_EQ (0, std::memcmp (&before, &lead, sizeof (Track)));
    for (const auto& p : phrases)
    {
        // Only the first note of a chord may be varied; the count and the upper notes have to come
        // through as set.
        EXPECT_EQ (20, p.length);
        EXPECT_EQ (3, p.steps[8].noteCount);
        EXPECT_EQ (70, p.steps[8].notes[1]);
        EXPECT_EQ (74, p.steps[8].notes[2]);
        for (int i = 20; i < kMaxSteps; ++i)
            EXPECT_EQ (0, std::memcmp (&p.steps[i], &lead.steps[i], sizeof (Step))) << "beyond the length nothing changes";
    }
}

TEST (PhraseGenerator, ForeignLengthsStayInBounds)
{
    for (int length : { 0, -5, 1000 })
    {
        Track lead = line (1, 0);
        lead.length = length;
        Track phrases[3];
        Seeded rng (11);
        generatePhrases (lead, phrases, 1, 0, rng.draws);
        // The phrase takes over the lead's length as it is, even when it is zero, negative or
        // 1000.
        EXPECT_EQ (length, phrases[0].length);
    }
}
