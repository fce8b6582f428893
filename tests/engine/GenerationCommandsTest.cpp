/*
 * Runs the commands that write music and checks the patterns, sound requests, settings and history
 * they leave behind. What a command writes follows from the settings, the pattern it finds and a
 * random state seeded for it: a Summon brings its own seed, the others take theirs from the
 * running counter. Tests therefore fix the seed or the counter to get the same draws twice, and go
 * through many seeds where a rule must hold whatever is drawn. Results are judged by comparing
 * bytes or by counting gates.
 */
#include "engine/Engine.h"
#include "engine/StyleSoundRequest.h"
#include "generate/MelodyGenerator.h"
#include "generate/StepWriting.h"

#include "support/GeneratorTesting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace korvelle;
using namespace korvelle::testing;

namespace
{
    struct Generation : ::testing::Test
    {
        std::unique_ptr<Engine> engine = std::make_unique<Engine>();

        void SetUp() override { engine->prepare (48000.0); }

        // Queues one command and plays 16 samples with the host stopped. Commands posted earlier
        // but not yet rendered run first, in the same block.
        void run (CommandKind kind, int target = 0)
        {
            engine->postCommand (kind, target);
            float l[16], r[16];
            engine->render (l, r, 16, false, 0.0, 0.0);
        }

        // The next generation reads these. A fusion of 0 takes style a alone and 1 takes style b
        // alone.
        void styles (int a, int b, float fusion)
        {
            engine->settings.styleA = a;
            engine->settings.styleB = b;
            engine->settings.fusion = fusion;
        }

        EngineStatus status() const { return engine->published.status.load(); }
        const Track& track (int t) const { return engine->pattern.tracks[t]; }
    };

    // Compares raw bytes, so patterns that sound alike but differ in a note slot not in use count
    // as different.
    bool same (const Pattern& a, const Pattern& b) { return std::memcmp (&a, &b, sizeof (Pattern)) == 0; }
    bool same (const Track& a, const Track& b) { return std::memcmp (&a, &b, sizeof (Track)) == 0; }
}

TEST_F (Generation, FirstPrepareWritesTheFirstPatternOnce)
{
    EXPECT_TRUE (engine->generated);
    EXPECT_EQ (1u, engine->commandCounter) << "the first generation is not a command";
    EXPECT_EQ (0, engine->history.count);
    EXPECT_NE (0, engine->requests.styleSoundPending.load());
    EXPECT_EQ (32, track (DrumTrack).length);
    EXPECT_EQ (16, track (AcidTrack).length);
    EXPECT_EQ (Note, track (AcidTrack).steps[0].gate);

    const Pattern first = engine->pattern;
    // generated is already set, so preparing again for another rate must not write over the
    // pattern.
    engine->prepare (44100.0);
    EXPECT_TRUE (same (first, engine->pattern)) << "a later prepare keeps the pattern";

    auto other = std::make_unique<Engine>();
    other->prepare (96000.0);
    EXPECT_TRUE (same (first, other->pattern)) << "every new instance starts from the same pattern";
}

TEST_F (Generation, SameSeedSameSettingsSamePattern)
{
    auto other = std::make_unique<Engine>();
    other->prepare (48000.0);
    for (Engine* e : { engine.get(), other.get() })
    {
        e->settings.styleA = 7;
        e->settings.styleB = 12;
        // A fusion between 0 and 1 leaves both styles in play, so a match also covers the choices
        // made between them.
        e->settings.fusion = 0.6f;
        e->settings.chaos = 0.8f;
        e->commandCounter = 500; // histories differ; the seed decides
    }
    other->commandCounter = 3;
    run (CommandKind::Summon, 4242);
    other->postCommand (CommandKind::Summon, 4242);
    float l[16], r[16];
    other->render (l, r, 16, false, 0.0, 0.0);

    EXPECT_TRUE (same (engine->pattern, other->pattern));
    EXPECT_EQ (engine->requests.styleSoundPending.load(), other->requests.styleSoundPending.load());
    EXPECT_EQ (engine->settings.mood, other->settings.mood);
    EXPECT_EQ (status(), (EngineStatus { StatusCode::Summoned }));
}

