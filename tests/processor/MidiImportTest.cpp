/*
 * Checks how a MIDI file on disk becomes steps of the running pattern, and that a refused file
 * leaves the pattern alone. The tests describe notes in sixteenths, makeFile turns them into a
 * JUCE file object, and import writes it to a temporary file and hands that to the processor.
 * Results are read straight from the engine's pattern once the call returns, with no audio block
 * run in between. The table-driven tests build a new fixture per case, so one import cannot colour
 * the next.
 */
#include "processor/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace korvelle;
using korvelle::testing::ProcessorFixture;

namespace
{
    // A case can stop after the note number and gets velocity 100 on channel 1.
    struct FileNote
    {
        double startSteps, endSteps; // in sixteenths; end < 0: no note-off
        int number;
        int velocity = 100;
        int channel = 1;
    };

    juce::MidiFile makeFile (const std::vector<FileNote>& notes, int ticksPerQuarter = 480)
    {
        juce::MidiMessageSequence seq;
        // A sixteenth is a quarter of a quarter note: 120 ticks at 480. An end at step 7.4 lands
        // on tick 888, so the fraction survives into the file and the rounding is left to the
        // import.
        const double perStep = ticksPerQuarter / 4.0;
        for (const auto& n : notes)
        {
            seq.addEvent (juce::MidiMessage::noteOn (n.channel, n.number, (juce::uint8) n.velocity), n.startSteps * perStep);
            if (n.endSteps >= 0.0)
                seq.addEvent (juce::MidiMessage::noteOff (n.channel, n.number), n.endSteps * perStep);
        }
        // The sort is stable: notes that start together stay in the order of the list, which the
        // same-start test relies on.
        seq.sort();
        juce::MidiFile file;
        file.setTicksPerQuarterNote (ticksPerQuarter);
        file.addTrack (seq);
        return file;
    }

    struct MidiImport : ::testing::Test, ProcessorFixture
    {
        juce::TemporaryFile temp { ".mid" };

        // The inner scope closes the stream, so the data is on disk before the processor opens the
        // file.
        bool import (const juce::MidiFile& file)
        {
            {
                juce::FileOutputStream out (temp.getFile());
                // JUCE opens an existing file at its end. Without the rewind and the truncate, a
                // second import in one test would append to the first file.
                out.setPosition (0);
                out.truncate();
                EXPECT_TRUE (file.writeTo (out));
            }
            return processor->importMidiFile (temp.getFile());
        }

        bool importBytes (const void* data, size_t size)
        {
            // JUCE deletes the file when the size is zero, so that call makes the processor look
            // for a file that is not there.
            temp.getFile().replaceWithData (data, size);
            return processor->importMidiFile (temp.getFile());
        }

        // A reference into the live pattern, not a copy: a later import changes what it shows.
        const Track& track (int t) { return engine().pattern.tracks[t]; }
    };

    // Compares raw bytes, so a field added to Pattern is covered without a change here.
    bool same (const Pattern& a, const Pattern& b) { return std::memcmp (&a, &b, sizeof (Pattern)) == 0; }
}

