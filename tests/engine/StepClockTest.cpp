/*
 * Runs an engine sample by sample through the harness and checks on which sample a step starts and
 * what that start sets off. tick() returns true on the sample where a step begins, after which the
 * tests read the transport, voices and scenes straight from the engine. Pattern and swing values
 * are written before play(), so that step 0 already sees them, and posted commands are followed by
 * a tick before their effect is read.
 */
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvelle;
using korvelle::testing::EngineHarness;

TEST (StepClock, StepsStartOnTheFirstSampleTheirTimeHasCome)
{
    EngineHarness h;
    h.play();
    const auto starts = h.stepStarts (5);
    ASSERT_EQ (5u, starts.size());
    EXPECT_EQ (0, starts[0]) << "a step starts on the first sample after PLAY";
    // One step is a quarter of a beat: 48000 * 60 / 120 / 4 = 6000. The one-sample tolerance
    // covers rounding to whole samples and must not grow with i, so drift fails the later steps.
    for (size_t i = 1; i < starts.size(); ++i)
        EXPECT_NEAR (6000.0 * (double) i, (double) starts[i], 1.0) << "120 BPM at 48 kHz: 6000 samples a step";
}

TEST (StepClock, SwingDelaysOddSteps)
{
    struct Case { float parameter, patternSwing; double delay; };
    // The delay is swing * 0.33 * 6000 samples, so 0.6 gives 1188 and 0.2 gives 396. The third
    // case has both values set and expects 594 from the pattern's 0.3; adding them would give 792,
    // and the parameter alone 198.
    for (const auto& c : { Case { 0.6f, 0.0f, 1188.0 }, Case { 0.0f, 0.2f, 0.2 * 0.33 * 6000.0 }, Case { 0.1f, 0.3f, 0.3 * 0.33 * 6000.0 } })
    {
        EngineHarness h;
        h.engine->settings.swing = c.parameter;
        h.engine->pattern.swing = c.patternSwing;
        h.play();
        const auto starts = h.stepStarts (4);
        ASSERT_EQ (4u, starts.size());
        // A tolerance of 0.0 demands an exact match: swing must not move step 0 by even one
        // sample.
        EXPECT_NEAR (0.0, (double) starts[0], 0.0);
        EXPECT_NEAR (6000.0 + c.delay, (double) starts[1], 1.5) << c.parameter << " " << c.patternSwing;
        EXPECT_NEAR (12000.0, (double) starts[2], 1.0) << "even steps stay on the grid";
        EXPECT_NEAR (18000.0 + c.delay, (double) starts[3], 1.5);
    }
}

TEST (StepClock, RatchetHitsAreEvenlySpaced)
{
    EngineHarness h;
    auto& s = h.step (DrumTrack, 0);
    s.gate = Note;
    s.drumMask = 1;
    s.ratchet = 4;
    h.play();
    std::vector<long> hits;
    for (long i = 0; i < 6000; ++i)
    {
        // The count has to be read before the tick, because a later hit shows only as a drop in
        // ratchetLeft. The first hit comes with the step itself and is caught by the returned
        // flag. The window is one step long, so the hits expected are near 0, 1500, 3000 and 4500.
        const int before = h.engine->followUps.ratchetLeft[DrumTrack];
        const bool started = h.tick();
        if (started || h.engine->followUps.ratchetLeft[DrumTrack] < before)
            hits.push_back (i);
    }
    ASSERT_EQ (4u, hits.size());
    for (size_t i = 1; i < hits.size(); ++i)
        EXPECT_NEAR (1500.0, (double) (hits[i] - hits[i - 1]), 1.0);
}

// The drum track restarts every 16 steps and the acid track every 12, so both are on their first
// step at multiples of 48, the least common multiple.
TEST (StepClock, TracksOfDifferentLengthsRealignEveryFortyEightSteps)
{
    EngineHarness h;
    h.engine->pattern.tracks[DrumTrack].length = 16;
    h.engine->pattern.tracks[AcidTrack].length = 12;
    h.step (DrumTrack, 0).gate = Note;
    h.step (DrumTrack, 0).drumMask = 1;
    h.step (AcidTrack, 0).gate = Note;
    h.step (AcidTrack, 0).notes[0] = 45;
    h.play();

    std::vector<int64_t> together;
    // n counts started steps, not samples, which is why it is raised in the body only after a tick
    // that returned true. The loop therefore sees steps 0 to 99, enough for three meetings.
    for (int n = 0; n < 100;)
    {
        if (! h.tick())
            continue;
        ++n;
        // Read on the very tick that started the step, when a freshly triggered kick is still in
        // its attack.
        const bool kick = h.engine->mix.drums.voices[Kick].ampEnv.stage == AdStage::Attack;
        const bool acid = h.engine->mix.acid.gateOpen > 0.0f && h.engine->followUps.lastSteps[AcidTrack].notes[0] == 45
                          && h.engine->followUps.acidOffAt > h.engine->transport.ownPosition - 1.0 && h.engine->transport.lastStepIndex % 12 == 0;
        if (kick && acid)
            together.push_back (h.engine->transport.lastStepIndex);
    }
    EXPECT_EQ ((std::vector<int64_t> { 0, 48, 96 }), together);
}