TEST_F (Generation, AcidStyleAloneDecidesEverything)
{
    styles (0, 6, 0.0f);
    for (int seed = 1; seed <= 200; ++seed)
    {
        run (CommandKind::Summon, seed);
        EXPECT_EQ (1, engine->settings.mood);
        const float tempo = engine->pattern.tempo;
        EXPECT_TRUE (tempo >= 124.0f && tempo <= 133.0f && tempo == (float) (int) tempo) << tempo;
        EXPECT_EQ (0.0f, engine->pattern.swing);
        EXPECT_EQ (packStyleSounds (0, 0), engine->requests.styleSoundPending.load());

        // Bass shape 0 (kick-following roots on the quarters) and a one-note
        // melody of 32 steps as the lead.
        for (int i = 0; i < 32; i += 4)
            EXPECT_EQ (Note, track (BassTrack).steps[i].gate);
        EXPECT_EQ (32, track (LeadTrack).length);
        for (const auto& s : track (LeadTrack).steps)
            EXPECT_LE (s.noteCount, 1);
    }
}

TEST_F (Generation, BigBeatAlwaysStabsWithoutSevenths)
{
    styles (5, 8, 0.0f);
    engine->settings.mood = 2; // the style's own mood replaces it
    for (int seed = 1; seed <= 100; ++seed)
    {
        run (CommandKind::Summon, seed);
        EXPECT_EQ (6, engine->settings.mood);
        EXPECT_EQ (0, countGates (track (LeadTrack), Tie));
        for (int i = 0; i < 32; ++i)
        {
            const Step& s = track (LeadTrack).steps[i];
            if (s.gate == Note)
            {
                // Three notes make a plain chord; a seventh would be a fourth note.
                EXPECT_EQ (3, s.noteCount);
                // Stabs fall on steps 0, 3 and 6 of each group of eight, so on 0, 3, 6, 8, 11, 14
                // and so on up to 30.
                EXPECT_TRUE (i % 8 == 0 || i % 8 == 3 || i % 8 == 6);
            }
        }
    }
}

TEST_F (Generation, FusionOneTakesOnlyStyleB)
{
    styles (0, 9, 1.0f);
    for (int seed = 1; seed <= 100; ++seed)
    {
        run (CommandKind::Summon, seed);
        // The mood and swing come from the style table, so these checks follow a change there; the
        // tempo limits are fixed here and do not.
        EXPECT_EQ (kStyles[9].moodIndex, engine->settings.mood);
        EXPECT_GE (engine->pattern.tempo, 86.0f);
        EXPECT_LE (engine->pattern.tempo, 103.0f);
        EXPECT_EQ (kStyles[9].swingAmount, engine->pattern.swing);
        EXPECT_EQ (packStyleSounds (9, 9), engine->requests.styleSoundPending.load());
    }
}

TEST_F (Generation, DiceNeverTouchTempoOrSwing)
{
    styles (10, 3, 0.5f);
    run (CommandKind::Summon, 77);
    const float tempo = engine->pattern.tempo;
    const float swing = engine->pattern.swing;
    // count is the number of variations a dice command picks from and track the one it may write;
    // -1 stands for the melody dice, which may change lead or bass.
    struct Case { CommandKind kind; StatusCode code; int count; int track; };
    const Case cases[] = {
        { CommandKind::DiceDrums, StatusCode::DrumDice, 5, DrumTrack },
        { CommandKind::DiceAcid, StatusCode::AcidDice, 5, AcidTrack },
        { CommandKind::DiceMelody, StatusCode::MelodyDice, 3, -1 },
    };
    for (const auto& c : cases)
    {
        bool seen[5] = {};
        // The counter moves on with each command, so each pass draws anew. The Summon above fixed
        // where it starts, so the 60 results are the same in every run and do not fail by chance.
        for (int i = 0; i < 60; ++i)
        {
            const Pattern before = engine->pattern;
            run (c.kind);
            EXPECT_EQ (tempo, engine->pattern.tempo);
            EXPECT_EQ (swing, engine->pattern.swing);
            ASSERT_EQ (c.code, status().code);
            const int which = status().argument;
            // Stops the test on failure, because which is the index into seen just below.
            ASSERT_LT (which, c.count);
            seen[which] = true;
            for (int t = 0; t < kNumTracks; ++t)
            {
                const bool mayChange = c.track >= 0 ? t == c.track : (t == LeadTrack || t == BassTrack);
                if (! mayChange)
                    EXPECT_TRUE (same (before.tracks[t], engine->pattern.tracks[t])) << "variation " << which << " changed track " << t;
            }
        }
        for (int v = 0; v < c.count; ++v)
            EXPECT_TRUE (seen[v]) << "variation " << v;
    }
}

