// What the instrument sends on its MIDI output: the notes it plays from its
// pattern, on their samples, as the MIDI file of the same pattern holds them;
// nothing left hanging when it stops or its pattern changes; the keys played
// into it passed on.
#include "processor/MidiExport.h"
#include "processor/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace korvelle::testing
{

namespace
{
    struct Sent
    {
        long sample;
        int status, data1, data2;

        int channel() const { return (status & 0x0f) + 1; }
        bool isOn() const { return (status & 0xf0) == 0x90 && data2 > 0; }
        bool isOff() const { return (status & 0xf0) == 0x80 || ((status & 0xf0) == 0x90 && data2 == 0); }
    };

    struct Played
    {
        int channel, number, velocity;
        long on, off; // -1: never ended

        auto key() const { return std::tie (on, number, off, velocity, channel); }
        bool operator< (const Played& o) const { return key() < o.key(); }
        bool operator== (const Played& o) const { return key() == o.key(); }
    };

    // Runs blocks through the audio callback; `before` may queue MIDI or
    // change the instrument before block b. Every event sent, at its sample
    // counted from the first block.
    std::vector<Sent> run (ProcessorFixture& f, int blocks, const std::function<void (int, juce::MidiBuffer&)>& before = {})
    {
        std::vector<Sent> sent;
        for (int b = 0; b < blocks; ++b)
        {
            f.midi.clear();
            if (before)
                before (b, f.midi);
            f.block();
            for (const auto m : f.sent)
                sent.push_back ({ (long) b * f.kBlock + m.samplePosition, m.data[0], m.numBytes > 1 ? m.data[1] : 0,
                                  m.numBytes > 2 ? m.data[2] : 0 });
        }
        return sent;
    }

    // Note-ons paired with the note-offs that follow them on their channel and pitch.
    std::vector<Played> pair (const std::vector<Sent>& sent)
    {
        std::vector<Played> notes;
        std::map<std::pair<int, int>, size_t> open;
        for (const auto& e : sent)
        {
            const auto where = std::make_pair (e.channel(), e.data1);
            if (e.isOff() || e.isOn())
            {
                const auto it = open.find (where);
                if (it != open.end())
                {
                    notes[it->second].off = e.sample;
                    open.erase (it);
                }
                else
                    EXPECT_TRUE (e.isOn()) << "a note-off with no note at sample " << e.sample;
            }
            if (e.isOn())
            {
                open[where] = notes.size();
                notes.push_back ({ e.channel(), e.data1, e.data2, e.sample, -1 });
            }
        }
        return notes;
    }

    void pitched (Step& s, std::initializer_list<int> notes, int velocity = 100, bool slide = false, bool accent = false)
    {
        s.gate = Note;
        s.noteCount = (uint8_t) notes.size();
        int j = 0;
        for (int n : notes)
            s.notes[j++] = (uint8_t) n;
        s.velocity = (uint8_t) velocity;
        s.slide = slide;
        s.accent = accent;
    }

    void drums (Step& s, int mask, int accents = 0, int ratchet = 1, int velocity = 100)
    {
        s.gate = Note;
        s.drumMask = (uint16_t) mask;
        s.drumAccents = (uint16_t) accents;
        s.ratchet = (uint8_t) ratchet;
        s.velocity = (uint8_t) velocity;
    }

    // One bar of every kind of note the file writes: accents, ratchets, a
    // silent drum, held ties, slides (one into the same pitch), chords (one
    // naming a pitch twice). The parts' pitches never meet, so the one-channel
    // file holds them as the output does on its four channels.
    Pattern knownPattern()
    {
        Pattern p {};
        p.tempo = 120.0f;
        p.swing = 0.0f;
        for (auto& t : p.tracks)
            t.length = 16;
        auto& d = p.tracks[DrumTrack].steps;
        drums (d[0], 0x01 | 0x08, 0x01);
        drums (d[2], 0x02, 0, 3);
        drums (d[4], 0x01);
        drums (d[6], 0x10, 0, 2, 70);
        drums (d[8], 0x01 | 0x04);
        drums (d[12], 0x20 | 0x40, 0x40, 4);
        drums (d[14], 0x80, 0, 1, 0);
        auto& a = p.tracks[AcidTrack].steps;
        pitched (a[0], { 50 }, 100, false, true);
        a[1].gate = a[2].gate = Tie;
        pitched (a[4], { 53 }, 90, true);
        pitched (a[5], { 55 });
        pitched (a[8], { 50 }, 100, true);
        pitched (a[9], { 50 }, 110);
        pitched (a[12], { 55 }, 90);
        auto& b = p.tracks[BassTrack].steps;
        pitched (b[0], { 24 });
        pitched (b[3], { 27 }, 100, true);
        b[4].gate = Tie;
        pitched (b[7], { 31 });
        pitched (b[10], { 24 }, 100, false, true);
        pitched (b[14], { 27 });
        auto& l = p.tracks[LeadTrack].steps;
        pitched (l[0], { 72, 76, 79 }, 80);
        l[1].gate = Tie;
        pitched (l[4], { 74 });
        pitched (l[8], { 72, 72 }, 127);
        pitched (l[12], { 79 }, 100, true);
        pitched (l[13], { 81 });
        return p;
    }

    // The notes of the exported file, in ticks.
    std::vector<Played> exported (const Pattern& p)
    {
        juce::MemoryOutputStream out;
        EXPECT_TRUE (patternToMidiFile (p).writeTo (out, 1));
        juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
        juce::MidiFile file;
        EXPECT_TRUE (file.readFrom (in));
        juce::MidiMessageSequence seq (*file.getTrack (0));
        seq.updateMatchedPairs();
        std::vector<Played> notes;
        for (int i = 0; i < seq.getNumEvents(); ++i)
        {
            const auto* e = seq.getEventPointer (i);
            if (e->message.isNoteOn())
                notes.push_back ({ 0, e->message.getNoteNumber(), e->message.getVelocity(), (long) e->message.getTimeStamp(),
                                   e->noteOffObject ? (long) e->noteOffObject->message.getTimeStamp() : -1 });
        }
        std::sort (notes.begin(), notes.end());
        return notes;
    }

    void startWith (ProcessorFixture& f, const Pattern& p)
    {
        f.setParam ("swing", 0.0f);
        f.engine().pattern = p;
        f.engine().markViewChanged();
        f.engine().postCommand (CommandKind::PlayStop);
    }

    constexpr int kChannels[kNumTracks] = { 10, 2, 3, 4 };

    // A host's transport at 120 BPM, where and as the test sets it.
    struct HostTransport : juce::AudioPlayHead
    {
        bool playing = true;
        double ppq = 0.0;

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (playing);
            info.setPpqPosition (ppq);
            info.setBpm (120.0);
            return info;
        }
    };
}

