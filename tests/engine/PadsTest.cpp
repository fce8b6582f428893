/*
 * Checks the performance pads, mostly through a harness that runs the engine one sample per tick
 * at 48 kHz. A tick returns true when a step starts, so loops either count ticks as time or skip
 * ahead to the next step. Pad presses and releases are posted as commands and show their effect in
 * later ticks, read from the engine's state. The last two tests drive the stutter directly,
 * without an engine.
 */
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvelle;
using korvelle::testing::EngineHarness;

TEST (Pads, FillPlaysItsBarPattern)
{
    EngineHarness h;
    h.post (CommandKind::Pad, FillPad, 1);
    h.play();
    for (int n = 0; n < 16;)
    {
        if (! h.tick())
            continue;
        const int p = (int) (h.engine->transport.lastStepIndex % 16);
        const Step& s = h.engine->followUps.lastSteps[DrumTrack];
        // Beats carry drum bits 0 and 1, the other even steps bit 1 alone, and odd steps the tom.
        // The last four steps also ratchet three times.
        const uint16_t expected = p % 4 == 0 ? 0b11 : (p % 2 == 0 ? 0b10 : 1 << Tom);
        EXPECT_EQ (expected, s.drumMask) << p;
        EXPECT_EQ (110, s.velocity);
        EXPECT_EQ (p >= 12 ? 3 : 1, s.ratchet) << p;
        ++n;
    }
}

TEST (Pads, BuildHeldFiveSecondsRatchetsAtFullVelocity)
{
    EngineHarness h;
    h.play();
    h.tick();
    h.post (CommandKind::Pad, BuildDropPad, 1);
    for (int i = 0; i < 5 * 48000; ++i)
        h.tick();
    // Runs on to the next step start, so the step read below was written after the full five
    // seconds.
    while (! h.tick()) {}
    const Step& s = h.engine->followUps.lastSteps[DrumTrack];
    EXPECT_EQ (127, s.velocity);
    EXPECT_EQ (4, s.ratchet);
    // The riser's band-pass sits at 400 + 7000 * 0.625 Hz after 5 s.
    const float ramp = std::min (1.0f, h.engine->pads.buildTime * 0.125f);
    EXPECT_NEAR (4775.0f, 400.0f + 7000.0f * ramp, 5.0f);
    EXPECT_NEAR (std::tan (3.14159265f * (400.0f + 7000.0f * ramp) / 48000.0f), h.engine->pads.riser.filter.g, 1e-6f);
}

TEST (Pads, BuildRampsVelocityAndRatchet)
{
    struct Case { float time; int velocity, ratchet; };
    // Velocity follows 70 + 12 x time, cut to a whole number: 1.9 s gives 92.8, so 92, and 4.75 s
    // gives exactly 127. The ratchet doubles at 2 s and is 4 from 4 s on.
    for (const auto& c : { Case { 0.0f, 70, 1 }, Case { 1.9f, 92, 1 }, Case { 2.0f, 94, 2 }, Case { 4.0f, 118, 4 }, Case { 4.75f, 127, 4 } })
    {
        const Step s = makeBuildStep (3, c.time);
        EXPECT_EQ (c.velocity, s.velocity) << c.time;
        EXPECT_EQ (c.ratchet, s.ratchet) << c.time;
        EXPECT_EQ (1 << Snare, s.drumMask);
    }
}

TEST (Pads, DropSilencesDrumsAcidAndBassForOneBeat)
{
    EngineHarness h;
    // Drums and lead play on all sixteen steps, so a missing hit can only come from the drop.
    for (int k = 0; k < 16; ++k)
    {
        h.step (DrumTrack, k).gate = Note;
        h.step (DrumTrack, k).drumMask = 1 << Rim;
        h.step (LeadTrack, k).gate = Note;
        h.step (LeadTrack, k).noteCount = 1;
        h.step (LeadTrack, k).notes[0] = 72;
    }
    h.play();
    h.post (CommandKind::Pad, BuildDropPad, 1);
    h.stepStarts (2);
    h.post (CommandKind::Pad, BuildDropPad, 0); // drop at the start of the block before step 2
    std::vector<bool> drums, lead;
    for (int n = 0; n < 6;)
    {
        // Cleared before each tick, so an active rim afterwards was struck on this very step and
        // is not still ringing from an earlier one.
        h.engine->mix.drums.voices[Rim].active = 0;
        const size_t offsBefore = h.engine->followUps.leadOffs.size();
        if (! h.tick())
            continue;
        drums.push_back (h.engine->mix.drums.voices[Rim].active != 0);
        lead.push_back (h.engine->followUps.leadOffs.size() > offsBefore);
        ++n;
    }
    // One beat at 120 BPM is four steps: steps 2..5 fall inside it (step 5
    // starts one sample before the beat ends, too close to call in float).
    EXPECT_FALSE (drums[0]);
    EXPECT_FALSE (drums[1]);
    EXPECT_FALSE (drums[2]);
    EXPECT_TRUE (drums[4]);
    EXPECT_TRUE (drums[5]);
    EXPECT_EQ ((std::vector<bool> { true, true, true, true, true, true }), lead) << "the lead plays on";
}