TEST_F (Generation, NewSoundLeavesPatternAndHistory)
{
    run (CommandKind::Summon, 5);
    const Pattern summoned = engine->pattern;
    run (CommandKind::DiceAcid);
    const Pattern diced = engine->pattern;
    const int count = engine->history.count;

    bool kinds[4] = {};
    for (int i = 0; i < 80; ++i)
    {
        run (CommandKind::NewSound);
        EXPECT_EQ (status(), (EngineStatus { StatusCode::NewSound }));
        const int code = engine->requests.soundRequest.load();
        const bool valid = (code >= 1 && code <= 5) || (code >= 100 && code <= 104) || (code >= 200 && code <= 206)
                           || (code >= 300 && code <= 399);
        EXPECT_TRUE (valid) << code;
        // The hundreds pick the flag: code 3 sets kinds[0], 104 sets kinds[1], 206 sets kinds[2]
        // and 399 sets kinds[3].
        kinds[code / 100 == 0 ? 0 : code / 100] = true;
    }
    for (bool k : kinds)
        EXPECT_TRUE (k) << "kits, bass, lead and acid sounds all come up";
    EXPECT_TRUE (same (diced, engine->pattern));
    EXPECT_EQ (count, engine->history.count);

    // The newest entry is still the one from DiceAcid. Had NewSound recorded anything, this undo
    // would return the diced pattern.
    run (CommandKind::Undo);
    EXPECT_TRUE (same (summoned, engine->pattern)) << "undo takes back the re-roll before the new sounds";
}

TEST_F (Generation, AllDiceRecordsFourStepsBack)
{
    run (CommandKind::Summon, 9);
    const Pattern start = engine->pattern;
    const uint32_t counter = engine->commandCounter;
    const int count = engine->history.count;

    run (CommandKind::AllDice);
    EXPECT_EQ (status(), (EngineStatus { StatusCode::AllDice }));
    // AllDice records the start itself, then each dice records before it writes. From oldest to
    // newest the entries are: start, start, after the drums, after drums and acid. The undos below
    // take them from the back.
    EXPECT_EQ (count + 4, engine->history.count);
    EXPECT_EQ (counter + 4, engine->commandCounter) << "three complete commands inside, each seeded";

    run (CommandKind::Undo);
    const Pattern afterDrumsAndAcid = engine->pattern;
    EXPECT_TRUE (same (start.tracks[LeadTrack], afterDrumsAndAcid.tracks[LeadTrack])
                 || same (start.tracks[BassTrack], afterDrumsAndAcid.tracks[BassTrack]))
        << "the first undo takes back the melody re-roll";
    run (CommandKind::Undo);
    EXPECT_TRUE (same (start.tracks[AcidTrack], engine->pattern.tracks[AcidTrack]));
    run (CommandKind::Undo);
    EXPECT_TRUE (same (start, engine->pattern));
    run (CommandKind::Undo);
    EXPECT_TRUE (same (start, engine->pattern)) << "the fourth undo restores the same pattern once more";
}

TEST_F (Generation, AllDiceEqualsTheThreeDiceInARow)
{
    auto other = std::make_unique<Engine>();
    other->prepare (48000.0);
    run (CommandKind::Summon, 31);
    other->postCommand (CommandKind::Summon, 31);
    other->postCommand (CommandKind::Undo); // keeps the counters in step: AllDice is one command more
    other->postCommand (CommandKind::Redo);
    float l[16], r[16];
    other->render (l, r, 16, false, 0.0, 0.0);
    // Stops here if the two differ, since equal dice on unequal patterns would prove nothing.
    ASSERT_TRUE (same (engine->pattern, other->pattern));

    // AllDice itself takes one counter value, so the three inside it start one later.
    engine->commandCounter = 100;
    // AllDice raises 100 to 101, and its three dice then use 102, 103 and 104. Starting from 101,
    // the separate dice use the same three values.
    other->commandCounter = 101;
    run (CommandKind::AllDice);
    for (auto kind : { CommandKind::DiceDrums, CommandKind::DiceAcid, CommandKind::DiceMelody })
        other->postCommand (kind);
    other->render (l, r, 16, false, 0.0, 0.0);
    EXPECT_TRUE (same (engine->pattern, other->pattern));
}

