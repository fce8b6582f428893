/*
 * Plays notes on a LeadPool and checks which voice takes each note, how envelopes move through
 * their stages, and what pitch and spectrum come out. Time in a pool passes only as samples are
 * rendered, so the tests call render to move it on and often discard the sound. Notes are started
 * and released between renders, and stage, level and frequency are then read from the lane a voice
 * points to. The settings go in with each render, so a change reaches notes that are already
 * sounding.
 */
#include "dsp/LeadPool.h"

#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace korvelle;
using namespace korvelle::testing;

namespace
{
    // Most pools here keep their default sample rate, so the times and frequencies worked out from
    // kRate hold only while the two agree.
    constexpr float kRate = kTestRate;

    std::vector<float> render (LeadPool& pool, const LeadSettings& s, int n)
    {
        // addLeadInto adds to what the buffer holds, so it has to start at zero. The pool keeps
        // its state, and the next call carries on where this one ended.
        std::vector<float> out ((size_t) n, 0.0f);
        addLeadInto (pool, s, out.data(), n);
        return out;
    }

    int activeVoices (const LeadPool& pool)
    {
        int n = 0;
        for (const auto& v : pool.voices)
            n += pool.sounding (v) ? 1 : 0;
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
    // Notes that find a free voice leave the steal position alone.
    EXPECT_EQ (0, pool.stealIndex);

    triggerLead (pool, 80.0f, 1.0f, s);
    EXPECT_EQ (80.0f, pool.voices[0].note) << "the ninth note takes voice 0";
    EXPECT_EQ (1, pool.stealIndex);
    triggerLead (pool, 81.0f, 1.0f, s);
    EXPECT_EQ (81.0f, pool.voices[1].note) << "the tenth voice 1";

    // Frees voice 5 by hand: the stage is kept in the lane row, reached through the voice's lane
    // index, not in the voice itself.
    pool.lanes.stage[pool.voices[5].lane] = stageValue (LeadStage::Idle);
    triggerLead (pool, 82.0f, 1.0f, s);
    EXPECT_EQ (82.0f, pool.voices[5].note) << "a free voice comes before stealing";
    EXPECT_EQ (2, pool.stealIndex);
}

TEST (LeadVoice, NoteOffReleasesEveryVoiceOnThatNote)
{
    LeadSettings s;
    LeadPool pool;
    triggerLead (pool, 60.0f, 1.0f, s);
    // A repeated note takes a second voice instead of restarting the first, so the release below
    // has two voices to find.
    triggerLead (pool, 60.0f, 0.5f, s);
    triggerLead (pool, 64.0f, 1.0f, s);
    render (pool, s, 100);
    // Slightly off 60 on purpose: notes are matched within a tolerance, which must not stretch as
    // far as 64.
    releaseLead (pool, 60.005f);
    EXPECT_EQ (LeadStage::Release, pool.stage (pool.voices[0]));
    EXPECT_EQ (LeadStage::Release, pool.stage (pool.voices[1]));
    EXPECT_NE (LeadStage::Release, pool.stage (pool.voices[2]));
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
    ASSERT_EQ (LeadStage::Attack, pool.stage (v));
    const float level = pool.level (v);
    // The attack rises in a straight line: at 48 kHz, 4800 of its 108000 samples give a level of
    // about 0.044.
    EXPECT_NEAR (4800.0f / (kRate * 2.25f), level, 1e-3f);
    releaseLead (pool, 60.0f);
    render (pool, s, 1);
    EXPECT_EQ (LeadStage::Release, pool.stage (v));
    EXPECT_LT (pool.level (v), level) << "falls from where it was, no jump to full level";
    EXPECT_GT (pool.level (v), 0.99f * level);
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
        // The bend is set after the note started, and in the second pass after its release, so it
        // must act on running voices. Two semitones take 440 Hz to about 493.9 Hz; the search from
        // 450 Hz leaves the unbent pitch out.
        s.pitchBend = 1.0f;
        const auto x = render (pool, s, 4800);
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
        EXPECT_TRUE (pool.sounding (v)) << mode;
        // The decay has ended at a level of nothing, yet the voice remains taken: silence alone
        // does not free it.
        EXPECT_EQ (LeadStage::Sustain, pool.stage (v)) << mode;
        const auto silence = render (pool, s, 480);
        EXPECT_LT (rms (silence), 1e-4) << mode;

        releaseLead (pool, 60.0f);
        render (pool, s, (int) (0.1f * kRate));
        EXPECT_FALSE (pool.sounding (v)) << "the release after the note-off ends the voice, mode " << mode;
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
        // 1650 and 1100 Hz are the 15th and 10th harmonics of note 45 (110 Hz), one near each
        // formant position. Taking their ratio cancels the loudness, which differs between the two
        // moments.
        return magnitudeAt (part, 1650.0, kRate) / magnitudeAt (part, 1100.0, kRate);
    };
    EXPECT_GT (secondFormantRatio (0.01), 3.0 * secondFormantRatio (0.7));

