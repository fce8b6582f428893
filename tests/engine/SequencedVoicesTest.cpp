#include "EngineHarness.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvelle;
using namespace korvelle::testing;

// How the step player drives the pitched voices: gate lengths, ties, slides
// and lead note-offs, measured on the voices themselves (120 BPM, 48 kHz:
// 6000 samples a step).

namespace
{
    void note (Step& s, int n, bool slide = false)
    {
        s.gate = Note;
        s.noteCount = 1;
        s.notes[0] = (uint8_t) n;
        s.slide = slide ? 1 : 0;
    }

    // Sample at which `closed` first holds, or -1 within the limit.
    template <typename F>
    long firstSample (EngineHarness& h, F closed, long limit = 60000)
    {
        for (long i = 0; i < limit; ++i)
        {
            h.tick();
            if (closed())
                return i;
        }
        return -1;
    }
}

TEST (SequencedVoices, AcidNoteTieRestEndsInsideTheTie)
{
    for (int secondTie : { 0, 1 })
    {
        EngineHarness h;
        auto& acid = h.engine->pattern.tracks[AcidTrack];
        note (acid.steps[0], 45);
        acid.steps[1].gate = Tie;
        acid.steps[2].gate = secondTie ? Tie : Rest;
        h.play();
        h.tick();
        ASSERT_EQ (1.0f, h.engine->mix.acid.gateOpen);
        const long off = firstSample (h, [&] { return h.engine->mix.acid.gateOpen == 0.0f; });
        EXPECT_NEAR (6000.0 * 1.55 - 1.0, (double) off, 2.0) << "0.55 into the first tie, second tie " << secondTie;
    }
}

TEST (SequencedVoices, AcidTakesThePreviousSlideAndBassItsOwn)
{
    // Step 0 slides on both tracks, so both gates are still open when step 1
    // starts. The acid glides into step 1 because of step 0's flag; the bass
    // glides only when step 1 itself has the flag.
    for (bool bassOwnSlide : { false, true })
    {
        EngineHarness h;
        auto& acid = h.engine->pattern.tracks[AcidTrack];
        auto& bass = h.engine->pattern.tracks[BassTrack];
        note (acid.steps[0], 45, true);
        note (acid.steps[1], 52);
        note (bass.steps[0], 33, true);
        note (bass.steps[1], 40, bassOwnSlide);
        h.play();
        h.tick();
        EXPECT_EQ (0, h.engine->mix.acid.sliding) << "step 0 has no slide before it";

        for (int i = 0; i < 6100; ++i)
            h.tick();
        EXPECT_EQ (1, h.engine->mix.acid.sliding) << "the acid glides into step 1";
        EXPECT_LT (h.engine->mix.acid.freq, 0.95f * h.engine->mix.acid.targetFreq);
        const auto& b = h.engine->mix.bass;
        if (bassOwnSlide)
            EXPECT_LT (b.freq, 0.95f * b.targetFreq) << "the bass glides on its own flag";
        else
            EXPECT_NEAR (b.targetFreq, b.freq, 0.01f * b.targetFreq) << "the bass jumps: step 1 has no slide";
    }
}

TEST (SequencedVoices, LeadChordNoteOffsMoveIntoAFollowingTie)
{
    for (uint8_t next : { (uint8_t) Rest, (uint8_t) Tie })
    {
        EngineHarness h;
        auto& lead = h.engine->pattern.tracks[LeadTrack];
        Step& chord = lead.steps[0];
        chord.gate = Note;
        chord.noteCount = 3;
        chord.notes[0] = 60;
        chord.notes[1] = 64;
        chord.notes[2] = 67;
        lead.steps[1].gate = next;
        h.play();
        h.tick();
        int sounding = 0;
        for (const auto& v : h.engine->mix.lead.voices)
            sounding += h.engine->mix.lead.sounding (v) ? 1 : 0;
        ASSERT_EQ (3, sounding);

        const long off = firstSample (h, [&] { return h.engine->mix.lead.stage (h.engine->mix.lead.voices[0]) == LeadStage::Release; });
        const double expected = next == Tie ? 6000.0 * 1.95 : 6000.0 * 0.9;
        EXPECT_NEAR (expected - 1.0, (double) off, 2.0) << (next == Tie ? "tie" : "rest");
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ (LeadStage::Release, h.engine->mix.lead.stage (h.engine->mix.lead.voices[k])) << "every chord note ends together";
    }
}

TEST (SequencedVoices, AGeneratedPatternPlaysAllFourTracks)
{
    // The instrument's first pattern, unmuted one track at a time: each
    // voice adds sound of its own.
    double level[kNumTracks] {};
    for (int t = 0; t < kNumTracks; ++t)
    {
        auto engine = std::make_unique<Engine>();
        engine->prepare (48000.0);
        for (int m = 0; m < kNumTracks; ++m)
            engine->pads.muted[m] = m != t;
        engine->settings.echoMix = 0.0f;
        engine->settings.revMix = 0.0f;
        engine->postCommand (CommandKind::PlayStop);
        std::vector<float> l (48000 * 4), r (48000 * 4);
        for (size_t i = 0; i < l.size(); i += 512)
            engine->render (l.data() + i, r.data() + i, 512, false, 0.0, 0.0);
        level[t] = rms (l);
    }
    for (int t = 0; t < kNumTracks; ++t)
        EXPECT_GT (level[t], 0.01) << "track " << t;
}