// 120 BPM at 48 kHz: one tick of 96 a quarter note is 250 samples.
TEST (MidiOutput, NotesOfAKnownPatternAreThoseOfItsMidiFile)
{
    ProcessorFixture f;
    const Pattern p = knownPattern();
    startWith (f, p);
    const auto sent = run (f, 420); // one bar (96 000 samples) and a little

    auto played = pair (sent);
    std::vector<Played> asTicks;
    for (auto n : played)
    {
        if (n.on >= 96000)
            continue; // the second bar
        const int track = n.channel == 10 ? 0 : n.channel - 1;
        ASSERT_TRUE (track >= 0 && track < kNumTracks && kChannels[track] == n.channel) << "channel " << n.channel;
        ASSERT_GE (n.off, 0) << "note " << n.number << " never ended";
        // Each event on the first sample at or after its tick.
        EXPECT_LE (n.on % 250, 1) << "note " << n.number << " at sample " << n.on;
        n.on = (n.on + 125) / 250;
        n.off = (n.off + 125) / 250;
        n.channel = 0;
        asTicks.push_back (n);
    }
    std::sort (asTicks.begin(), asTicks.end());
    const auto file = exported (p);
    ASSERT_EQ (file.size(), asTicks.size());
    for (size_t i = 0; i < file.size(); ++i)
    {
        EXPECT_EQ (file[i], asTicks[i]) << "note " << i << ": file " << file[i].number << " " << file[i].on << ".." << file[i].off
                                        << " v" << file[i].velocity << ", sent " << asTicks[i].number << " " << asTicks[i].on
                                        << ".." << asTicks[i].off << " v" << asTicks[i].velocity;
    }

    // Each part on its own channel.
    std::map<int, int> perChannel;
    for (const auto& n : played)
        ++perChannel[n.channel];
    for (int channel : kChannels)
        EXPECT_GT (perChannel[channel], 0) << channel;
}