    const int l = pool.voices[0].lane;
    EXPECT_NEAR (pool.lanes.targetFreq[l], pool.lanes.freq[l], 0.01f * pool.lanes.targetFreq[l]) << "the scoop has reached the note";
    LeadPool scoop;
    triggerLead (scoop, 45.0f, 1.0f, s);
    // Read before anything is rendered, while the glide still stands at its start, 6% below the
    // note.
    EXPECT_FLOAT_EQ (0.94f * scoop.lanes.targetFreq[0], scoop.lanes.freq[0]);
}

TEST (LeadVoice, EveryModeSoundsAndEnds)
{
    for (int mode = 0; mode < 7; ++mode)
    {
        LeadSettings s;
        s.leadMode = mode;
        LeadPool pool;
        pool.sampleRate = 44100.0f;
        for (float n : { 48.0f, 55.0f, 64.0f, 71.0f })
            triggerLead (pool, n, 0.8f, s);
        const auto held = render (pool, s, 22050);
        for (float x : held)
            ASSERT_TRUE (std::isfinite (x));
        EXPECT_GT (rms (held), 0.01) << mode;
        for (float n : { 48.0f, 55.0f, 64.0f, 71.0f })
            releaseLead (pool, n);
        // Four seconds leave room for the longest release among the modes.
        render (pool, s, 44100 * 4);
        EXPECT_EQ (0, activeVoices (pool)) << mode;
    }
}

TEST (LeadVoice, RunLengthsNeverShowInTheSound)
{
    // A short note falls idle while a held one sounds and its voice is taken
    // again; later every voice falls idle and a note starts from silence.
    // Whatever the lengths of the runs the pool is asked for, the samples
    // are the same: an idle voice moves nothing, not even its vibrato.
    struct Event
    {
        // Counted from the start of the rendering, not from the previous event.
        float seconds;
        void (*apply) (LeadPool&, const LeadSettings&);
    };
    // Times must ascend, as the sound is rendered up to each event in turn. The last entry does
    // nothing but mark the end, and its index 5 is used below for the buffer's length.
    const Event events[] = {
        { 0.0f, [] (LeadPool& p, const LeadSettings& s) { triggerLead (p, 60.0f, 0.8f, s); triggerLead (p, 67.0f, 0.7f, s); } },
        { 0.1f, [] (LeadPool& p, const LeadSettings&) { releaseLead (p, 67.0f); } },
        { 2.6f, [] (LeadPool& p, const LeadSettings& s) { triggerLead (p, 72.0f, 0.9f, s); } }, // the short note's voice
        { 3.0f, [] (LeadPool& p, const LeadSettings&) { releaseLead (p, 60.0f); releaseLead (p, 72.0f); } },
        { 5.6f, [] (LeadPool& p, const LeadSettings& s) { triggerLead (p, 64.0f, 0.8f, s); } },
        { 6.0f, nullptr },
    };
    for (int mode = 0; mode < 7; ++mode)
    {
        LeadSettings s;
        s.leadMode = mode;
        s.leadVib = 0.4f;
        s.leadRel = 0.0f;
        const auto play = [&] (int run) {
            LeadPool pool;
            pool.sampleRate = kRate;
            std::vector<float> out ((size_t) (events[5].seconds * kRate), 0.0f);
            int at = 0;
            for (const auto& e : events)
            {
                for (const int end = (int) (e.seconds * kRate); at < end;)
                {
                    // Runs are cut at each event, so it falls on the same sample whatever the run
                    // length: with runs of 512, an event at sample 4800 comes after nine full runs
                    // and one of 192.
                    const int n = std::min (run, end - at);
                    addLeadInto (pool, s, out.data() + at, n);
                    at += n;
                }
                if (e.apply != nullptr)
                    e.apply (pool, s);
            }
            return out;
        };
        // Runs of one sample are the reference, as no event or envelope change can then fall
        // inside a run.
        const auto reference = play (1);
        // Guards against an empty comparison: silent renderings would match each other too.
        ASSERT_GT (rms (reference, (size_t) (5.7f * kRate)), 1e-3) << "the last note sounds, mode " << mode;
        for (int run : { 37, 64, 512, 4096 })
        {
            const auto x = play (run);
            size_t first = 0;
            // Compares exactly, without tolerance; the index reaches the full size only if no
            // sample differs.
            while (first < x.size() && x[first] == reference[first])
                ++first;
            EXPECT_EQ (reference.size(), first) << "mode " << mode << ", runs of " << run << ": first difference at "
                                                << first / kRate << " s";
        }
    }
}