TEST (StepClock, QueuedSceneSwitchesAtTheNextBarStart)
{
    EngineHarness h;
    h.post (CommandKind::StoreScene, 2);
    h.tick();
    h.engine->scenes.patterns[2].tracks[LeadTrack].steps[0].notes[3] = 99; // tell the scene apart
    h.play();
    while (h.engine->transport.lastStepIndex < 17)
        h.tick();
    h.post (CommandKind::QueueScene, 2);
    // Steps 16 and 32 are bar starts, so a scene queued at step 17 has to wait 15 steps. The
    // marker note is checked after each sample up to the first one of step 31.
    while (h.engine->transport.lastStepIndex < 31)
    {
        h.tick();
        ASSERT_NE (99, h.engine->pattern.tracks[LeadTrack].steps[0].notes[3]) << "switched early at " << h.engine->transport.lastStepIndex;
    }
    // Stops on the tick that starts step 32, so the new pattern must be in place by that same
    // sample, not one step later.
    while (h.engine->transport.lastStepIndex < 32)
        h.tick();
    EXPECT_EQ (99, h.engine->pattern.tracks[LeadTrack].steps[0].notes[3]);
    EXPECT_EQ (2, h.engine->scenes.current.load());
    EXPECT_EQ (-1, h.engine->scenes.pending.load());
}

TEST (StepClock, SceneQueuedWhileStoppedWaitsForPlay)
{
    EngineHarness h;
    h.post (CommandKind::StoreScene, 5);
    h.tick();
    h.engine->scenes.patterns[5].tempo = 99.0f;
    h.post (CommandKind::QueueScene, 5);
    // Time passing while stopped must not use up the queued scene; it stays pending until a bar
    // start is played.
    for (int i = 0; i < 100; ++i)
        h.tick();
    EXPECT_EQ (5, h.engine->scenes.pending.load());
    h.play();
    h.tick();
    EXPECT_EQ (99.0f, h.engine->pattern.tempo) << "step 0 is a bar start";
}

TEST (StepClock, PlayFollowsTheHostPosition)
{
    struct Case { double hostBeat; int64_t step; };
    // The step is the host beat times four, rounded down: 8.1 gives 32.4 and so 32. Rounding down
    // matters below zero, where -0.3 gives -1.2 and so -2; cutting off the fraction would give -1,
    // and would turn -0.1 into step 0.
    for (const auto& c : { Case { 8.1, 32 }, Case { 6.1, 24 }, Case { -0.3, -2 }, Case { -0.1, -1 } })
    {
        EngineHarness h;
        h.hostPlaying = true;
        h.hostPosition = c.hostBeat;
        for (int i = 0; i < 50; ++i)
            h.tick();
        EXPECT_EQ (Transport::kNoStep, h.engine->transport.lastStepIndex) << "the host's play never starts the instrument";
        h.play();
        // The first tick after PLAY must start a step even though the host stands partway through
        // it.
        EXPECT_TRUE (h.tick());
        EXPECT_EQ (c.step, h.engine->transport.lastStepIndex) << c.hostBeat;
    }
}

TEST (StepClock, NegativeHostPositionsPlayWrappedSteps)
{
    EngineHarness h;
    // Step -2 taken modulo 16 is 14, so the snare sits there. The % operator alone would leave -2,
    // which is no valid step index.
    h.step (DrumTrack, 14).gate = Note;
    h.step (DrumTrack, 14).drumMask = 1 << Snare;
    h.hostPlaying = true;
    h.hostPosition = -0.5; // step -2: the fifteenth step of the bar before
    h.play();
    h.tick();
    EXPECT_EQ (-2, h.engine->transport.lastStepIndex);
    EXPECT_TRUE (h.engine->mix.drums.voices[Snare].active);
    EXPECT_EQ (62, h.engine->published.playStep.load()) << "published modulo 64, never negative";
}

TEST (StepClock, StoppedInstrumentRestartsAtBeatZero)
{
    EngineHarness h;
    h.play();
    // Moves the transport well past beat zero, so that the reset checked below has something to
    // undo.
    h.stepStarts (7);
    h.play(); // stop
    h.tick();
    EXPECT_EQ (Transport::kNoStep, h.engine->transport.lastStepIndex);
    EXPECT_EQ (0.0, h.engine->transport.ownPosition);
    h.play();
    h.tick();
    EXPECT_EQ (0, h.engine->transport.lastStepIndex);
}

TEST (StepClock, TempoFallsBackToThePatternsOwn)
{
    EngineHarness h;
    h.engine->pattern.tempo = 140.0f;
    // A host tempo of 0, 1 or below zero counts as none given. The transport is not playing here,
    // so the tempo has to be refreshed while stopped too.
    for (double hostTempo : { 0.0, 1.0, -5.0 })
    {
        h.hostTempo = hostTempo;
        h.tick();
        EXPECT_EQ (140.0f, h.engine->transport.tempo) << hostTempo;
    }
    h.hostTempo = 90.0;
    h.tick();
    EXPECT_EQ (90.0f, h.engine->transport.tempo);
}