TEST_F (Generation, MakeMelodyUsesShapeAndDensity)
{
    run (CommandKind::Summon, 3);
    const Pattern summoned = engine->pattern;
    engine->settings.density = 0.1f;
    // Set to 40 before both melodies, so both get the same seed while the density differs.
    engine->commandCounter = 40;
    run (CommandKind::MakeMelody, ArpeggioShape);
    EXPECT_EQ (status(), (EngineStatus { StatusCode::MadeMelody }));
    // A copy is needed: track returns a reference into the playing pattern, which the next command
    // overwrites.
    const Track sparse = track (LeadTrack);
    EXPECT_TRUE (same (summoned.tracks[DrumTrack], track (DrumTrack)));

    engine->settings.density = 0.9f;
    engine->commandCounter = 40;
    run (CommandKind::MakeMelody, ArpeggioShape);
    EXPECT_GT (countGates (track (LeadTrack), Note), countGates (sparse, Note));

    // The density does not reach a full generation.
    engine->settings.density = 0.0f;
    run (CommandKind::Summon, 8);
    const Pattern low = engine->pattern;
    engine->settings.density = 1.0f;
    run (CommandKind::Summon, 8);
    EXPECT_TRUE (same (low, engine->pattern));
}

TEST_F (Generation, PhrasesAuditionAndKeep)
{
    run (CommandKind::Summon, 12);
    const Track lead = track (LeadTrack);
    const int count = engine->history.count;

    run (CommandKind::NextPhrases);
    EXPECT_EQ (status(), (EngineStatus { StatusCode::NextPhrases }));
    EXPECT_TRUE (engine->phrases.active);
    EXPECT_EQ (0, engine->phrases.index);
    EXPECT_EQ (count, engine->history.count) << "no history for the audition";
    EXPECT_TRUE (same (lead, track (LeadTrack)));
    const Track mirror = engine->phrases.candidates[0];

    // The index is still 0, so candidate 0 goes to the lead; the old pattern is recorded first,
    // which is what the undo below brings back.
    run (CommandKind::KeepPhrase);
    EXPECT_EQ (status(), (EngineStatus { StatusCode::Kept }));
    EXPECT_FALSE (engine->phrases.active);
    EXPECT_TRUE (same (mirror, track (LeadTrack))) << "without a TRY the mirror is kept";

    run (CommandKind::Undo);
    EXPECT_TRUE (same (lead, track (LeadTrack)));
}

TEST_F (Generation, NextPhrasePadStartsThenCycles)
{
    run (CommandKind::Summon, 21);
    // Press and release run in one block. The press starts the audition at index 0; a release that
    // counted too would already have moved it to 1.
    engine->postCommand (CommandKind::Pad, NextPhrasePad, 1);
    run (CommandKind::Pad, NextPhrasePad); // and released
    EXPECT_TRUE (engine->phrases.active);
    EXPECT_EQ (0, engine->phrases.index);
    EXPECT_EQ (status(), (EngineStatus { StatusCode::NextPhrases }));
    // Kept to show whether a later press writes new candidates instead of stepping to the next
    // one.
    const Track first = engine->phrases.candidates[1];

    // The third press wraps from 2, the last phrase, back to 0.
    for (int expected : { 1, 2, 0 })
    {
        engine->postCommand (CommandKind::Pad, NextPhrasePad, 1);
        engine->postCommand (CommandKind::Pad, NextPhrasePad, 0);
        float l[16], r[16];
        engine->render (l, r, 16, false, 0.0, 0.0);
        EXPECT_EQ (expected, engine->phrases.index);
    }
    EXPECT_TRUE (same (first, engine->phrases.candidates[1])) << "cycling keeps the candidates";

    run (CommandKind::Summon, 22);
    EXPECT_TRUE (engine->phrases.active) << "a new generation leaves the audition as it was";
}

