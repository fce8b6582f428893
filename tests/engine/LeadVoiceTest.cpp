/*
 * Exercises the lead voices straight through their pool, with no engine around them. A test
 * triggers notes, renders some samples to move the envelopes and pitch along, and then inspects
 * either the voices' fields or the sound itself. The pool carries all state from one render to the
 * next, while the settings are handed in on every call, so a test can change them in mid-note.
 * Envelope stages appear as bare numbers: 1 is the attack, 3 the hold after the decay, 4 the
 * release.
 */
#include "dsp/LeadPool.h"

#include "SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace korvelle;
using namespace korvelle::testing;

namespace
{
    constexpr float kRate = kTestRate;

    std::vector<float> render (LeadPool& pool, const LeadSettings& s, int n)
    {
        // Starts from zeros, so the result holds this call's sound alone and nothing from an
        // earlier render.
        std::vector<float> out ((size_t) n, 0.0f);
        addLeadInto (pool, s, out.data(), n);
        return out;
    }

    int activeVoices (const LeadPool& pool)
    {
        int n = 0;
        for (const auto& v : pool.voices)
            n += v.active ? 1 : 0;
        return n;
    }
}

TEST (LeadVoice, FullPoolStealsRoundRobin)
{
    LeadSettings s;
    LeadPool pool;
    for (int i = 0; i < 8; ++i)
        triggerLead (pool, 60.0f + (float) i, 1.0f, s);
    EXPECT_EQ (8, activeVoices (pool));
    // Filling free voices leaves the steal position alone; it moves only when a sounding voice is
    // taken.
    EXPECT_EQ (0, pool.stealIndex);

    triggerLead (pool, 80.0f, 1.0f, s);
    EXPECT_EQ (80.0f, pool.voices[0].note) << "the ninth note takes voice 0";
    EXPECT_EQ (1, pool.stealIndex);
    triggerLead (pool, 81.0f, 1.0f, s);
    EXPECT_EQ (81.0f, pool.voices[1].note) << "the tenth voice 1";

    // Freed by hand while the other seven still sound. The next note must land here, and
    // stealIndex must stay at 2.
    pool.voices[5].active = 0;
    triggerLead (pool, 82.0f, 1.0f, s);
    EXPECT_EQ (82.0f, pool.voices[5].note) << "a free voice comes before stealing";
    EXPECT_EQ (2, pool.stealIndex);
}

TEST (LeadVoice, NoteOffReleasesEveryVoiceOnThatNote)
{
    LeadSettings s;
    LeadPool pool;
    triggerLead (pool, 60.0f, 1.0f, s);
    triggerLead (pool, 60.0f, 0.5f, s);
    triggerLead (pool, 64.0f, 1.0f, s);
    render (pool, s, 100);
    // Slightly off 60 on purpose: notes are matched within a tolerance, not by exact float
    // equality, yet 64 must stay untouched.
    releaseLead (pool, 60.005f);
    EXPECT_EQ (4, pool.voices[0].adsr.stage);
    EXPECT_EQ (4, pool.voices[1].adsr.stage);
    EXPECT_NE (4, pool.voices[2].adsr.stage);
}

TEST (LeadVoice, NoteOffDuringAttackReleasesFromTheCurrentLevel)
{
    LeadSettings s;
    s.leadMode = 1; // ANALOG HAZE: attack 2 x leadAtk + 0.25 s
    s.leadAtk = 1.0f;
    LeadPool pool;
    triggerLead (pool, 60.0f, 1.0f, s);
    render (pool, s, 4800);
    auto& v = pool.voices[0];
    ASSERT_EQ (1, v.adsr.stage);
    // A copy, because v refers to the live voice and its level changes with the next render.
    const float level = v.adsr.level;
    // The attack is linear and lasts 2 x 1 + 0.25 = 2.25 s, so the level is the elapsed time
    // divided by 2.25 s.
    EXPECT_NEAR (4800.0f / (kRate * 2.25f), level, 1e-3f);
    releaseLead (pool, 60.0f);
    render (pool, s, 1);
    EXPECT_EQ (4, v.adsr.stage);
    EXPECT_LT (v.adsr.level, level) << "falls from where it was, no jump to full level";
    EXPECT_GT (v.adsr.level, 0.99f * level);
}

