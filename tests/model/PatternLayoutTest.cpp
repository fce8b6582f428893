/*
 * Pins the in-memory bytes of Pattern, Track and Step, so that a field which moves, changes size
 * or gets another default fails a comparison. The first tests view live objects as raw bytes and
 * hold them against literal tables or fixed offsets. The last two turn to the functions that read
 * or reset this data, including reads of values outside the usual range.
 */
#include "model/Pattern.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace korvelle;

namespace
{
    template <typename T>
    const unsigned char* bytesOf (const T& value)
    {
        return reinterpret_cast<const unsigned char*> (&value);
    }
}

TEST (PatternLayout, DefaultStepBytes)
{
    const unsigned char expected[16] = { 0, 0, 0, 0, 0, 0, 0, 0, 0x64, 0x64, 0x01, 0, 0, 0, 0, 0 };
    Step step;
    EXPECT_EQ (0, std::memcmp (bytesOf (step), expected, sizeof expected));
}

TEST (PatternLayout, StepFieldsLandAtTheirOffsetsLittleEndian)
{
    Step s;
    s.noteCount = 3;
    s.notes[0] = 60; s.notes[3] = 72;
    s.gate = Tie; s.accent = 1; s.slide = 1; s.velocity = 127; s.probability = 50; s.ratchet = 4;
    s.drumMask = 0x0102;
    s.drumAccents = 0x8001;
    // memcmp also covers byte 11, which none of the fields set above reaches and which must still
    // read 0. The two drum words go low byte first: 0x0102 is stored as 02, 01.
    const unsigned char expected[16] = { 3, 60, 0, 0, 72, 2, 1, 1, 127, 50, 4, 0, 0x02, 0x01, 0x01, 0x80 };
    EXPECT_EQ (0, std::memcmp (bytesOf (s), expected, sizeof expected));
}

TEST (PatternLayout, DefaultTrackAndPatternBytes)
{
    Pattern p;
    const auto* b = bytesOf (p);
    for (int t = 0; t < kNumTracks; ++t)
    {
        int32_t length;
        // A track is a 4-byte length and 64 steps of 16 bytes, 1028 bytes in all, so the fields
        // after the four tracks begin at 4 * 1028 = 4112.
        std::memcpy (&length, b + 1028 * t, 4);
        EXPECT_EQ (16, length);
        for (int i = 0; i < kMaxSteps; ++i)
        {
            const auto* step = b + 1028 * t + 4 + 16 * i;
            EXPECT_EQ (0x64, step[8]);
            EXPECT_EQ (0x64, step[9]);
            EXPECT_EQ (0x01, step[10]);
            EXPECT_EQ (Rest, step[5]);
        }
    }
    int32_t key, mood;
    float tempo, swing;
    std::memcpy (&key, b + 4112, 4);
    std::memcpy (&mood, b + 4116, 4);
    std::memcpy (&tempo, b + 4120, 4);
    std::memcpy (&swing, b + 4124, 4);
    EXPECT_EQ (9, key);
    EXPECT_EQ (1, mood);
    EXPECT_EQ (128.0f, tempo);
    EXPECT_EQ (0.0f, swing);
}

TEST (PatternLayout, ReadersLimitForeignLengthsAndNoteCounts)
{
    struct Case { int32_t stored; int played; };
    for (const auto& c : { Case { 0, 1 }, Case { -5, 1 }, Case { 1, 1 }, Case { 64, 64 }, Case { 1000, 64 } })
    {
        Track t;
        t.length = c.stored;
        EXPECT_EQ (c.played, playLength (t)) << c.stored;
        EXPECT_EQ (c.stored, t.length) << "stored bytes stay as they came";
    }
    Step s;
    // A count of 255 would index far past the four note slots, so readers get 4.
    s.noteCount = 255;
    EXPECT_EQ (4, validNoteCount (s));
    s.noteCount = 2;
    EXPECT_EQ (2, validNoteCount (s));
}

TEST (PatternLayout, ClearTrackKeepsLength)
{
    Track t;
    t.length = 12;
    t.steps[5].gate = Note;
    t.steps[5].drumMask = 3;
    clearTrack (t);
    EXPECT_EQ (12, t.length);
    const Step cleared;
    EXPECT_EQ (0, std::memcmp (&t.steps[5], &cleared, sizeof (Step)));
}
