/*
 * Queues commands, renders a block so that the engine carries them out in posting order, and
 * checks what they leave in the pattern, history, scenes, phrases, pads and status. Nothing posted
 * takes effect before render runs; a few tests call seeding, execution or pushHistory directly to
 * look at one stage alone. The fixture's engine is already prepared and holds a generated first
 * pattern, so many tests mark it, save a value from it or write their own step before judging a
 * change.
 */
#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace korvelle;

namespace
{
    struct EngineFixture : ::testing::Test
    {
        std::unique_ptr<Engine> engine = std::make_unique<Engine>();

        void SetUp() override { engine->prepare (48000.0); }

        void post (CommandKind kind, int target = 0, int position = 0, int row = 0)
        {
            engine->postCommand (kind, target, position, row);
        }

        // The buffers hold 64 samples, so samples must not exceed that; 0 runs the queued commands
        // without rendering any audio. The host is passed as stopped.
        void runBlock (int samples = 64)
        {
            float l[64], r[64];
            engine->render (l, r, samples, false, 0.0, 0.0);
        }

        // Marks the playing pattern so each version can be told apart.
        void stamp (Engine& e, int value) { e.pattern.tracks[AcidTrack].steps[0].notes[1] = (uint8_t) value; }
        int stampOf (const Pattern& p) const { return p.tracks[AcidTrack].steps[0].notes[1]; }

        EngineStatus status() const { return engine->published.status.load(); }
    };

    bool samePattern (const Pattern& a, const Pattern& b)
    {
        return std::memcmp (&a, &b, sizeof (Pattern)) == 0;
    }
}

TEST (EngineState, ConstructedEngineStartsBlank)
{
    // Built without the fixture, because prepare would already have written a pattern into it.
    const auto engine = std::make_unique<Engine>();
    EXPECT_EQ (625341585u, engine->rngState);
    EXPECT_EQ (1u, engine->commandCounter);
    EXPECT_EQ (-1, engine->scenes.pending.load());
    EXPECT_EQ (-1, engine->phrases.index);
    EXPECT_EQ (EngineStatus { StatusCode::Summoned }, engine->published.status.load());
    EXPECT_FALSE (engine->transport.running);
    EXPECT_FALSE (engine->generated);
    for (const auto& t : engine->pattern.tracks)
    {
        EXPECT_EQ (16, t.length);
        for (const auto& s : t.steps)
            EXPECT_EQ (Rest, s.gate);
    }
}

TEST_F (EngineFixture, RingHoldsSixtyThreeCommands)
{
    int accepted = 0;
    for (int i = 0; i < 65; ++i)
        accepted += engine->postCommand (CommandKind::PlayStop) ? 1 : 0;
    EXPECT_EQ (63, accepted);
    const uint32_t before = engine->commandCounter;
    runBlock();
    // Each command carried out raises the counter by one, so its growth shows that 63 ran.
    EXPECT_EQ (before + 63, engine->commandCounter);
    EXPECT_TRUE (engine->transport.running) << "63 toggles leave the transport running";
    EXPECT_TRUE (engine->postCommand (CommandKind::PlayStop)) << "drained ring accepts again";
}

TEST_F (EngineFixture, SeedingFollowsKindAndCounter)
{
    struct Case { int kind; int target; uint32_t counterBefore; uint32_t state; uint32_t counterAfter; };
    // rngState = kind XOR (counter + 1) * 0x9E3779B9, with a Summon's non-zero target replacing the counter.
    const Case cases[] = {
        { 11, 0, 1, 11u ^ (2u * 2654435769u), 2 },
        { 1, 0, 5, 1u ^ (6u * 2654435769u), 6 },
        { 1, 1234, 5, 1u ^ (1235u * 2654435769u), 1235 },
        { 2, 1234, 5, 2u ^ (6u * 2654435769u), 6 },   // only a Summon takes a seed
        { 99, 0, 7, 99u ^ (8u * 2654435769u), 8 },    // unknown kinds still advance the counter
    };
    for (const auto& c : cases)
    {
        engine->commandCounter = c.counterBefore;
        engine->seedForCommand ({ c.kind, c.target, 0, 0 });
        EXPECT_EQ (c.state, engine->rngState) << c.kind;
        EXPECT_EQ (c.counterAfter, engine->commandCounter) << c.kind;
    }
}