TEST (Pads, DropLevelFallsOverHalfABar)
{
    EngineHarness h;
    h.post (CommandKind::Pad, BuildDropPad, 1);
    h.post (CommandKind::Pad, BuildDropPad, 0);
    long aboveHalf = 0, aboveZero = 0;
    // Longer than the whole fall of 48000 samples. A straight line from 1 to 0 spends half of
    // that, 24000 samples, above 0.5.
    for (int i = 0; i < 60000; ++i)
    {
        h.tick();
        aboveHalf += h.engine->pads.dropLevel > 0.5f ? 1 : 0;
        aboveZero += h.engine->pads.dropLevel > 0.0f ? 1 : 0;
    }
    EXPECT_NEAR (24000.0, (double) aboveHalf, 120.0) << "one beat at 120 BPM (float steps drift a little)";
    EXPECT_NEAR (48000.0, (double) aboveZero, 240.0) << "half a bar";
}

TEST (Pads, StutterLoopsTheLastStretch)
{
    EngineHarness h;
    h.engine->settings.stutRate = 0.5f; // "1/8"
    h.engine->pattern.tempo = 120.0f;
    // With no host tempo the pattern's 120 BPM counts: a beat is 24000 samples and half of it
    // 12000.
    h.hostTempo = 0.0;
    h.tick();
    h.post (CommandKind::Pad, StutterPad, 1);
    h.tick();
    EXPECT_EQ (12000, h.engine->pads.stutter.loopLength);
    EXPECT_TRUE (h.engine->pads.stutter.on);
    EXPECT_TRUE (h.engine->pads.padHeld[5]);

    h.engine->settings.stutRate = 0.125f;
    // A host tempo wins over the pattern's: at 400 BPM a beat is 7200 samples, an eighth of it
    // 900. The pad is pressed again without a release, and the length must still be updated.
    h.hostTempo = 400.0;
    h.tick();
    h.post (CommandKind::Pad, StutterPad, 1);
    h.tick();
    EXPECT_EQ (900, h.engine->pads.stutter.loopLength);
    h.post (CommandKind::Pad, StutterPad, 0);
    h.tick();
    EXPECT_FALSE (h.engine->pads.stutter.on);
}

TEST (Pads, StutterRepeatsCapturedAudioWithFadedEnds)
{
    Stutter st;
    st.prepare (48000.0f);
    for (int i = 0; i < 1000; ++i)
    {
        // Each sample's value is its own index, so the output tells which captured sample is
        // playing; the negated right side would expose swapped channels.
        float l = (float) i, r = -(float) i;
        st.process (l, r);
    }
    st.press (0.125f, 11250.0f); // one eighth of a beat at this tempo is 32 samples
    ASSERT_EQ (32, st.loopLength);
    ASSERT_EQ (968, st.loopStart) << "the 32 newest samples";

    st.mix = 1.0f; // as if the ramp had fully opened
    for (int k = 0; k < 32; ++k)
    {
        float l = 0.0f, r = 0.0f;
        st.process (l, r);
        // Distance to the nearer end of the loop. In a loop this short the fade peaks at 16 / 64 =
        // 0.25 when k is 15, and the last sample is silent.
        const int edge = std::min (k + 1, 32 - (k + 1));
        const float fade = std::min ((float) edge / 64.0f, 1.0f);
        EXPECT_FLOAT_EQ (fade * (float) (968 + k), l) << k;
        EXPECT_FLOAT_EQ (-fade * (float) (968 + k), r) << k;
    }
}

TEST (Pads, StutterRampsInAndOut)
{
    Stutter st;
    st.prepare (48000.0f);
    st.press (0.5f, 120.0f);
    float l = 1.0f, r = 1.0f;
    st.process (l, r);
    EXPECT_FLOAT_EQ (0.01f, st.mix);
    st.release();
    for (int i = 0; i < 2000; ++i)
    {
        // Refilled every time because process overwrites both values in place.
        l = r = 0.5f;
        st.process (l, r);
    }
    EXPECT_LT (st.mix, 0.001f);
    EXPECT_EQ (0.5f, l) << "a closed ramp passes the live signal";
}