TEST_F (MidiImport, DrumFilesAndTheirVoices)
{
    // One note on channel 10 is enough for drums, even at pitch 90. Without one, the whole file
    // must lie within 35..81, both ends included, so a single 84 makes it pitched.
    struct Case { const char* what; std::vector<FileNote> notes; bool drums; };
    const Case cases[] = {
        { "channel 10", { { 0, 1, 36, 100, 10 }, { 4, 5, 90, 100, 10 } }, true },
        { "channel 1 within 35..81", { { 0, 1, 60 }, { 2, 3, 72 }, { 4, 5, 35 } }, true },
        { "one note outside", { { 0, 1, 60 }, { 2, 3, 72 }, { 4, 5, 84 } }, false },
        { "outside, but one on channel 10", { { 0, 1, 30 }, { 2, 3, 90 }, { 4, 5, 38, 100, 10 } }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorFixture f;
        juce::TemporaryFile file (".mid");
        {
            juce::FileOutputStream out (file.getFile());
            makeFile (c.notes).writeTo (out);
        }
        const Pattern before = f.engine().pattern;
        ASSERT_TRUE (f.processor->importMidiFile (file.getFile()));
        // A changed drum track is the sign that the file was read as drums; a pitched file has to
        // leave these bytes alone.
        const bool drumsChanged = std::memcmp (&before.tracks[DrumTrack], &f.engine().pattern.tracks[DrumTrack], sizeof (Track)) != 0;
        EXPECT_EQ (c.drums, drumsChanged);
    }
}

TEST_F (MidiImport, DrumNotesMapToTheNearestVoice)
{
    // 36 kick, 37 rim, 40 nearest the clap (39), 44 nearest the tom (45),
    // 47 nearest the open hat (46), 81 nearest the cowbell (56).
    ASSERT_TRUE (import (makeFile ({ { 0, 1, 36, 110, 10 }, { 1, 2, 37, 60, 10 }, { 2, 3, 40, 127, 10 },
                                      { 3, 4, 44, 50, 10 }, { 4, 5, 47, 50, 10 }, { 5, 6, 81, 50, 10 } })));
    const Track& d = track (DrumTrack);
    EXPECT_EQ (16, d.length);
    // The mask holds one bit per voice, so equality also proves that no second voice was set on
    // the step.
    EXPECT_EQ (1u << Kick, d.steps[0].drumMask);
    EXPECT_EQ (1u << Kick, d.steps[0].drumAccents) << "velocity 100 or more accents";
    EXPECT_EQ (110, d.steps[0].velocity);
    EXPECT_EQ (1u << Rim, d.steps[1].drumMask);
    EXPECT_EQ (100, d.steps[1].velocity) << "quieter notes leave the cleared step's 100";
    EXPECT_EQ (1u << Clap, d.steps[2].drumMask);
    EXPECT_EQ (1u << Tom, d.steps[3].drumMask);
    EXPECT_EQ (1u << OpenHat, d.steps[4].drumMask);
    EXPECT_EQ (1u << Cowbell, d.steps[5].drumMask);
    EXPECT_EQ (Note, d.steps[5].gate);
}

TEST_F (MidiImport, LengthsAndTargetTracks)
{
    // The median pitch picks the track: up to 44 the bass, 45 to 59 the acid, from 60 the lead.
    // The length is the last end in bars of 16, rounded with halves going up and kept within
    // 16..64: 40 / 16 = 2.5 gives 3 bars, 48 steps, and 100 / 16 = 6.25 gives 6 bars, cut to 64.
    struct Case { double lastEnd; int median; int track; int length; };
    const Case cases[] = {
        { 6.0, 64, LeadTrack, 16 },  // round (6 / 16) = 0, raised to 16
        { 8.0, 64, LeadTrack, 16 },  // round (0.5) = 1
        { 24.0, 64, LeadTrack, 32 },
        { 100.0, 50, AcidTrack, 64 },
        { 40.0, 44, BassTrack, 48 },
        { 4.0, 45, AcidTrack, 16 },
        { 4.0, 59, AcidTrack, 16 },
        { 4.0, 60, LeadTrack, 16 },
    };
    for (const auto& c : cases)
    {
        ProcessorFixture f;
        juce::TemporaryFile file (".mid");
        {
            juce::FileOutputStream out (file.getFile());
            // Three notes with the median in the middle; one outside 35..81 keeps it pitched.
            makeFile ({ { 0, 1, 20 }, { 1, 2, c.median }, { 2, c.lastEnd, 100 } }).writeTo (out);
        }
        const Pattern before = f.engine().pattern;
        ASSERT_TRUE (f.processor->importMidiFile (file.getFile()));
        const auto& p = f.engine().pattern;
        for (int t = 0; t < kNumTracks; ++t)
        {
            if (t == c.track)
                EXPECT_EQ (c.length, p.tracks[t].length) << c.lastEnd;
            else
                EXPECT_EQ (0, std::memcmp (&before.tracks[t], &p.tracks[t], sizeof (Track))) << "track " << t << " untouched";
        }
        EXPECT_EQ (before.tempo, p.tempo);
        EXPECT_EQ (before.swing, p.swing);
    }
}

TEST_F (MidiImport, SameStartsDropOnAcidAndStackOnLead)
{
    // The 20 lies outside 35..81 and keeps the file from reading as drums. The sorted pitches are
    // 20, 50, 53, 55, so either middle one leads to the acid track.
    ASSERT_TRUE (import (makeFile ({ { 0, 2, 50 }, { 0, 2, 53 }, { 4, 5, 55 }, { 6, 7, 20 } })));
    const Track& acid = track (AcidTrack);
    EXPECT_EQ (1, acid.steps[0].noteCount);
    EXPECT_EQ (50, acid.steps[0].notes[0]) << "the first in sorted order wins";
    EXPECT_EQ (Tie, acid.steps[1].gate) << "held for its length";
    EXPECT_EQ (Note, acid.steps[4].gate);

    ASSERT_TRUE (import (makeFile ({ { 0, 2, 64 }, { 0, 2, 67 }, { 0, 2, 71 }, { 0, 2, 74 }, { 0, 2, 76 }, { 8, 9, 100 } })));
    const Step& chord = track (LeadTrack).steps[0];
    EXPECT_EQ (4, chord.noteCount) << "a chord of up to four notes";
    EXPECT_EQ (64, chord.notes[0]);
    // The fifth note, 76, is dropped, and the four kept stay in file order.
    EXPECT_EQ (74, chord.notes[3]);
}

TEST_F (MidiImport, HeldNotesTieAndGlideIntoTheNext)
{
    // 48 held over steps 0..3, then 52 starting inside that hold at step 2,
    // then 55 on step 6 while nothing holds.
    ASSERT_TRUE (import (makeFile ({ { 0, 4, 48, 110 }, { 2, 3, 52, 70 }, { 6, 7.4, 55 }, { 10, 11, 30 } })));
    const Track& t = track (AcidTrack);
    EXPECT_EQ (Note, t.steps[0].gate);
    EXPECT_EQ (1, t.steps[0].accent);
    EXPECT_EQ (1, t.steps[0].slide) << "the held note glides into the note that starts inside it";
    EXPECT_EQ (Tie, t.steps[1].gate);
    EXPECT_EQ (48, t.steps[1].notes[0]);
    EXPECT_EQ (Note, t.steps[2].gate);
    EXPECT_EQ (52, t.steps[2].notes[0]);
    EXPECT_EQ (0, t.steps[2].accent);
    EXPECT_EQ (70, t.steps[2].velocity);
    EXPECT_EQ (Tie, t.steps[3].gate) << "the rest of 48's hold stays tied, now behind 52";
    EXPECT_EQ (Note, t.steps[6].gate);
    EXPECT_EQ (Rest, t.steps[7].gate) << "an end at 7.4 rounds to 7: no tie";
}

TEST_F (MidiImport, NotesBeyondTheTrackStillResizeIt)
{
    // A note put there beforehand, so that the rests below prove the import cleared the track.
    engine().pattern.tracks[LeadTrack].steps[3].gate = Note;
    ASSERT_TRUE (import (makeFile ({ { 70, 71, 64 }, { 80, 81, 66 }, { 90, 91, 100 } })));
    const Track& lead = track (LeadTrack);
    // The last end, 91 / 16, rounds to 6 bars and is cut to 64 steps. The import still succeeds
    // although no note fits.
    EXPECT_EQ (64, lead.length);
    for (const auto& s : lead.steps)
        EXPECT_EQ (Rest, s.gate) << "cleared, and every note lay beyond step 63";
}

TEST_F (MidiImport, UnreadableFilesChangeNothing)
{
    const Pattern before = engine().pattern;
    juce::MidiFile smpte = makeFile ({ { 0, 1, 60 } });
    // The notes are good; only the time format, which counts frames instead of quarter notes,
    // makes the import refuse the file.
    smpte.setSmpteTimeFormat (25, 40);
    EXPECT_FALSE (import (smpte));

    juce::MidiFile empty;
    empty.setTicksPerQuarterNote (96);
    juce::MidiMessageSequence onlyMeta;
    // A readable file that holds a tempo but no notes is refused too.
    onlyMeta.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    empty.addTrack (onlyMeta);
    EXPECT_FALSE (import (empty));

    const char garbage[] = "MThd this is not a midi file at all";
    EXPECT_FALSE (importBytes (garbage, sizeof garbage));
    EXPECT_FALSE (importBytes ("", 0));
    const uint8_t truncated[] = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 40, 0, 0x90 };
    EXPECT_FALSE (importBytes (truncated, sizeof truncated));
    EXPECT_FALSE (processor->importMidiFile (juce::File ("/nonexistent/korvelle.mid")));
    // One comparison after all the refusals: a change made by an earlier one would still show
    // here.
    EXPECT_TRUE (same (before, engine().pattern));
}