TEST_F (EngineFixture, SeedingNeverLeavesAZeroState)
{
    // kind == h makes the XOR zero; the state must become 1.
    const uint32_t h = (41u + 1u) * 2654435769u;
    // Seeding raises 41 to 42, which makes the product equal to h. No command has this kind, so
    // nothing draws from the state before it is checked.
    engine->commandCounter = 41;
    engine->executeCommand ({ static_cast<int32_t> (h), 0, 0, 0 });
    EXPECT_EQ (1u, engine->rngState);
}

TEST_F (EngineFixture, IdenticalSequencesGiveIdenticalPatterns)
{
    auto other = std::make_unique<Engine>();
    other->prepare (48000.0);
    for (Engine* e : { engine.get(), other.get() })
    {
        // The seed sets both counters to the same value, so the commands after it are seeded alike
        // on both engines.
        e->postCommand (CommandKind::Summon, 777);
        e->postCommand (CommandKind::EditStep, 1, 3, 2);
        e->postCommand (CommandKind::EditStep, 0, 0, 0);
        e->postCommand (CommandKind::StoreScene, 2);
        float l[16], r[16];
        e->render (l, r, 16, false, 0.0, 0.0);
    }
    EXPECT_TRUE (samePattern (engine->pattern, other->pattern));
    EXPECT_EQ (engine->rngState, other->rngState);
    EXPECT_EQ (engine->commandCounter, other->commandCounter);
}

TEST_F (EngineFixture, SeventeenPushesKeepSixteenUndos)
{
    for (int i = 1; i <= 17; ++i)
    {
        stamp (*engine, i);
        engine->pushHistory();
    }
    // Stamp 18 is playing but never pushed, so the first undo must give 17, not 18.
    stamp (*engine, 18);
    EXPECT_EQ (16, engine->history.count);

    // The oldest (stamp 1) was overwritten; undos walk back 17, 16, ..., 2.
    for (int expected = 17; expected >= 2; --expected)
    {
        post (CommandKind::Undo);
        runBlock();
        EXPECT_EQ (expected, stampOf (engine->pattern));
    }
    EXPECT_EQ (status(), (EngineStatus { StatusCode::Undone }));
    post (CommandKind::Undo);
    runBlock();
    EXPECT_EQ (2, stampOf (engine->pattern)) << "an empty history changes nothing";
    EXPECT_EQ (0, engine->history.count);
    EXPECT_EQ (status(), (EngineStatus { StatusCode::Undone }));
}

TEST_F (EngineFixture, RedoRestoresAndRecordsTheUndonePattern)
{
    stamp (*engine, 1);
    engine->pushHistory();
    stamp (*engine, 2);

    post (CommandKind::Undo);
    runBlock();
    EXPECT_EQ (1, stampOf (engine->pattern));

    post (CommandKind::Redo);
    runBlock();
    EXPECT_EQ (2, stampOf (engine->pattern));
    EXPECT_EQ (status(), (EngineStatus { StatusCode::Redone }));
    EXPECT_EQ (1, engine->history.count);
    // write is the slot the next entry goes to, so the newest one is just behind it; adding 15
    // modulo 16 steps back one and turns slot 0 into 15.
    EXPECT_EQ (1, stampOf (engine->history.entries[(engine->history.write + 15) % 16])) << "the undone-to pattern is the newest entry";

    // A new stamp tells a redo that does nothing from one that brings stamp 2 back.
    stamp (*engine, 3);
    post (CommandKind::Redo);
    runBlock();
    EXPECT_EQ (3, stampOf (engine->pattern)) << "a second redo does nothing";
}

TEST_F (EngineFixture, TempoIsSetInTenthsAndADragIsOneStepOfTheHistory)
{
    const float before = engine->pattern.tempo;
    const int32_t entries = engine->history.count;
    // A drag: its first move begins the change, the others go on with it.
    post (CommandKind::SetTempo, 1405, 0, 1);
    post (CommandKind::SetTempo, 1410, 0, 0);
    post (CommandKind::SetTempo, 1287, 0, 0);
    runBlock();
    // 1287 tenths is 128.7, which a float cannot hold exactly, hence the tolerant comparison.
    EXPECT_FLOAT_EQ (128.7f, engine->pattern.tempo);
    EXPECT_EQ (entries + 1, engine->history.count);
    EXPECT_EQ (status(), (EngineStatus { StatusCode::TempoSet }));

    post (CommandKind::Undo);
    runBlock();
    EXPECT_EQ (before, engine->pattern.tempo) << "one undo takes the whole drag back";

    struct Case { int tenths; float tempo; };
    // Tempo is held between 30 and 999: 299 tenths is 29.9 and is raised to 30, 9990 lies exactly
    // on the upper limit, and 123456 is cut to 999.
    for (const Case c : { Case { 10, 30.0f }, Case { 299, 30.0f }, Case { 9990, 999.0f }, Case { 123456, 999.0f }, Case { -5, 30.0f } })
    {
        post (CommandKind::SetTempo, c.tenths, 0, 1);
        runBlock();
        EXPECT_EQ (c.tempo, engine->pattern.tempo) << c.tenths;
    }
}

