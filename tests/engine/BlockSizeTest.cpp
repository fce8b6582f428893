// The host chooses the block size, and may change it: the sound must not
// know. The engine is fed the same commands, keys and settings on the same
// samples and rendered in blocks of every size a host is likely to use.
#include "EngineHarness.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvelle::testing
{

namespace
{
    struct Event
    {
        double seconds;
        std::function<void (Engine&)> apply;
    };

    void post (Engine& e, CommandKind kind, int target = 0, int position = 0, int row = 0)
    {
        e.postCommand (kind, target, position, row);
    }

    // Every track busy on 12..16 steps: acid slides, ties and accents,
    // ratchets, probability rolls and lead chords that end while keys hold
    // their own notes.
    Pattern startingPattern()
    {
        Pattern p {};
        p.tempo = 128.0f;
        p.swing = 0.15f;
        const int lengths[kNumTracks] = { 16, 12, 14, 16 };
        for (int t = 0; t < kNumTracks; ++t)
        {
            p.tracks[t].length = (uint8_t) lengths[t];
            for (int k = 0; k < 16; ++k)
            {
                Step& s = p.tracks[t].steps[k];
                s.gate = k % 7 == 6 ? Rest : (k % 5 == 4 ? Tie : Note);
                s.velocity = (uint8_t) (60 + (k * 17) % 67);
                s.probability = (uint8_t) (k % 6 == 5 ? 60 : 100);
                s.ratchet = (uint8_t) (t == DrumTrack && k % 8 == 3 ? 3 : (t == AcidTrack && k == 9 ? 2 : 1));
                s.drumMask = (uint16_t) (0x01 | (1u << (k % 8)) | (k % 4 == 2 ? 0x04 : 0));
                s.drumAccents = (uint16_t) (k % 4 == 0 ? 0x01 : 0);
                s.accent = (uint8_t) (k % 3 == 0);
                s.slide = (uint8_t) (k % 3 == 1);
                s.noteCount = (uint8_t) (t == LeadTrack ? 1 + k % 3 : 1);
                for (int n = 0; n < 4; ++n)
                    s.notes[n] = (uint8_t) (36 + 12 * (t > 0 ? t : 1) + (k * 5) % 12 + 3 * n);
            }
        }
        return p;
    }

    // A stopped instrument left to fall silent, so that it rests (plays
    // silence without computing it), woken by keys on every voice.
    std::vector<Event> wakingFromRest()
    {
        const auto keys = [] (Engine& e) {
            e.keyAcid (45.0f, true, false);
            e.keyBass (33.0f, 0.9f, false);
            e.keyLead (64.0f, 0.7f);
            e.keyDrum (3, 1.0f);
            e.keyDrum (4, 0.8f);
        };
        const auto release = [] (Engine& e) {
            e.keyGatesClose();
            e.keyLeadOff (64.0f);
        };
        return {
            { 0.0, [keys] (Engine& e) {
                 // Nothing on the tape, which would need its whole length to fall silent.
                 auto& s = e.settings;
                 s.drumEcho = s.acidEcho = s.bassEcho = s.leadEcho = 0.0f;
                 s.revSize = 0.1f;
                 keys (e);
             } },
            { 0.2, release },
            { 6.0131, keys },
            { 6.3, release },
        };
    }

    // 21 seconds of everything a performance does: every lead mode with
    // vibrato (three seconds each), every bass mode and kit, keys held long
    // and short over the sequenced chords (more notes than voices, so voices
    // fall idle while others sound and are taken again), pads, scenes, new
    // patterns, a stop and a restart.
    std::vector<Event> performance()
    {
        std::vector<Event> events;
        events.push_back ({ 0.0, [] (Engine& e) {
                               e.pattern = startingPattern();
                               auto& s = e.settings;
                               s.lead.leadVib = 0.4f;
                               s.lead.leadDetune = 0.3f;
                               s.leadRev = 0.3f;
                               s.leadEcho = 0.3f;
                               s.echoMix = 0.4f;
                               s.echoWow = 0.5f;
                               s.revMix = 0.3f;
                               s.crushBits = 0.3f;
                               s.crushRate = 0.2f;
                               s.drive = 0.4f;
                               s.bass.bassGlide = 0.4f;
                               post (e, CommandKind::PlayStop);
                           } });
        for (int mode = 0; mode < 7; ++mode)
            events.push_back ({ 3.0 * mode + 0.01, [mode] (Engine& e) { e.settings.lead.leadMode = mode; } });
        for (int k = 0; k < 5; ++k)
        {
            events.push_back ({ 4.2 * k + 0.3, [k] (Engine& e) { e.settings.bass.bassMode = k; } });
            events.push_back ({ 4.2 * k + 2.4, [k] (Engine& e) { e.settings.drums.kit = k; } });
        }
        // Keys on the lead: each held for one of four lengths.
        for (int k = 0; k < 52; ++k)
        {
            const double on = 0.137 + 0.4 * k;
            const float note = (float) (55 + (k * 7) % 24);
            const double held = (k % 4 == 0) ? 2.3 : (k % 4 == 1 ? 0.04 : (k % 4 == 2 ? 0.6 : 0.21));
            events.push_back ({ on, [note] (Engine& e) { e.keyLead (note, 0.8f); } });
            events.push_back ({ on + held, [note] (Engine& e) { e.keyLeadOff (note); } });
        }
        // Acid keys gliding into one another.
        events.push_back ({ 6.05, [] (Engine& e) { e.keyAcid (41.0f, true, false); } });
        events.push_back ({ 6.3, [] (Engine& e) { e.keyAcid (46.0f, false, true); } });
        events.push_back ({ 6.61, [] (Engine& e) { e.keyGatesClose(); } });

        const auto pad = [&events] (double at, int which, bool down) {
            events.push_back ({ at, [which, down] (Engine& e) { e.padTrigger (which, down); } });
        };
        pad (2.0, MuteAcidPad, true); // mute acid, then unmute
        pad (3.3, MuteAcidPad, true);
        pad (4.0, FillPad, true); // FILL
        pad (5.1, FillPad, false);
        pad (5.5, StutterPad, true); // STUTTER
        pad (6.9, StutterPad, false);
        pad (7.3, BuildDropPad, true); // BUILD, then DROP
        pad (9.6, BuildDropPad, false);
        pad (10.2, NextPhrasePad, true); // NEXT PHRASE, then the next candidate
        pad (11.9, NextPhrasePad, true);

        events.push_back ({ 1.5, [] (Engine& e) { post (e, CommandKind::StoreScene, 1); } });
        events.push_back ({ 8.5, [] (Engine& e) { post (e, CommandKind::DiceDrums); } });
        events.push_back ({ 12.4, [] (Engine& e) { post (e, CommandKind::KeepPhrase); } });
        events.push_back ({ 12.8, [] (Engine& e) { post (e, CommandKind::QueueScene, 1); } });
        events.push_back ({ 15.0, [] (Engine& e) { post (e, CommandKind::Summon, 31); } });
        events.push_back ({ 16.7, [] (Engine& e) { post (e, CommandKind::PlayStop); } });
        events.push_back ({ 18.2, [] (Engine& e) { post (e, CommandKind::PlayStop); } });
        events.push_back ({ 19.5, [] (Engine& e) { post (e, CommandKind::AllDice); } });

        std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b) { return a.seconds < b.seconds; });
        return events;
    }

    struct Render
    {
        std::vector<float> left, right;
        // What the MIDI output sent: the sample from the start, then the bytes.
        std::vector<std::array<long, 4>> midi;
    };

    // Blocks of the given size, cut where an event falls, as the audio
    // callback cuts them at its MIDI events.
    Render play (const std::vector<Event>& events, double seconds, double rate, int block, bool sendMidi = true)
    {
        auto engine = std::make_unique<Engine>();
        engine->prepare (rate);
        engine->midiOut.enabled = sendMidi;
        const long total = std::lround (seconds * rate);
        Render out;
        out.left.assign ((size_t) total, 0.0f);
        out.right.assign ((size_t) total, 0.0f);
        size_t next = 0;
        for (long at = 0; at < total;)
        {
            const long blockEnd = std::min (total, at + block);
            while (at < blockEnd)
            {
                while (next < events.size() && std::lround (events[next].seconds * rate) <= at)
                    events[next++].apply (*engine);
                long end = blockEnd;
                if (next < events.size())
                    end = std::min (end, std::lround (events[next].seconds * rate));
                engine->render (out.left.data() + at, out.right.data() + at, (int) (end - at), false, 0.0, 0.0);
                for (const auto& m : engine->midiOut)
                    out.midi.push_back ({ at + m.sample, m.bytes[0], m.bytes[1], m.bytes[2] });
                at = end;
            }
        }
        return out;
    }

    long firstDifference (const Render& a, const Render& b)
    {
        for (size_t i = 0; i < a.left.size(); ++i)
            if (a.left[i] != b.left[i] || a.right[i] != b.right[i])
                return (long) i;
        return -1;
    }
}