TEST (LeadVoice, PitchBendRaisesEveryVoiceTwoSemitones)
{
    for (bool releasing : { false, true })
    {
        LeadSettings s;
        s.leadMode = 3; // MUSIC BOX: a clear fundamental
        s.leadVib = 0.0f;
        LeadPool pool;
        triggerLead (pool, 69.0f, 1.0f, s);
        render (pool, s, 480);
        if (releasing)
            releaseLead (pool, 69.0f);
        // Set after the trigger, so the bend has to reach voices that already sound, including one
        // in its release.
        s.pitchBend = 1.0f;
        const auto x = render (pool, s, 4800);
        // Note 69 is 440 Hz and two semitones up is about 493.9 Hz. The search from 450 to 520 Hz
        // leaves out the unbent pitch.
        const double expected = 440.0 * std::pow (2.0, 2.0 / 12.0);
        EXPECT_NEAR (expected, peakFrequency (x, 450.0, 520.0, kRate, 0.5), 1.0) << (releasing ? "releasing" : "held");
    }
}

TEST (LeadVoice, SustainlessModesStayActiveUntilNoteOff)
{
    for (int mode : { 3, 5, 6 })
    {
        LeadSettings s;
        s.leadMode = mode;
        LeadPool pool;
        triggerLead (pool, 60.0f, 1.0f, s);
        render (pool, s, (int) (4.0f * kRate));
        auto& v = pool.voices[0];
        EXPECT_TRUE (v.active) << mode;
        EXPECT_EQ (3, v.adsr.stage) << mode;
        // The voice is silent here but still counts as active; only the note-off may free it.
        const auto silence = render (pool, s, 480);
        EXPECT_LT (rms (silence), 1e-4) << mode;

        releaseLead (pool, 60.0f);
        render (pool, s, (int) (0.1f * kRate));
        EXPECT_FALSE (v.active) << "the release after the note-off ends the voice, mode " << mode;
    }
}

TEST (LeadVoice, VoxFormantOpensFromFurtherAlong)
{
    // With leadVowel 0 the vowel starts most of the way to row 1 and comes
    // back to row 0 ("a"); in the negative half of the wobble (0.625 s to
    // 1.25 s) it rests there. The second formant therefore starts near
    // 1700 Hz and later sits at 1090 Hz.
    LeadSettings s;
    s.leadMode = 2;
    s.leadVowel = 0.0f;
    s.leadVib = 0.0f;
    LeadPool pool;
    triggerLead (pool, 45.0f, 1.0f, s);
    const auto x = render (pool, s, (int) (0.8f * kRate));
    auto secondFormantRatio = [&] (double seconds) {
        const auto from = (long) (seconds * kRate);
        std::vector<float> part (x.begin() + from, x.begin() + from + 2400);
        // A ratio of two bands within one window, so the overall loudness at that moment cancels
        // out.
        return magnitudeAt (part, 1650.0, kRate) / magnitudeAt (part, 1100.0, kRate);
    };
    EXPECT_GT (secondFormantRatio (0.01), 3.0 * secondFormantRatio (0.7));

    auto& v = pool.voices[0];
    EXPECT_NEAR (v.targetFreq, v.freq, 0.01f * v.targetFreq) << "the scoop has reached the note";
    // A fresh pool that is never rendered, since rendering moves the pitch: it shows the starting
    // point, 6 percent below the note.
    LeadPool scoop;
    triggerLead (scoop, 45.0f, 1.0f, s);
    EXPECT_FLOAT_EQ (0.94f * scoop.voices[0].targetFreq, scoop.voices[0].freq);
}

TEST (LeadVoice, EveryModeSoundsAndEnds)
{
    for (int mode = 0; mode < 7; ++mode)
    {
        LeadSettings s;
        s.leadMode = mode;
        LeadPool pool;
        // Differs from the other tests' rate, so the lengths below are counted at 44100 Hz: half a
        // second held, then four seconds for the releases to finish.
        pool.sampleRate = 44100.0f;
        for (float n : { 48.0f, 55.0f, 64.0f, 71.0f })
            triggerLead (pool, n, 0.8f, s);
        const auto held = render (pool, s, 22050);
        for (float x : held)
            ASSERT_TRUE (std::isfinite (x));
        EXPECT_GT (rms (held), 0.01) << mode;
        for (float n : { 48.0f, 55.0f, 64.0f, 71.0f })
            releaseLead (pool, n);
        render (pool, s, 44100 * 4);
        EXPECT_EQ (0, activeVoices (pool)) << mode;
    }
}