// Whatever ends the playing, every note sent is ended on that very sample.
TEST (MidiOutput, NothingIsLeftHanging)
{
    struct Case
    {
        const char* what;
        bool hostPlays;
        std::function<void (ProcessorFixture&, juce::MidiBuffer&)> end;
        long at; // the sample the notes end on, from block 100
    };
    const Case cases[] = {
        { "its own STOP", false, [] (ProcessorFixture& f, juce::MidiBuffer&) { f.engine().postCommand (CommandKind::PlayStop); }, 0 },
        { "the host stops", true, [] (ProcessorFixture&, juce::MidiBuffer&) {}, 0 },
        { "a new pattern", false, [] (ProcessorFixture& f, juce::MidiBuffer&) { f.engine().postCommand (CommandKind::Summon, 7); }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorFixture f;
        Pattern p = knownPattern();
        // Notes held long: the lead holds its chord through the bar.
        for (int k = 1; k < 16; ++k)
            p.tracks[LeadTrack].steps[k].gate = Tie;
        startWith (f, p);
        HostTransport head;
        f.processor->setPlayHead (&head);
        head.playing = c.hostPlays;
        const auto sent = run (f, 140, [&] (int b, juce::MidiBuffer& midi) {
            head.ppq = b * f.kBlock / 24000.0;
            if (b == 100)
            {
                head.playing = false;
                c.end (f, midi);
            }
        });
        const auto played = pair (sent);
        int endedThere = 0;
        for (const auto& n : played)
        {
            if (n.on >= 100 * f.kBlock)
                continue; // played on after (a stopped host leaves the instrument's own PLAY running)
            EXPECT_GE (n.off, 0) << "note " << n.number << " on channel " << n.channel << " from sample " << n.on;
            if (n.off >= 100 * f.kBlock)
            {
                EXPECT_EQ (100 * f.kBlock + c.at, n.off) << "note " << n.number << " on channel " << n.channel;
                ++endedThere;
            }
        }
        EXPECT_GE (endedThere, 3) << "the lead chord at least";
        f.processor->setPlayHead (nullptr);
    }
}

// A scene that switches in at the bar ends the notes of the parts it
// changes before its first step sounds, and not those of the others.
TEST (MidiOutput, ASceneEndsTheNotesOfThePartsItChanges)
{
    ProcessorFixture f;
    // The last notes of the lead and the bass slide over the bar line; the
    // scene changes the lead and keeps the bass.
    Pattern p = knownPattern();
    pitched (p.tracks[LeadTrack].steps[15], { 84 }, 100, true);
    pitched (p.tracks[BassTrack].steps[15], { 29 }, 100, true);
    Pattern scene = p;
    pitched (scene.tracks[LeadTrack].steps[0], { 60 });
    startWith (f, p);
    f.engine().scenes.patterns[3] = scene;
    f.engine().scenes.used[3] = true;
    const auto played = pair (run (f, 420, [&] (int b, juce::MidiBuffer&) {
        if (b == 10)
            f.engine().postCommand (CommandKind::QueueScene, 3);
    }));

    bool slideCutAtTheBar = false, slideOverTheBar = false, sceneNote = false;
    for (const auto& n : played)
    {
        if (n.channel == 4 && n.number == 84)
            slideCutAtTheBar = n.off == 96000;
        if (n.channel == 3 && n.number == 29)
            slideOverTheBar = n.off == 96000 + 2 * 250; // two ticks into the next bar, as the file writes a slide
        if (n.channel == 4 && n.number == 60)
            sceneNote = n.on == 96000;
    }
    EXPECT_TRUE (slideCutAtTheBar);
    EXPECT_TRUE (slideOverTheBar);
    EXPECT_TRUE (sceneNote);
}

TEST (MidiOutput, MutedPartsSendNothing)
{
    for (int part = 0; part < kNumTracks; ++part)
    {
        SCOPED_TRACE (part);
        ProcessorFixture f;
        startWith (f, knownPattern());
        f.engine().padTrigger (part, true);
        std::map<int, int> perChannel;
        for (const auto& n : pair (run (f, 400)))
            ++perChannel[n.channel];
        for (int t = 0; t < kNumTracks; ++t)
            EXPECT_EQ (t != part, perChannel[kChannels[t]] > 0) << "channel " << kChannels[t];
    }
}

// Keys pass on as they came, on their samples; pads, controllers and the
// bend do not.
TEST (MidiOutput, KeysPlayedPassThrough)
{
    ProcessorFixture f;
    const auto sent = run (f, 3, [] (int b, juce::MidiBuffer& midi) {
        if (b != 1)
            return;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 10);
        midi.addEvent (juce::MidiMessage::noteOn (10, 38, (juce::uint8) 100), 20); // a pad
        midi.addEvent (juce::MidiMessage::noteOn (10, 50, (juce::uint8) 100), 30); // not a pad note
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 64), 40);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 50);
        midi.addEvent (juce::MidiMessage::noteOff (1, 60), 200);
    });
    ASSERT_EQ (3u, sent.size());
    const long base = ProcessorFixture::kBlock;
    EXPECT_EQ (base + 10, sent[0].sample);
    EXPECT_EQ (0x90, sent[0].status);
    EXPECT_EQ (60, sent[0].data1);
    EXPECT_EQ (90, sent[0].data2);
    EXPECT_EQ (base + 30, sent[1].sample);
    EXPECT_EQ (0x99, sent[1].status);
    EXPECT_EQ (base + 200, sent[2].sample);
    EXPECT_TRUE (sent[2].isOff());
}

} // namespace korvelle::testing