TEST (BlockSize, EveryBlockSizeGivesTheSameSamples)
{
    // Against blocks of 512, each other size at one rate or more; every
    // size at every rate for the short sequence. (The long one at every
    // size and rate would cost twice the time and find nothing more.)
    struct Sequence
    {
        const char* name;
        std::vector<Event> events;
        double seconds;
        std::vector<int> blocks[3]; // at 44.1, 48 and 96 kHz
    };
    const std::vector<int> every { 1, 37, 64, 128, 1000, 4096 };
    const Sequence sequences[] = {
        { "a performance", performance(), 21.0, { { 1, 128, 4096 }, { 37, 64, 1000 }, { 37, 4096 } } },
        { "waking from rest", wakingFromRest(), 6.5, { every, every, every } },
    };
    for (const auto& sequence : sequences)
    {
        const double rates[3] = { 44100.0, 48000.0, 96000.0 };
        for (int r = 0; r < 3; ++r)
        {
            const double rate = rates[r];
            const Render reference = play (sequence.events, sequence.seconds, rate, 512);
            double level = 0.0;
            for (float x : reference.left)
                level += (double) x * x;
            ASSERT_GT (level / (double) reference.left.size(), 1e-5) << sequence.name << " is heard at " << rate;
            if (std::string (sequence.name) == "a performance")
                ASSERT_FALSE (reference.midi.empty()) << "the pattern's notes go out";
            if (rate == 48000.0)
            {
                // Sending MIDI changes nothing of the sound.
                const Render silentMidi = play (sequence.events, sequence.seconds, rate, 512, false);
                EXPECT_EQ (-1, firstDifference (reference, silentMidi)) << sequence.name;
                EXPECT_TRUE (silentMidi.midi.empty());
            }
            for (const int block : sequence.blocks[r])
            {
                const Render x = play (sequence.events, sequence.seconds, rate, block);
                EXPECT_EQ (reference.midi, x.midi) << sequence.name << " at " << rate << " Hz, blocks of " << block;
                const long first = firstDifference (reference, x);
                if (first < 0)
                    continue;
                // Identical today. The margin leaves room for a kernel that
                // sums its vector lanes in another order for a short run.
                EXPECT_LT (Difference {}.add (x.left, reference.left).add (x.right, reference.right).db(), -120.0)
                    << sequence.name << " at " << rate << " Hz, blocks of " << block << ": first difference at "
                    << (double) first / rate << " s";
            }
        }
    }
}

} // namespace korvelle::testing