TEST_F (MidiImport, ExportedFilesComeBackIntoTheirTracks)
{
    // A bass line leaves as a file and returns into the bass track (its low
    // notes keep it from reading as a drum file).
    engine().postCommand (CommandKind::Summon, 5);
    // The posted command takes effect when a block runs, so the pattern must not be copied before
    // this.
    block();
    Pattern onlyBass = engine().pattern;
    const Track bass = onlyBass.tracks[BassTrack];
    for (int t : { (int) DrumTrack, (int) AcidTrack, (int) LeadTrack })
    {
        // The other parts are emptied so that the exported file holds bass notes alone, and
        // neither the drum test nor the median sees anything else.
        clearTrack (onlyBass.tracks[t]);
        onlyBass.tracks[t].length = 16;
    }
    engine().pattern = onlyBass;
    const auto file = processor->exportMidiFile();
    // Emptied after the export, so notes found below can only have come from the file.
    clearTrack (engine().pattern.tracks[BassTrack]);
    ASSERT_TRUE (processor->importMidiFile (file));
    file.deleteFile();
    const Track& back = track (BassTrack);
    EXPECT_EQ (bass.length, back.length);
    for (int i = 0; i < bass.length; ++i)
    {
        // Compares only where notes start; a tie that comes back as a rest would pass.
        EXPECT_EQ (bass.steps[i].gate == Note, back.steps[i].gate == Note) << i;
        if (bass.steps[i].gate == Note)
        {
            EXPECT_EQ (bass.steps[i].notes[0], back.steps[i].notes[0]) << i;
        }
    }
}