namespace korvelle::testing
{

namespace
{
    juce::MidiMessage realtime (juce::uint8 status) { return juce::MidiMessage (&status, 1); }

    // The note-ons sent at a sample (or the one after, where the clock's
    // sum of sample lengths falls a hair short of a beat), as (channel, note).
    std::set<std::pair<int, int>> onsAt (const std::vector<Sent>& sent, long sample)
    {
        std::set<std::pair<int, int>> ons;
        for (const auto& e : sent)
            if ((e.sample == sample || e.sample == sample + 1) && e.isOn())
                ons.insert ({ e.channel(), e.data1 });
        return ons;
    }

    // What step 0 of the known pattern starts.
    const std::set<std::pair<int, int>> kFirstStep { { 10, 36 }, { 10, 42 }, { 2, 50 }, { 3, 24 }, { 4, 72 }, { 4, 76 }, { 4, 79 } };
}

// 120 BPM at 48 kHz: a beat is 24 000 samples, a step 6000.
TEST (MidiTransport, StartPlaysFromBeatZeroOnItsSample)
{
    ProcessorFixture f;
    f.setParam ("swing", 0.0f);
    f.engine().pattern = knownPattern();
    const auto sent = run (f, 40, [] (int b, juce::MidiBuffer& midi) {
        if (b == 5)
            midi.addEvent (realtime (0xfa), 100);
    });
    EXPECT_TRUE (f.engine().transport.running);
    long first = -1;
    for (const auto& e : sent)
        if (e.isOn() && e.channel() != 1)
        {
            first = e.sample;
            break;
        }
    EXPECT_EQ (5 * ProcessorFixture::kBlock + 100, first);
    EXPECT_EQ (kFirstStep, onsAt (sent, first));
}

// Stop ends every note on its sample; Continue plays on from where it
// stopped, the step it lands in at once.
TEST (MidiTransport, StopThenContinuePlaysOnFromWhereItStopped)
{
    ProcessorFixture f;
    f.setParam ("swing", 0.0f);
    f.engine().pattern = knownPattern();
    const long stopAt = 100 * ProcessorFixture::kBlock + 40;   // beat 1.0683: in step 4
    const long continueAt = 130 * ProcessorFixture::kBlock + 7;
    const auto sent = run (f, 160, [] (int b, juce::MidiBuffer& midi) {
        if (b == 0)
            midi.addEvent (realtime (0xfa), 0);
        if (b == 100)
            midi.addEvent (realtime (0xfc), 40);
        if (b == 130)
            midi.addEvent (realtime (0xfb), 7);
    });
    const auto played = pair (sent);
    int endedByStop = 0;
    for (const auto& n : played)
    {
        ASSERT_FALSE (n.on < stopAt && n.off > stopAt) << "note " << n.number << " outlived the stop";
        ASSERT_FALSE (n.on > stopAt && n.on < continueAt) << "note " << n.number << " while stopped";
        endedByStop += n.on < stopAt && n.off == stopAt ? 1 : 0;
    }
    EXPECT_GE (endedByStop, 2) << "step 4's acid and lead notes";
    // Step 4 again at once, then step 5 where its beat falls.
    EXPECT_EQ ((std::set<std::pair<int, int>> { { 10, 36 }, { 2, 53 }, { 4, 74 } }), onsAt (sent, continueAt));
    const long stepFive = continueAt + (30000 - stopAt);
    EXPECT_EQ ((std::set<std::pair<int, int>> { { 2, 55 } }), onsAt (sent, stepFive));
}

// A Start while the instrument plays begins again from beat 0, ending
// whatever sounds; a Continue while it plays changes nothing.
TEST (MidiTransport, StartWhilePlayingBeginsAgain)
{
    ProcessorFixture f;
    f.setParam ("swing", 0.0f);
    f.engine().pattern = knownPattern();
    const long again = 100 * ProcessorFixture::kBlock + 50;
    const auto sent = run (f, 140, [] (int b, juce::MidiBuffer& midi) {
        if (b == 0)
            midi.addEvent (realtime (0xfa), 0);
        if (b == 60)
            midi.addEvent (realtime (0xfb), 3);
        if (b == 100)
            midi.addEvent (realtime (0xfa), 50);
    });
    EXPECT_EQ (kFirstStep, onsAt (sent, again));
    for (const auto& n : pair (sent))
        ASSERT_FALSE (n.on < again && n.off > again) << "note " << n.number << " outlived the new start";
    // Before it, the steps ran on undisturbed by the Continue: step 4 at sample 24 000.
    EXPECT_EQ ((std::set<std::pair<int, int>> { { 10, 36 }, { 2, 53 }, { 4, 74 } }), onsAt (sent, 24000));
}

// The host's transport alone never starts the instrument; a Start does,
// and then it follows the host's position.
TEST (MidiTransport, TheHostsPlayAloneNeverStartsIt)
{
    ProcessorFixture f;
    f.setParam ("swing", 0.0f);
    f.engine().pattern = knownPattern();
    HostTransport head;
    f.processor->setPlayHead (&head);
    const auto sent = run (f, 200, [&] (int b, juce::MidiBuffer& midi) {
        head.ppq = 8.0 + b * ProcessorFixture::kBlock / 24000.0;
        if (b == 120)
            midi.addEvent (realtime (0xfa), 0);
    });
    f.processor->setPlayHead (nullptr);
    long first = -1;
    for (const auto& e : sent)
        if (e.isOn())
        {
            first = e.sample;
            break;
        }
    // At block 120 the host is at beat 9.28: step 37, the sixth of its bar.
    EXPECT_EQ (120 * ProcessorFixture::kBlock, first);
    EXPECT_EQ ((std::set<std::pair<int, int>> { { 2, 55 } }), onsAt (sent, first));
}

} // namespace korvelle::testing
