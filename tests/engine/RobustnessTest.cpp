/*
 * Drives a whole engine through its harness with random, empty, extreme and poisoned input, and
 * checks that the output stays finite and bounded, that rendering allocates nothing and that
 * stored patterns survive. The tests write settings, patterns and voice state straight into the
 * engine, or send commands and keys, then render and inspect the buffers and the engine's own
 * fields. An AllocationScope counts from where it is declared, so setup that allocates has to come
 * before it.
 */
#include "EngineHarness.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace korvelle;

namespace
{
    // Every setting the engine reads, anywhere in its range.
    void randomSettings (EngineSettings& s, std::mt19937& rng)
    {
        std::uniform_real_distribution<float> u (0.0f, 1.0f);
        auto pick = [&] (int n) { return (int32_t) (rng() % (uint32_t) n); };
        s.drums.kit = pick (5);
        s.drums.drumPitch = u (rng) * 24.0f - 12.0f;
        for (float* f : { &s.drums.drumDecay, &s.drums.drumCrush, &s.drums.kickTune, &s.drums.kickDecay,
                          &s.drums.snareTone, &s.drums.hatDecay, &s.acid.acidCut, &s.acid.acidRes, &s.acid.acidEnv,
                          &s.acid.acidDec, &s.acid.acidAcc, &s.acid.acidSlide, &s.acid.acidWave, &s.acid.acidDrive,
                          &s.bass.bassCut, &s.bass.bassWah, &s.bass.bassGlide, &s.bass.bassDrive, &s.bass.bassDetune,
                          &s.lead.leadBright, &s.lead.leadAtk, &s.lead.leadRel, &s.lead.leadVowel, &s.lead.leadVib,
                          &s.lead.leadDetune, &s.echoWow, &s.echoMix, &s.revSize, &s.revDamp, &s.revMix,
                          &s.crushBits, &s.crushRate, &s.drive, &s.master, &s.drumVol, &s.acidVol, &s.bassVol,
                          &s.leadVol, &s.drumEcho, &s.acidEcho, &s.leadEcho, &s.acidRev, &s.leadRev, &s.density,
                          &s.fusion, &s.chaos })
            *f = u (rng);
        // Ends of ranges turn up often: they are where faults hide.
        if (rng() % 4 == 0) s.master = 1.0f;
        // The distribution is half-open and stops short of 1, so the exact top of a range has to
        // be set by hand, here in about a quarter of the draws.
        if (rng() % 4 == 0) s.drive = 1.0f;
        s.acid.acidTune = u (rng) * 2.0f - 1.0f;
        s.bass.bassTune = u (rng) * 2.0f - 1.0f;
        s.bass.bassMode = pick (5);
        s.lead.leadMode = pick (7);
        s.lead.pitchBend = u (rng) * 2.0f - 1.0f;
        s.echoHeads = pick (8);
        s.echoTime = 0.125f + u (rng) * 0.875f;
        s.echoFb = u (rng) * 0.95f;
        s.filter = u (rng) * 2.0f - 1.0f;
        s.swing = u (rng) * 0.6f;
        s.stutRate = 1.0f / (float) (1 << pick (4));
        s.mood = pick (9);
        s.key = pick (12);
    }

    // Draws a step's fields independently of one another, so a sounding gate may come with a note
    // count of zero and a rest may carry notes, accents and ratchets.
    void randomPattern (Pattern& p, std::mt19937& rng)
    {
        for (auto& t : p.tracks)
        {
            t.length = 1 + (int32_t) (rng() % 64);
            for (auto& s : t.steps)
            {
                s.gate = (uint8_t) (rng() % 3);
                s.noteCount = (uint8_t) (rng() % 5);
                for (auto& n : s.notes)
                    n = (uint8_t) (24 + rng() % 80);
                s.accent = (uint8_t) (rng() % 2);
                s.slide = (uint8_t) (rng() % 2);
                s.velocity = (uint8_t) (rng() % 128);
                s.probability = (uint8_t) (rng() % 120);
                s.ratchet = (uint8_t) (1 + rng() % 4);
                s.drumMask = (uint16_t) (rng() & 0xff);
                s.drumAccents = (uint16_t) (rng() & 0xff);
            }
        }
    }
}