TEST_F (MidiImport, DataBytesAboveAMidiValueNeverReachThePattern)
{
    // Note-ons whose data bytes have the top bit set: note 200 at velocity
    // 240, note 0xFF at 0x81, beside one ordinary note.
    const unsigned char bytes[] = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,
        'M', 'T', 'r', 'k', 0, 0, 0, 31,
        0x00, 0x90, 0x3C, 0x64,
        0x83, 0x60, 0x80, 0x3C, 0x00,
        0x00, 0x90, 0xC8, 0xF0,
        0x83, 0x60, 0x80, 0xC8, 0x00,
        0x00, 0x90, 0xFF, 0x81,
        0x83, 0x60, 0x80, 0xFF, 0x00,
        0x00, 0xFF, 0x2F, 0x00,
    };
    // 22 bytes come before the events and 31 are events. Adding or dropping a byte stops the build
    // here, a reminder to correct the track length written in the array as well.
    static_assert (sizeof (bytes) == 22 + 31);
    ASSERT_TRUE (importBytes (bytes, sizeof (bytes)));
    // Looks at all tracks and at note slots beyond a step's count, so the test holds whichever
    // track the file lands on and whether the odd notes are dropped or brought into range.
    for (const auto& t : engine().pattern.tracks)
        for (const auto& s : t.steps)
        {
            EXPECT_LE (s.velocity, 127);
            for (const auto n : s.notes)
                EXPECT_LE (n, 127);
        }
}
