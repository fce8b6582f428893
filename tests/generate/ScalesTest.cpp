#include "generate/Scales.h"
#include "generate/StyleBlend.h"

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

TEST (Scales, InScaleNotesStayWhereTheyAre)
{
    for (int mood = 0; mood < kNumMoods; ++mood)
        for (int key = 0; key < 12; ++key)
            for (int degree = -8; degree < 20; ++degree)
            {
                const int note = degreeToNote (mood, key, degree, 3);
                EXPECT_EQ (note, nearestScaleNote (note, mood, key)) << mood << " " << key << " " << degree;
            }
}

TEST (StyleBlending, FusionEndsTakeOneStyleOnly)
{
    const StyleDef& a = kStyles[3];
    const StyleDef& b = kStyles[9];
    for (float fusion : { 0.0f, 1.0f })
    {
        const StyleBlend blend { a, b, fusion };
        const StyleDef& expected = fusion == 0.0f ? a : b;
        EXPECT_EQ (expected.ghostAmount, blend.blend (&StyleDef::ghostAmount));
        EXPECT_EQ ((float) expected.bpmHigh, blend.blend (&StyleDef::bpmHigh));
        uint32_t state = 12345;
        RandomDraws draws { state };
        for (int i = 0; i < 1000; ++i)
        {
            const uint32_t before = state;
            EXPECT_EQ (&expected, &blend.pickStyle (draws));
            uint32_t expectedState = before;
            xorshiftStep (expectedState);
            ASSERT_EQ (expectedState, state) << "a pick is exactly one draw";
        }
    }
    const StyleBlend half { a, b, 0.5f };
    EXPECT_FLOAT_EQ (a.hatDensity + (b.hatDensity - a.hatDensity) * 0.5f, half.blend (&StyleDef::hatDensity));
}