// For five sample rates, renders 300 blocks of random length, each with fresh settings and a
// random command, pad or set of keys. The seed is fixed, so the same build repeats the same run,
// and the rate and block number in a failure message lead back to the spot.
TEST (Robustness, RandomisedLongRendersStayFiniteBoundedAndAllocationFree)
{
    const double rates[] = { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
    const int blocks[] = { 0, 1, 7, 64, 333, 512, 8192 };
    std::mt19937 rng (20261214);
    std::vector<float> left (8192), right (8192);
    std::vector<float> partBuffers[2 * kNumTracks];
    for (auto& b : partBuffers)
        b.resize (8192);

    for (double rate : rates)
    {
        korvelle::testing::EngineHarness h (rate);
        Engine& e = *h.engine;
        e.midiOut.enabled = true;
        // Every other rate with the parts on pairs of their own.
        PartOutputs parts;
        // 22050, 48000 and 192000 Hz take this branch; at the other two rates parts stays as
        // constructed. Track t owns buffers 2t and 2t + 1.
        if (rate != 44100.0 && rate != 96000.0)
            for (int t = 0; t < kNumTracks; ++t)
            {
                parts.left[t] = partBuffers[2 * t].data();
                parts.right[t] = partBuffers[2 * t + 1].data();
            }
        randomPattern (e.pattern, rng);
        for (int s = 0; s < kNumScenes; ++s)
            randomPattern (e.scenes.patterns[s], rng);
        e.pattern.tempo = 40.0f + (float) (rng() % 200);
        e.pattern.swing = 0.3f;

        // Declared after the harness, patterns and buffers, since setting those up allocates. From
        // here to count () the loop must not touch the heap, the test's own code included.
        korvelle::testing::AllocationScope scope;
        double hostPosition = -2.0;
        for (int b = 0; b < 300; ++b)
        {
            randomSettings (e.settings, rng);
            // The 7 is the number of entries in blocks and changes with it; the longest entry also
            // sets the buffers' size.
            const int n = blocks[rng() % 7];
            switch (rng() % 8)
            {
                case 0: e.postCommand (CommandKind::PlayStop); break;
                case 1: e.postCommand (CommandKind::Pad, (int) (rng() % 8), (int) (rng() % 2)); break;
                case 2: e.postCommand (CommandKind::QueueScene, (int) (rng() % 8)); break;
                case 3: e.postCommand (CommandKind::EditStep, (int) (rng() % 4), (int) (rng() % 64), (int) (rng() % 8)); break;
                case 4: e.postCommand (CommandKind::Undo); break;
                case 5: e.keyLead ((float) (40 + rng() % 40), 1.0f); e.keyAcid (45.0f, true, true); e.keyDrum ((int) (rng() % 8), 1.0f); break;
                case 6: e.padTrigger (StutterPad, rng() % 2 == 0); break;
                default: e.postCommand (static_cast<CommandKind> (rng() % 30)); break;
            }
            const bool hostPlaying = rng() % 3 != 0;
            // One block in five reports tempo 0, which leaves the clock to the pattern's tempo;
            // the others report 30 to 329.
            const double hostTempo = rng() % 5 == 0 ? 0.0 : 30.0 + (double) (rng() % 300);
            e.render (left.data(), right.data(), n, hostPlaying, hostPosition, hostTempo, parts);
            // An event's offset must fall inside its block. With n = 0 the bound becomes 1, so
            // offset 0 is still accepted.
            for (const auto& event : e.midiOut)
                ASSERT_TRUE (event.sample >= 0 && event.sample < std::max (n, 1)) << rate << " block " << b;
            // Moves on by the block's length in beats: 512 samples at 120 BPM and 48000 Hz are 512
            // * 2 / 48000 = 0.0213. A reported tempo of 0 counts as 120, so the position keeps
            // moving.
            hostPosition += n * (hostTempo > 1.0 ? hostTempo : 120.0) / 60.0 / rate;
            if (rng() % 50 == 0)
                hostPosition = (double) (rng() % 1000) * 0.37 - 3.0; // seek

            // The limiter's ceiling is 0.89 whatever the master level; its
            // release step may rise past it by well under 0.1 %.
            const float bound = 0.89f * 1.001f;
            for (int i = 0; i < n; ++i)
            {
                for (int t = 0; t < kNumTracks; ++t)
                    if (parts.separate (t))
                        ASSERT_TRUE (std::isfinite (parts.left[t][i]) && std::isfinite (parts.right[t][i])) << rate << " block " << b;
                ASSERT_TRUE (std::isfinite (left[(size_t) i]) && std::isfinite (right[(size_t) i])) << rate << " block " << b;
                ASSERT_LE (std::abs (left[(size_t) i]), bound) << rate << " block " << b;
                ASSERT_LE (std::abs (right[(size_t) i]), bound) << rate << " block " << b;
            }
        }
        EXPECT_EQ (0u, scope.count()) << rate;
    }
}

// With no samples there is nothing to write, so the buffers are null. The call must still take the
// posted command, seen in scene 1 becoming used, and with the transport stopped put the position
// back from 3 to 0.
TEST (Robustness, ZeroSampleBlocksStillRunCommandsAndResetTheStoppedPosition)
{
    korvelle::testing::EngineHarness h;
    h.engine->transport.ownPosition = 3.0;
    h.post (CommandKind::StoreScene, 1);
    h.engine->render (nullptr, nullptr, 0, false, 0.0, 0.0);
    EXPECT_TRUE (h.engine->scenes.used[1]);
    EXPECT_EQ (0.0, h.engine->transport.ownPosition);
}

// A second prepare must resize what depends on the rate and leave the pattern alone: the step
// written at 44100 Hz has to be there at 96000 Hz.
TEST (Robustness, ReprepareAtANewRateKeepsThePattern)
{
    korvelle::testing::EngineHarness h (44100.0);
    h.step (DrumTrack, 0).gate = Note;
    h.step (DrumTrack, 0).drumMask = 1;
    h.engine->prepare (96000.0);
    EXPECT_EQ (Note, h.step (DrumTrack, 0).gate);
    EXPECT_EQ (96000.0f, h.engine->mix.drums.sampleRate);
    // 2 to the power of 20 samples, about 10.9 seconds at 96 kHz; the stutter's 384000 are exactly
    // 4 seconds.
    EXPECT_EQ (1048576, h.engine->mix.echo.size);
    EXPECT_EQ (384000, h.engine->pads.stutter.size);
}

// Checks which tempo the transport ends up with for pairs of host and pattern tempo. A host tempo
// of 0 leaves the choice to the pattern; the chosen value is then held to 30 to 999, and one that
// is not finite becomes 128. So a host tempo of 5 plays at 30, and a NaN from the host plays at
// 128 even though the pattern offers 140.
TEST (Robustness, PlayingTempoIsAlwaysANumberInRange)
{
    struct Case { double host; float pattern; double plays; };
    const float nan = std::nanf (""), inf = INFINITY;
    const Case cases[] = {
        { 0.0, 140.0f, 140.0 },      // the pattern's own
        { 133.0, 140.0f, 133.0 },    // the host's wins
        { 0.0, nan, 128.0 },         // a foreign pattern's NaN plays as a new pattern's tempo
        { 0.0, inf, 128.0 },
        { 0.0, -inf, 128.0 },
        { 0.0, -50.0f, 30.0 },       // a clock never runs backwards
        { 0.0, 0.0f, 30.0 },
        { 0.0, 1.0e30f, 999.0 },
        { std::nan (""), 140.0f, 128.0 },
        { 1.0e9, 140.0f, 999.0 },
        { 5.0, 140.0f, 30.0 },
    };
    korvelle::testing::EngineHarness h;
    for (const auto& c : cases)
    {
        h.hostTempo = c.host;
        h.engine->pattern.tempo = c.pattern;
        const auto out = h.renderBlock (64);
        EXPECT_EQ ((float) c.plays, h.engine->transport.tempo) << c.host << " / " << c.pattern;
        EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float x) { return std::isfinite (x); }));
        // NaN compares unequal to itself, so a stored NaN needs isnan; the other values are
        // compared exactly.
        EXPECT_TRUE (std::isnan (c.pattern) ? std::isnan (h.engine->pattern.tempo) : h.engine->pattern.tempo == c.pattern)
            << "the stored pattern keeps what it came with";
    }
}