TEST_F (EngineFixture, AnyPushMakesRedoUnavailable)
{
    const unsigned maskBefore = engine->pattern.tracks[DrumTrack].steps[0].drumMask;
    engine->pushHistory();
    // This undo makes a redo available; the edit after it pushes the history and so takes the redo
    // away before it is asked for.
    post (CommandKind::Undo);
    post (CommandKind::EditStep, 0, 0, 0);
    post (CommandKind::Redo);
    runBlock();
    EXPECT_FALSE (engine->history.redoAvailable);
    // Editing row 0 flips bit 0 whatever the generated mask was. A redo that still worked would
    // bring back maskBefore.
    EXPECT_EQ (maskBefore ^ 1u, engine->pattern.tracks[DrumTrack].steps[0].drumMask) << "redo did not undo the edit";
}

TEST_F (EngineFixture, QueueSceneStoresIntoAnEmptySlotFirst)
{
    stamp (*engine, 5);
    post (CommandKind::QueueScene, 3);
    runBlock();
    EXPECT_TRUE (engine->scenes.used[3]);
    EXPECT_TRUE (samePattern (engine->scenes.patterns[3], engine->pattern));
    EXPECT_EQ (3, engine->scenes.pending.load());
    EXPECT_EQ (status(), (EngineStatus { StatusCode::NextBar, 3 }));

    // A used slot keeps what it holds.
    stamp (*engine, 6);
    post (CommandKind::QueueScene, 3);
    runBlock();
    EXPECT_EQ (5, stampOf (engine->scenes.patterns[3]));
}

TEST_F (EngineFixture, StoreSceneAndOutOfRangeSlots)
{
    stamp (*engine, 9);
    post (CommandKind::StoreScene, 7);
    // Slots run from 0 to 7, so 8 and -1 lie just outside; both are dropped and the status stays
    // that of slot 7.
    post (CommandKind::StoreScene, 8);
    post (CommandKind::QueueScene, -1);
    runBlock();
    EXPECT_TRUE (engine->scenes.used[7]);
    EXPECT_EQ (9, stampOf (engine->scenes.patterns[7]));
    EXPECT_EQ (7, engine->scenes.current.load());
    EXPECT_EQ (-1, engine->scenes.pending.load());
    EXPECT_EQ (status(), (EngineStatus { StatusCode::Stored, 7 }));
}

TEST_F (EngineFixture, EditStepOnDrums)
{
    post (CommandKind::EditStep, 0, 64 + 5, 3); // step taken mod 64
    runBlock();
    // 69 mod 64 is 5. That step holds no drums in the first pattern, which is the same for each
    // new engine, so the mask is just bit 3.
    auto& s = engine->pattern.tracks[DrumTrack].steps[5];
    EXPECT_EQ (1u << 3, s.drumMask);
    EXPECT_EQ (Note, s.gate);
    EXPECT_EQ (1, engine->history.count);

    post (CommandKind::EditStep, 0, 5, 3);
    runBlock();
    EXPECT_EQ (0u, s.drumMask);
    EXPECT_EQ (Rest, s.gate) << "removing the last drum rests the step";
    EXPECT_EQ (status(), (EngineStatus { StatusCode::Summoned })) << "editing leaves the status";
}

