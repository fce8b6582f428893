// The sound of every voice and effect against renders kept from the plain
// per-sample formulas: faster code may change the bits, never what is heard.
// The difference stays 60 dB below each scene's level and every sound starts
// on the same sample. KORVELLE_UPDATE_REFERENCES=1 writes the renders anew
// (only ever from code known to follow the formulas: the lead, for one, is
// checked against its formulas written out plainly, LeadReferenceTest.cpp).
#include "EngineHarness.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace korvelle::testing
{

namespace
{
    // Left and right keep the same length, and that length is the scene's clock: the next frame to
    // render is left.size ().
    struct Render
    {
        std::vector<float> left, right;
    };

    // A scene renders itself into the harness's engine, sample by sample
    // where events fall between blocks. A long scene keeps only every
    // keepEvery-th frame, so its kept render stays small; any fault that
    // changes the sound changes those frames too.
    struct Scene
    {
        std::string name;
        int frames;
        std::function<void (EngineHarness&, Render&)> play;
        int keepEvery = 1;
    };

    // Renders from the frames already in out up to the absolute frame end, in blocks of at most
    // 512: from 0 to 1000 that is 512 and then 488. An event placed after the call therefore lands
    // exactly on frame end. The end must not lie below the current length, because resize would
    // then cut frames already rendered.
    void renderUntil (EngineHarness& h, Render& out, int end)
    {
        int at = (int) out.left.size();
        out.left.resize ((size_t) end);
        out.right.resize ((size_t) end);
        while (at < end)
        {
            const int n = std::min (512, end - at);
            h.engine->render (out.left.data() + at, out.right.data() + at, n, h.hostPlaying, h.hostPosition, h.hostTempo);
            at += n;
        }
    }

    // Takes echo, reverb and drive out of the mix, so they cannot cover a fault in the voice under
    // test. The other master settings stay as they are; longSquare turns the crushers up
    // afterwards.
    void dryMix (EngineSettings& s)
    {
        s.echoMix = 0.0f;
        s.revMix = 0.0f;
        s.drive = 0.0f;
    }

    // Every track busy: drums on all lanes with ratchets, acid with accents
    // and slides, bass and three-note lead chords.
    void busyPattern (Pattern& p)
    {
        for (int t = 0; t < kNumTracks; ++t)
        {
            p.tracks[t].length = 16;
            for (int k = 0; k < 16; ++k)
            {
                Step& s = p.tracks[t].steps[k];
                s.gate = (t == LeadTrack && k % 4 == 3) ? Tie : Note;
                s.velocity = (uint8_t) (70 + (k * 13) % 57);
                s.ratchet = (uint8_t) (t == DrumTrack && k % 7 == 3 ? 3 : 1);
                // Bit 0 is set on every step, bit 4 on the odd ones, and one more bit moves
                // through the eight lanes: step 3 gives 0x08 | 0x01 | 0x10 = 0x19.
                s.drumMask = (uint16_t) ((1u << (k % 8)) | 0x01 | (k % 2 ? 0x10 : 0));
                s.drumAccents = (uint16_t) (k % 4 == 0 ? 0x01 : 0);
                s.accent = (uint8_t) (k % 3 == 0);
                s.slide = (uint8_t) (k % 4 == 1);
                s.noteCount = (uint8_t) (t == LeadTrack ? 3 : 1);
                // Three notes are written for every track, and noteCount says how many of them
                // count. Track 1, step 3 gets 36 + 12 + 15 % 12 = 51, then 55 and 59.
                for (int n = 0; n < 3; ++n)
                    s.notes[n] = (uint8_t) (36 + 12 * (t > 0 ? t : 1) + (k * 5) % 12 + 4 * n);
            }
        }
        p.tempo = 132.0f;
    }

    // The host tempo of 0 leaves the clock to the pattern's 132 BPM. The pattern is in place
    // before the start is posted, so step 0 already plays from it.
    void playPattern (EngineHarness& h, Render& out, int frames)
    {
        busyPattern (h.engine->pattern);
        h.hostTempo = 0.0;
        h.post (CommandKind::PlayStop);
        renderUntil (h, out, frames);
    }

    // Keys played over seconds: a held chord, a melody of short notes on
    // unrelated samples (more notes than voices, so voices fall idle while
    // others sound, are taken again and are stolen), then a second chord.
    void playKeys (EngineHarness& h, Render& out, int frames, int firstNote, const std::function<void (int)>& beforeNote = {})
    {
        const int chord[3] = { firstNote, firstNote + 4, firstNote + 7 };
        for (int n : chord)
            h.engine->keyLead ((float) n, 0.7f);
        // Pending releases as frame and note, in the order the notes were struck, which is not the
        // order they end: note 0 is held to frame 33000, note 1 to 9961.
        std::vector<std::pair<int, float>> offs;
        for (int k = 0; k < 40; ++k)
        {
            // The irregular part stays under 1500 and the spacing is 5413, so the notes keep their
            // order: 3000, 8450, 13974. In a five-second scene the fortieth falls on 214884, below
            // the limit of 216000, so both long lead scenes play the full forty.
            const int at = 3000 + k * 5413 + (k * k * 37) % 1500;
            if (at >= frames - 24000)
                break;
            // Releases due up to the next note are played first, on frames of their own; one that
            // falls on the same frame as the new note comes before it.
            for (auto it = offs.begin(); it != offs.end();)
                if (it->first <= at)
                {
                    renderUntil (h, out, it->first);
                    h.engine->keyLeadOff (it->second);
                    it = offs.erase (it);
                }
                else
                    ++it;
            renderUntil (h, out, at);
            // Runs at the note's frame but before its key, so a change made here also reaches the
            // voices still sounding.
            if (beforeNote)
                beforeNote (k);
            // Steps of 7 modulo 17 visit seventeen different notes before one returns, far longer
            // than a note is held, and they start above the chord's top note. A release by note
            // number thus matches one strike.
            const float note = (float) (firstNote + 12 + (k * 7) % 17);
            h.engine->keyLead (note, 0.5f + 0.012f * (float) k);
            // One note in five lasts 30000 frames and overlaps the next five; the others last 1200
            // to 5199.
            offs.push_back ({ at + (k % 5 == 0 ? 30000 : 1200 + (k * 311) % 4000), note });
            if (k == 20)
                for (int n : chord)
                    h.engine->keyLeadOff ((float) n);
        }
        for (const auto& [at, note] : offs)
        {
            // The releases left over are not sorted by time, so max keeps the end from falling
            // below what is already rendered, and min lets the last of them go 24000 frames before
            // the scene ends.
            renderUntil (h, out, std::max ((int) out.left.size(), std::min (at, frames - 24000)));
            h.engine->keyLeadOff (note);
        }
        for (int n : { firstNote - 12, firstNote - 5 })
            h.engine->keyLead ((float) n, 0.8f);
        renderUntil (h, out, frames - 8000);
        for (int n : { firstNote - 12, firstNote - 5 })
            h.engine->keyLeadOff ((float) n);
        renderUntil (h, out, frames);
    }

    // Seconds of music where a fault that takes its time can show: lead
    // voices with vibrato, reused for many notes, in several modes;
    // BRAIN SQUARE's quantiser through the crushers; a generated pattern
    // on every track through every effect, with a pad and a scene switch.
    void addLongScenes (std::vector<Scene>& list)
    {
        list.push_back ({ "longLead", 6 * 48000, [] (EngineHarness& h, Render& out) {
                             dryMix (h.engine->settings);
                             auto& lead = h.engine->settings.lead;
                             lead.leadVib = 0.4f;
                             lead.leadMode = 2;
                             // VOX FORMANT first; the mode changes under sounding voices.
                             playKeys (h, out, 6 * 48000, 57, [&lead] (int k) {
                                 // The mode changes after ten notes: 2 for notes 0 to 9, then 5, 0
                                 // and 1.
                                 const int modes[4] = { 2, 5, 0, 1 };
                                 lead.leadMode = modes[(k / 10) % 4];
                             });
                         }, 16 });
        list.push_back ({ "longSquare", 5 * 48000, [] (EngineHarness& h, Render& out) {
                             dryMix (h.engine->settings);
                             auto& s = h.engine->settings;
                             s.lead.leadMode = 4;
                             s.lead.leadVib = 0.4f;
                             s.lead.leadBright = 0.6f;
                             s.crushBits = 0.5f;
                             s.crushRate = 0.4f;
                             playKeys (h, out, 5 * 48000, 60);
                         }, 16 });
        list.push_back ({ "longSong", 8 * 48000, [] (EngineHarness& h, Render& out) {
                             auto& s = h.engine->settings;
                             s.lead.leadMode = 6;
                             s.lead.leadVib = 0.4f;
                             s.echoMix = 0.4f;
                             s.revMix = 0.3f;
                             s.crushBits = 0.2f;
                             s.crushRate = 0.2f;
                             s.drive = 0.5f;
                             h.hostTempo = 0.0;
                             h.post (CommandKind::Summon, 31);
                             // Stored before DiceMelody is posted, so the switch queued at two
                             // seconds goes to the earlier pattern and not to the one then
                             // playing.
                             h.post (CommandKind::StoreScene, 2);
                             h.post (CommandKind::PlayStop);
                             renderUntil (h, out, 48000);
                             h.post (CommandKind::DiceMelody);
                             renderUntil (h, out, 2 * 48000);
                             h.post (CommandKind::QueueScene, 2);
                             renderUntil (h, out, 4 * 48000 + 1234);
                             h.engine->padTrigger (StutterPad, true);
                             renderUntil (h, out, 5 * 48000);
                             h.engine->padTrigger (StutterPad, false);
                             renderUntil (h, out, 8 * 48000);
                         }, 16 });
    }

    // Builds the list: 34 short scenes for single modes, kits, effects and pads, then the three
    // long ones. Nothing is rendered here. The lambdas run later, when the loop variables are
    // gone, so mode, kit and heads are captured by value. A new scene needs a name of its own,
    // since the name is also its file's, and a kept render before the test can pass.
    std::vector<Scene> scenes()
    {
        std::vector<Scene> list;
        for (int mode = 0; mode < 7; ++mode)
            list.push_back ({ "lead" + std::to_string (mode), 16000, [mode] (EngineHarness& h, Render& out) {
                                 dryMix (h.engine->settings);
                                 h.engine->settings.lead.leadMode = mode;
                                 h.engine->settings.lead.leadVib = 0.4f;
                                 const float notes[] = { 60, 64, 67, 71, 74, 55, 79, 62 };
                                 for (int v = 0; v < 8; ++v)
                                 {
                                     renderUntil (h, out, 37 + v * 611); // voices start on unrelated samples
                                     h.engine->keyLead (notes[v], 0.5f + 0.06f * (float) v);
                                 }
                                 renderUntil (h, out, 12000);
                                 // Half the notes are released and half stay held, so the last
                                 // 4000 frames carry both.
                                 for (int v = 0; v < 8; v += 2)
                                     h.engine->keyLeadOff (notes[v]);
                                 renderUntil (h, out, 16000);
                             } });
        for (int mode = 0; mode < 5; ++mode)
            list.push_back ({ "bass" + std::to_string (mode), 16000, [mode] (EngineHarness& h, Render& out) {
                                 dryMix (h.engine->settings);
                                 h.engine->settings.bass.bassMode = mode;
                                 h.engine->settings.bass.bassGlide = 0.5f;
                                 const float notes[] = { 36, 43, 41, 48 };
                                 for (int i = 0; i < 4; ++i)
                                 {
                                     renderUntil (h, out, 101 + i * 3500);
                                     h.engine->keyBass (notes[i], 0.9f, i % 2 == 1);
                                 }
                                 renderUntil (h, out, 16000);
                             } });
        // Played from the pattern and not by keyAcid, so that accents and slides come through the
        // step player. The other three tracks hold notes too and have to be muted.
        list.push_back ({ "acid", 24000, [] (EngineHarness& h, Render& out) {
                             dryMix (h.engine->settings);
                             h.engine->settings.acid.acidRes = 0.85f;
                             h.engine->settings.acid.acidEnv = 0.8f;
                             // busyPattern leaves fields such as probability and swing alone, so a
                             // new Pattern first gives them their defaults in place of what the
                             // engine started with.
                             h.engine->pattern = Pattern {};
                             busyPattern (h.engine->pattern);
                             for (int t : { DrumTrack, BassTrack, LeadTrack })
                                 h.engine->pads.muted[t] = true;
                             h.hostTempo = 0.0;
                             h.post (CommandKind::PlayStop);
                             renderUntil (h, out, 24000);
                         } });
        for (int kit = 0; kit < 5; ++kit)
            list.push_back ({ "kit" + std::to_string (kit), 16000, [kit] (EngineHarness& h, Render& out) {
                                 dryMix (h.engine->settings);
                                 h.engine->settings.drums.kit = kit;
                                 h.engine->settings.drums.drumCrush = 0.6f;
                                 for (int t : { AcidTrack, BassTrack, LeadTrack })
                                     h.engine->pads.muted[t] = true;
                                 playPattern (h, out, 16000);
                             } });
        // One scene for each echoHeads value from 0 to 7. A drum and an acid note are struck, the
        // gates close at frame 3000, and the remaining 29000 frames leave room for the repeats.
        for (int heads = 0; heads < 8; ++heads)
            list.push_back ({ "echo" + std::to_string (heads), 32000, [heads] (EngineHarness& h, Render& out) {
                                 h.engine->settings.revMix = 0.0f;
                                 h.engine->settings.echoHeads = heads;
                                 h.engine->settings.echoMix = 0.7f;
                                 h.engine->settings.echoFb = 0.6f;
                                 h.engine->settings.echoWow = 0.5f;
                                 h.engine->keyDrum (1, 1.0f);
                                 h.engine->keyAcid (45.0f, true, false);
                                 renderUntil (h, out, 3000);
                                 h.engine->keyGatesClose();
                                 renderUntil (h, out, 32000);
                             } });
        list.push_back ({ "reverb", 32000, [] (EngineHarness& h, Render& out) {
                             h.engine->settings.echoMix = 0.0f;
                             h.engine->settings.revMix = 0.8f;
                             h.engine->settings.revSize = 0.8f;
                             h.engine->settings.leadRev = 0.8f;
                             for (float n : { 60.0f, 63.0f, 67.0f })
                                 h.engine->keyLead (n, 0.9f);
                             renderUntil (h, out, 6000);
                             for (float n : { 60.0f, 63.0f, 67.0f })
                                 h.engine->keyLeadOff (n);
                             renderUntil (h, out, 32000);
                         } });
        struct Master { const char* name; void (*set) (EngineSettings&); };
        const Master masters[] = {
            { "djLow", [] (EngineSettings& s) { s.filter = -0.6f; } },
            { "djHigh", [] (EngineSettings& s) { s.filter = 0.6f; } },
            { "crushers", [] (EngineSettings& s) { s.crushBits = 0.7f; s.crushRate = 0.6f; } },
            { "drive", [] (EngineSettings& s) { s.drive = 0.95f; } },
            { "allEffects", [] (EngineSettings& s) {
                  s.echoMix = 0.5f; s.revMix = 0.5f; s.filter = -0.4f; s.crushBits = 0.3f; s.crushRate = 0.3f;
                  s.drums.drumCrush = 0.2f; s.drive = 0.6f; s.lead.leadMode = 2; } },
        };
        // masters is local and gone by the time a scene runs, so the lambda copies the function
        // pointer, and the name is copied into the scene's string.
        for (const auto& m : masters)
            list.push_back ({ m.name, 20000, [set = m.set] (EngineHarness& h, Render& out) {
                                 set (h.engine->settings);
                                 playPattern (h, out, 20000);
                             } });
        // The pad is held from 12000 to 26000 over a running pattern; the 4000 frames after it
        // show the return to normal play.
        list.push_back ({ "stutter", 30000, [] (EngineHarness& h, Render& out) {
                             playPattern (h, out, 12000);
                             h.engine->padTrigger (StutterPad, true);
                             renderUntil (h, out, 26000);
                             h.engine->padTrigger (StutterPad, false);
                             renderUntil (h, out, 30000);
                         } });
        list.push_back ({ "buildDrop", 40000, [] (EngineHarness& h, Render& out) {
                             playPattern (h, out, 6000);
                             h.engine->padTrigger (BuildDropPad, true);
                             renderUntil (h, out, 30000);
                             h.engine->padTrigger (BuildDropPad, false);
                             renderUntil (h, out, 40000);
                         } });
        addLongScenes (list);
        return list;
    }

    // A new harness for each scene, so no voice, tail or setting carries over and the order of the
    // list does not matter.
    Render renderScene (const Scene& scene)
    {
        EngineHarness h;
        Render out;
        scene.play (h, out);
        return out;
    }

    std::string referencePath (const std::string& name) { return std::string (KORVELLE_SOUND_REFERENCES) + "/" + name + ".s16"; }

    // 16-bit, scaled to the scene's peak: its rounding lies about 90 dB
    // below the scenes' levels, far under what the comparison allows.
    void writeReference (const std::string& name, const Render& r)
    {
        // Not zero, so a silent scene does not divide by zero below. One peak serves both
        // channels, which keeps their balance.
        float peak = 1e-9f;
        for (size_t i = 0; i < r.left.size(); ++i)
            peak = std::max ({ peak, std::abs (r.left[i]), std::abs (r.right[i]) });
        const uint32_t frames = (uint32_t) r.left.size();
        std::vector<int16_t> data (frames * 2);
        for (size_t i = 0; i < frames; ++i)
        {
            // With a peak of 0.5, a sample of 0.25 becomes 16383.5, is rounded to 16384 and reads
            // back as 0.250008. Dividing by the peak keeps the result within 32767 either way, so
            // finite samples fit the cast.
            data[2 * i] = (int16_t) std::lround (r.left[i] / peak * 32767.0f);
            data[2 * i + 1] = (int16_t) std::lround (r.right[i] / peak * 32767.0f);
        }
        FILE* f = std::fopen (referencePath (name).c_str(), "wb");
        // A failed ASSERT returns from this function and not from the test, which goes on to the
        // next scene already marked as failed.
        ASSERT_NE (nullptr, f) << referencePath (name);
        // The file holds the peak, the frame count, then left and right samples interleaved, in
        // the machine's own byte order; readReference has to match it.
        std::fwrite (&peak, sizeof peak, 1, f);
        std::fwrite (&frames, sizeof frames, 1, f);
        std::fwrite (data.data(), sizeof (int16_t), data.size(), f);
        std::fclose (f);
    }

    // Undoes writeReference. Returns false for a file that cannot be opened, is too short or
    // claims too many frames, and then leaves r untouched.
    bool readReference (const std::string& name, Render& r)
    {
        FILE* f = std::fopen (referencePath (name).c_str(), "rb");
        if (f == nullptr)
            return false;
        float peak = 0.0f;
        uint32_t frames = 0;
        // The count is checked before it sizes the buffer, so a damaged header cannot ask for
        // gigabytes: 10 million frames are 40 MB.
        bool ok = std::fread (&peak, sizeof peak, 1, f) == 1 && std::fread (&frames, sizeof frames, 1, f) == 1 && frames < 10'000'000;
        std::vector<int16_t> data (ok ? frames * 2 : 0);
        ok = ok && std::fread (data.data(), sizeof (int16_t), data.size(), f) == data.size();
        std::fclose (f);
        if (! ok)
            return false;
        r.left.resize (frames);
        r.right.resize (frames);
        for (size_t i = 0; i < frames; ++i)
        {
            r.left[i] = (float) data[2 * i] / 32767.0f * peak;
            r.right[i] = (float) data[2 * i + 1] / 32767.0f * peak;
        }
        return true;
    }

    // First sample louder than 0.001, or -1 if there is none, so two silent channels count as
    // starting together. In a thinned scene the index counts kept frames, 16 rendered frames
    // apart.
    int onset (const std::vector<float>& x)
    {
        for (size_t i = 0; i < x.size(); ++i)
            if (std::abs (x[i]) > 1e-3f)
                return (int) i;
        return -1;
    }
}

// Renders each scene, thins it if asked, then either writes it as the new reference or compares it
// with the kept one. An ASSERT here ends the whole test at a scene with a wrong length, no
// readable file or no sound; a scene that merely sounds different is reported and the rest still
// run.
TEST (SoundReference, EveryVoiceAndEffectSoundsAsTheFormulasDo)
{
    // Setting the variable is enough, whatever its value: even 0 starts an update, and an update
    // compares nothing.
    const bool update = std::getenv ("KORVELLE_UPDATE_REFERENCES") != nullptr;
    for (const auto& scene : scenes())
    {
        Render fast = renderScene (scene);
        ASSERT_EQ ((size_t) scene.frames, fast.left.size()) << scene.name;
        // Thinning comes before both writing and comparing, so the file and the render hold the
        // same frames: longSong's 384000 become 24000.
        if (scene.keepEvery > 1)
        {
            Render kept;
            for (size_t i = 0; i < fast.left.size(); i += (size_t) scene.keepEvery)
            {
                kept.left.push_back (fast.left[i]);
                kept.right.push_back (fast.right[i]);
            }
            fast = kept;
        }
        if (update)
        {
            writeReference (scene.name, fast);
            continue;
        }
        Render reference;
        ASSERT_TRUE (readReference (scene.name, reference)) << "no kept render for " << scene.name;
        ASSERT_EQ (reference.left.size(), fast.left.size()) << scene.name;

        const auto d = Difference {}.add (fast.left, reference.left).add (fast.right, reference.right);
        ASSERT_GT (d.signal, 1e-6) << scene.name << " is silent: the scene tests nothing";
        const double db = d.db();
        showMargin ("%-12s %7.1f dB\n", scene.name.c_str(), db);
        EXPECT_LT (db, -60.0) << scene.name;
        EXPECT_EQ (onset (reference.left), onset (fast.left)) << scene.name;
        EXPECT_EQ (onset (reference.right), onset (fast.right)) << scene.name;
    }
}

} // namespace korvelle::testing