// Each poison strikes a key before it writes the bad value, so the broken part is in use when the
// next block is rendered. Each case has an engine of its own.
TEST (Robustness, APartWhoseStateWentBadStartsAgainFromSilence)
{
    // Every part's state poisoned in turn: the block that meets it writes no
    // non-number, and the blocks after it play normally.
    struct Poison { const char* part; void (*apply) (Engine&); };
    const float nan = std::nanf ("");
    // The lambdas below become plain function pointers and so cannot capture; a static can be
    // named inside them without a capture.
    static float bad;
    bad = nan;
    const Poison poisons[] = {
        { "acid", [] (Engine& e) { e.keyAcid (45.0f, true, false); e.mix.acid.ladder[0] = bad; } },
        { "bass", [] (Engine& e) { e.keyBass (40.0f, 1.0f, false); e.mix.bass.filter.ic1 = bad; } },
        { "lead", [] (Engine& e) { e.keyLead (64.0f, 1.0f); e.mix.lead.lanes.level[0] = bad; } },
        { "drums", [] (Engine& e) { e.keyDrum (0, 1.0f); e.mix.drums.voices[0].ampEnv.level = bad; } },
        // The effects meet their bad state when something sounds through them.
        { "echo", [] (Engine& e) { e.keyAcid (45.0f, true, false); std::fill (e.mix.echo.bufA.begin(), e.mix.echo.bufA.end(), bad); } },
        { "reverb", [] (Engine& e) { e.keyAcid (45.0f, true, false); std::fill (e.mix.reverb.lines[0].begin(), e.mix.reverb.lines[0].end(), bad); } },
        { "master", [] (Engine& e) { e.keyAcid (45.0f, true, false); e.mix.master.limiterGain = bad; } },
    };
    for (const auto& p : poisons)
    {
        korvelle::testing::EngineHarness h;
        h.engine->settings.echoMix = 0.5f;
        h.engine->settings.revMix = 0.5f;
        h.renderBlock (256);
        p.apply (*h.engine);
        std::vector<float> first (256), next (256), right (256);
        {
            korvelle::testing::AllocationScope scope;
            h.engine->render (first.data(), right.data(), 256, false, 0.0, 120.0);
            h.engine->render (next.data(), right.data(), 256, false, 0.0, 120.0);
            EXPECT_EQ (0u, scope.count()) << p.part;
        }
        EXPECT_TRUE (std::all_of (first.begin(), first.end(), [] (float x) { return std::isfinite (x); })) << p.part;
        EXPECT_TRUE (std::all_of (next.begin(), next.end(), [] (float x) { return std::isfinite (x); })) << p.part;

        // And it plays again: a new acid note is heard.
        h.engine->keyAcid (45.0f, true, false);
        // A part that had gone silent would pass the finite checks too, hence a level to reach.
        // The acid serves for the effects as well, because its sound goes through them.
        const auto later = h.renderBlock (2048);
        EXPECT_GT (*std::max_element (later.begin(), later.end()), 0.01f) << p.part << " is silent for good";
    }
}