TEST_F (EngineFixture, EditStepOnPitchedTracks)
{
    // Key A (9), mood ACID: degrees 0, 3, 5, 7, 10.
    struct Case { int track, row, note; };
    // The note is the key 9, plus 24, 12 or 48 for tracks 1, 2 and 3, plus the row's degree. Row 7
    // on track 3 passes the five degrees once, landing on degree 5 an octave up: 9 + 48 + 12 + 5 =
    // 74.
    const Case cases[] = {
        { 1, 0, 9 + 24 },
        { 1, 2, 9 + 24 + 5 },
        { 2, 4, 9 + 12 + 10 },
        { 3, 5, 9 + 48 + 12 },     // row past the scale wraps up an octave
        { 3, 7, 9 + 48 + 12 + 5 },
    };
    for (const auto& c : cases)
    {
        auto& s = engine->pattern.tracks[c.track].steps[10];
        // Starts from a Tie, not a Rest, and with unusual values, so it shows which fields a new
        // note overwrites and which survive.
        s = Step {};
        s.gate = Tie;
        s.probability = 40;
        s.ratchet = 3;
        s.accent = 1;
        post (CommandKind::EditStep, c.track, 10, c.row);
        runBlock();
        EXPECT_EQ (Note, s.gate);
        EXPECT_EQ (c.note, s.notes[0]) << c.track << " " << c.row;
        EXPECT_EQ (1, s.noteCount);
        EXPECT_EQ (0, s.accent);
        EXPECT_EQ (100, s.velocity);
        EXPECT_EQ (40, s.probability) << "probability is kept";
        EXPECT_EQ (3, s.ratchet) << "ratchet is kept";

        post (CommandKind::EditStep, c.track, 10, c.row);
        runBlock();
        EXPECT_EQ (Rest, s.gate);
        EXPECT_EQ (c.note, s.notes[0]) << "a Note step only becomes a Rest";
    }
}

TEST_F (EngineFixture, OutOfRangeArgumentsAreIgnored)
{
    const Pattern before = engine->pattern;
    post (CommandKind::EditStep, 4, 0, 0);
    post (CommandKind::EditStep, -1, 0, 0);
    post (CommandKind::EditStep, 0, 0, 8);
    post (CommandKind::Pad, kNumPads, 1);
    post (CommandKind::Pad, -1, 1);
    // The audition is switched on by hand so that the index 3, one past the last phrase, is what
    // gets TryPhrase refused.
    engine->phrases.active = true;
    engine->phrases.index = 0;
    post (CommandKind::TryPhrase, 3);
    runBlock();
    EXPECT_TRUE (samePattern (before, engine->pattern));
    EXPECT_EQ (0, engine->history.count);
    EXPECT_EQ (0, engine->phrases.index);
    for (bool held : engine->pads.padHeld)
        EXPECT_FALSE (held);
}

TEST_F (EngineFixture, TryAndKeepPhrase)
{
    post (CommandKind::TryPhrase, 1);
    runBlock();
    EXPECT_EQ (-1, engine->phrases.index) << "only while auditioning";

    engine->phrases.active = true;
    engine->phrases.index = 0;
    // A length of 24 and a note on step 1 mark this candidate, so the lead track shows whether it
    // was the one copied.
    engine->phrases.candidates[2].length = 24;
    engine->phrases.candidates[2].steps[1].gate = Note;
    post (CommandKind::TryPhrase, 2);
    runBlock();
    EXPECT_EQ (2, engine->phrases.index);
    EXPECT_EQ (status(), (EngineStatus { StatusCode::Trying, 2 }));

    post (CommandKind::KeepPhrase);
    runBlock();
    EXPECT_EQ (24, engine->pattern.tracks[LeadTrack].length);
    EXPECT_EQ (Note, engine->pattern.tracks[LeadTrack].steps[1].gate);
    EXPECT_FALSE (engine->phrases.active);
    EXPECT_EQ (-1, engine->phrases.index);
    EXPECT_EQ (1, engine->history.count);
    EXPECT_EQ (status(), (EngineStatus { StatusCode::Kept }));
}

TEST_F (EngineFixture, PadsFlipMutesAndHoldPerformancePads)
{
    post (CommandKind::Pad, MuteBassPad, 1);
    // A mute flips on the press alone; if the release flipped it too, the track would be unmuted
    // again.
    post (CommandKind::Pad, MuteBassPad, 0);
    post (CommandKind::Pad, FillPad, 1);
    post (CommandKind::Pad, BuildDropPad, 1);
    runBlock();
    EXPECT_TRUE (engine->pads.muted[2]);
    EXPECT_FALSE (engine->pads.padHeld[2]) << "mute pads leave padHeld alone";
    EXPECT_TRUE (engine->pads.fillActive);
    EXPECT_TRUE (engine->pads.padHeld[4]);
    EXPECT_TRUE (engine->pads.buildActive);

    post (CommandKind::Pad, BuildDropPad, 0);
    // With no samples rendered, dropLevel is read as the release set it, before any audio can move
    // it.
    runBlock (0);
    EXPECT_FALSE (engine->pads.buildActive);
    EXPECT_EQ (1.0f, engine->pads.dropLevel);
    EXPECT_FALSE (engine->pads.padHeld[6]);
}