namespace korvelle::testing
{

// Two engines get the same calls on the same frames; one may rest, the other has restWhenSilent
// off and computes throughout. Their outputs are compared over the full twelve seconds, so an
// oscillator or counter left behind during the rest shows in the notes struck after it.
TEST (SoundReference, ARestSoundsAsIfEverySampleHadBeenComputed)
{
    // A stopped instrument falls silent and rests for seconds; then the
    // sends open and keys play every voice through the echo, the reverb and
    // the crushers. The rest must not show: the oscillators that run freely,
    // the tape's wobble and the crusher's count are where computing every
    // sample would have left them.
    const auto keys = [] (Engine& e) {
        e.keyLead (62.0f, 0.8f);
        e.keyAcid (45.0f, true, false);
        e.keyBass (38.0f, 0.8f, false);
        e.keyDrum (0, 1.0f);
        e.keyDrum (3, 0.7f);
    };
    const auto release = [] (Engine& e) {
        e.keyLeadOff (62.0f);
        e.keyGatesClose();
    };
    struct Played
    {
        Render out;
        bool rested = false;
    };
    const auto play = [&] (EngineHarness& h) {
        auto& s = h.engine->settings;
        s.drumEcho = s.acidEcho = s.bassEcho = s.leadEcho = 0.0f; // a clean tape is quiet at once
        s.echoMix = 0.5f;
        s.echoWow = 0.8f;
        // A small reverb lets its tail die early in the ten seconds, so the instrument can come to
        // rest.
        s.revSize = 0.1f;
        s.crushRate = 0.5f;
        s.crushBits = 0.2f;
        Played p;
        keys (*h.engine);
        renderUntil (h, p.out, 9600);
        release (*h.engine);
        renderUntil (h, p.out, 48000 * 10 + 777);
        // Asked before the keys return, since they end the rest.
        p.rested = h.engine->isResting();
        s.drumEcho = s.acidEcho = s.bassEcho = s.leadEcho = 0.5f;
        keys (*h.engine);
        renderUntil (h, p.out, 48000 * 10 + 20000);
        release (*h.engine);
        renderUntil (h, p.out, 48000 * 12);
        return p;
    };
    EngineHarness resting, computing;
    computing.engine->mix.restWhenSilent = false;
    const auto a = play (resting), b = play (computing);
    // If neither engine had rested, or both had, the two renders would agree and prove nothing.
    ASSERT_TRUE (a.rested) << "the instrument rested";
    ASSERT_FALSE (b.rested);

    const auto d = Difference {}.add (a.out.left, b.out.left).add (a.out.right, b.out.right);
    ASSERT_GT (d.signal, 1e-6);
    const double db = d.db();
    showMargin ("rested         %7.1f dB\n", db);
    // What rests lies below the quiet level: far below the -60 dB bound.
    EXPECT_LT (db, -100.0);
    EXPECT_EQ (onset (b.out.left), onset (a.out.left));
}

} // namespace korvelle::testing