// Eight three-note chords a pass give 24 note-offs, and the pending list must stay within that
// however long the pattern runs. By the tempo rules tested above, -120 plays at 30 and NaN at 128;
// 140 is the ordinary case beside them.
TEST (Robustness, LeadNoteOffsStayFewWhateverThePatternTempo)
{
    for (const float tempo : { -120.0f, std::nanf (""), 140.0f })
    {
        korvelle::testing::EngineHarness h;
        Engine& e = *h.engine;
        auto& lead = e.pattern.tracks[LeadTrack];
        lead.length = 16;
        for (int i = 0; i < 16; i += 2)
        {
            lead.steps[i].gate = Note;
            lead.steps[i].noteCount = 3;
            lead.steps[i].notes[0] = 60;
            lead.steps[i].notes[1] = 64;
            lead.steps[i].notes[2] = 67;
            lead.steps[i].velocity = 100;
        }
        e.pattern.tempo = tempo;
        h.hostTempo = 0.0; // the instrument's own clock, at the pattern's tempo
        h.play();
        size_t most = 0;
        for (int b = 0; b < 60 * 48000 / 4096; ++b) // a minute
        {
            h.renderBlock (4096);
            // The list is sampled between blocks, 60 * 48000 / 4096 = 703 times, and its greatest
            // length is kept, so slow growth shows too.
            most = std::max (most, e.followUps.leadOffs.size());
        }
        EXPECT_LE (most, 24u) << "pending lead note-offs at tempo " << tempo;
    }
}
