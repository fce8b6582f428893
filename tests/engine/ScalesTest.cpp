#include "generate/Scales.h"

#include <gtest/gtest.h>

using namespace korvelle;

TEST (Scales, DegreeCounts)
{
    const int expected[kNumMoods] = { 7, 5, 7, 7, 7, 6, 7, 5, 7 };
    for (int mood = 0; mood < kNumMoods; ++mood)
        EXPECT_EQ (expected[mood], degreeCount (mood)) << mood;
}

TEST (Scales, DegreeToNote)
{
    struct Case { int scale, root, degree, octave, note; };
    const Case cases[] = {
        { 1, 0, 5, 0, 12 },   // sixth degree of a five-note scale: the root an octave up
        { 0, 9, -1, 2, 31 },  // below the root wraps down an octave
        { 1, 0, 0, 0, 0 },
        { 1, 9, 4, 2, 43 },
        { 5, 0, -6, 1, 0 },
        { 5, 0, -7, 1, -2 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.note, degreeToNote (c.scale, c.root, c.degree, c.octave))
            << c.scale << " " << c.root << " " << c.degree << " " << c.octave;
}

TEST (Scales, NearestScaleNote)
{
    struct Case { int target, scale, root, result; };
    const Case cases[] = {
        { 61, 1, 0, 60 }, // C# against C minor pentatonic: 60 is nearer than 63
        { 61, 5, 0, 60 }, // whole tone: 60 and 62 tie, the lower wins
        { 68, 1, 9, 67 }, // G# in A minor pentatonic: G and A tie, G wins
        { 71, 1, 9, 72 }, // B goes up to C
        { 69, 1, 9, 69 }, // in-scale notes stay
        { 60, 0, 9, 60 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.result, nearestScaleNote (c.target, c.scale, c.root)) << c.target << " " << c.scale << " " << c.root;
}