TEST_F (Generation, ForeignTrackLengthsCountAsOneOrSixtyFour)
{
    // A loaded pattern may claim any length. Every command and the sequencer
    // must treat it exactly as the nearest length that exists, 1 or 64: the
    // same steps written, the same draws taken, the same sound. Lengths near
    // INT32_MIN once overflowed the phrase generator's arithmetic.
    struct Case { int32_t stored; int32_t counts; };
    // Lengths 0 and 65 are the nearest on either side of the valid 1 to 64; the INT32 limits are
    // the farthest.
    const Case cases[] = {
        { INT32_MIN, 1 }, { -715827883, 1 }, { -1, 1 }, { 0, 1 },
        { 65, 64 }, { 1000, 64 }, { INT32_MAX, 64 },
    };
    // NextPhrases comes first so that the try and the keep have an audition to act on. The dice
    // are repeated because each roll gets a new seed and may pick another variation.
    const CommandKind commands[] = {
        CommandKind::NextPhrases, CommandKind::TryPhrase, CommandKind::KeepPhrase,
        CommandKind::DiceDrums, CommandKind::DiceDrums, CommandKind::DiceDrums, CommandKind::DiceDrums,
        CommandKind::DiceDrums, CommandKind::DiceDrums, CommandKind::DiceDrums, CommandKind::DiceDrums,
        CommandKind::DiceAcid, CommandKind::DiceAcid, CommandKind::DiceAcid, CommandKind::DiceAcid,
        CommandKind::DiceAcid, CommandKind::DiceAcid, CommandKind::DiceAcid, CommandKind::DiceAcid,
        CommandKind::DiceMelody, CommandKind::DiceMelody, CommandKind::DiceMelody, CommandKind::NextPhrases,
    };
    // Leaves the length out, because it differs between the two engines on purpose.
    auto sameSteps = [] (const Track& a, const Track& b) { return std::memcmp (a.steps, b.steps, sizeof a.steps) == 0; };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        std::unique_ptr<Engine> engines[2] = { std::make_unique<Engine>(), std::make_unique<Engine>() };
        for (int k = 0; k < 2; ++k)
        {
            Engine& e = *engines[k];
            e.prepare (48000.0);
            e.postCommand (CommandKind::Summon, 77);
            float l[16], r[16];
            e.render (l, r, 16, false, 0.0, 0.0);
            for (auto& t : e.pattern.tracks)
            {
                // Notes everywhere, so a step read or skipped shows.
                for (int i = 0; i < kMaxSteps; ++i)
                    if (t.steps[i].gate == Rest && i % 3 == 0)
                        writeNote (t.steps[i], 40 + i);
                // Engine 0 gets the foreign length and engine 1 the one it counts as; all else is
                // equal.
                t.length = k == 0 ? c.stored : c.counts;
            }
            // Queued here and carried out at the start of the first block below, so the sequencer
            // is running through every command.
            e.postCommand (CommandKind::PlayStop);
        }

        for (auto kind : commands)
        {
            std::vector<float> sound[2];
            for (int k = 0; k < 2; ++k)
            {
                Engine& e = *engines[k];
                e.postCommand (kind, kind == CommandKind::TryPhrase ? 2 : 0);
                // The 23 blocks of 2048 samples make 47104 in all, nearly one second of playing at
                // 48 kHz, so the sequencer reads the odd lengths as well.
                std::vector<float> r (2048);
                sound[k].resize (2048);
                e.render (sound[k].data(), r.data(), 2048, false, 0.0, 0.0);
            }
            const Engine& a = *engines[0];
            const Engine& b = *engines[1];
            for (int t = 0; t < kNumTracks; ++t)
                EXPECT_TRUE (sameSteps (a.pattern.tracks[t], b.pattern.tracks[t])) << "track " << t << " after " << (int) kind;
            for (int p = 0; p < kNumPhrases; ++p)
                EXPECT_TRUE (sameSteps (a.phrases.candidates[p], b.phrases.candidates[p])) << "phrase " << p << " after " << (int) kind;
            // Seeding happens per command, so a single extra or missing draw shows in the state
            // right after it.
            EXPECT_EQ (a.rngState, b.rngState) << "the same draws after " << (int) kind;
            EXPECT_EQ (sound[0], sound[1]) << "the same sound after " << (int) kind;
        }
    }
}
