/*
 * Turns patterns into MIDI files, reads them back and compares the notes in ticks. At 96 ticks to
 * the quarter note a step is 24 ticks and a bar of 16 steps is 384, and the expected numbers below
 * follow from that. The tests on patterns start from blank(), set a few steps and go through
 * roundTrip(), which also checks the basic format of the file. One test leaves this path and lets
 * the processor name and write a real file on disk.
 */
#include "processor/MidiExport.h"
#include "processor/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace korvelle;

namespace
{
    struct FileNote
    {
        // on and off are ticks from the start of the file, and off is -1 when no note-off was
        // matched.
        int number, velocity, on, off;
    };

    Pattern blank()
    {
        Pattern p;
        for (auto& t : p.tracks)
            t.length = 16;
        p.tempo = 120.0f;
        return p;
    }

    // Writes through the framework's file writer and reads the file back, as
    // a DAW would, returning the notes (channel 1 only) of its one track.
    std::vector<FileNote> roundTrip (const Pattern& p, juce::MidiFile* readBack = nullptr)
    {
        juce::MemoryOutputStream out;
        EXPECT_TRUE (patternToMidiFile (p).writeTo (out, 1));
        // With false the stream reads out's memory in place instead of copying it, so out has to
        // outlive the stream.
        juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
        juce::MidiFile file;
        EXPECT_TRUE (file.readFrom (in));
        EXPECT_EQ (96, file.getTimeFormat());
        EXPECT_EQ (1, file.getNumTracks());
        std::vector<FileNote> notes;
        juce::MidiMessageSequence seq (*file.getTrack (0));
        // Pairs each note-on with its note-off, which is where the end times below come from.
        seq.updateMatchedPairs();
        for (int i = 0; i < seq.getNumEvents(); ++i)
        {
            const auto* e = seq.getEventPointer (i);
            if (! e->message.isNoteOn())
                continue;
            EXPECT_EQ (1, e->message.getChannel());
            EXPECT_NE (nullptr, e->noteOffObject);
            const int off = e->noteOffObject ? (int) e->noteOffObject->message.getTimeStamp() : -1;
            notes.push_back ({ e->message.getNoteNumber(), e->message.getVelocity(), (int) e->message.getTimeStamp(), off });
        }
        if (readBack != nullptr)
            *readBack = file;
        return notes;
    }

    void pitched (Step& s, int note, bool slide = false)
    {
        s.gate = Note;
        s.noteCount = 1;
        s.notes[0] = (uint8_t) note;
        s.slide = slide ? 1 : 0;
    }
}

TEST (MidiExport, EachTrackOnceOverItsOwnLength)
{
    Pattern p = blank();
    p.tracks[DrumTrack].length = 32;
    for (int s = 0; s < 32; s += 4)
    {
        p.tracks[DrumTrack].steps[s].gate = Note;
        p.tracks[DrumTrack].steps[s].drumMask = 1;
    }
    // The acid track is one bar long against two for the drums. Repeated to fill the file it would
    // give 16 notes, so 8 notes, all before tick 384, show that it is written once.
    for (int s = 0; s < 16; s += 2)
        pitched (p.tracks[AcidTrack].steps[s], 45);
    const auto notes = roundTrip (p);
    int kicks = 0, acid = 0;
    for (const auto& n : notes)
    {
        if (n.number == 36)
            ++kicks;
        else
        {
            ++acid;
            EXPECT_LT (n.on, 16 * 24) << "acid only in the first bar";
        }
    }
    EXPECT_EQ (8, kicks);
    EXPECT_EQ (8, acid);
}

TEST (MidiExport, RatchetsSplitTheStep)
{
    struct Case { int ratchet; std::vector<int> ons; int length; };
    // Step 2 starts at tick 48. Its 24 ticks are divided by the ratchet and each hit lasts half
    // its share: ratchet 3 gives hits at 48, 56 and 64, each 4 ticks long.
    for (const auto& c : { Case { 3, { 48, 56, 64 }, 4 }, Case { 1, { 48 }, 12 }, Case { 2, { 48, 60 }, 6 }, Case { 4, { 48, 54, 60, 66 }, 3 } })
    {
        Pattern p = blank();
        Step& s = p.tracks[DrumTrack].steps[2];
        s.gate = Note;
        s.drumMask = 1u << Snare;
        s.drumAccents = 1u << Snare;
        s.velocity = 70;
        s.ratchet = (uint8_t) c.ratchet;
        const auto notes = roundTrip (p);
        ASSERT_EQ (c.ons.size(), notes.size()) << c.ratchet;
        for (size_t i = 0; i < notes.size(); ++i)
        {
            EXPECT_EQ (38, notes[i].number);
            EXPECT_EQ (120, notes[i].velocity) << "an accented drum plays at 120";
            EXPECT_EQ (c.ons[i], notes[i].on);
            EXPECT_EQ (c.length, notes[i].off - notes[i].on) << c.ratchet;
        }
    }
}

TEST (MidiExport, TiesLengthenAndSlidesOverlap)
{
    for (bool slide : { false, true })
    {
        Pattern p = blank();
        auto& bass = p.tracks[BassTrack];
        pitched (bass.steps[4], 40, slide);
        bass.steps[4].velocity = 90;
        bass.steps[5].gate = Tie;
        bass.steps[6].gate = Tie;
        const auto notes = roundTrip (p);
        ASSERT_EQ (1u, notes.size());
        EXPECT_EQ (96, notes[0].on);
        // The note and its two ties cover three steps, ticks 96 to 168. Without a slide the end is
        // pulled in by 4 ticks to 164, and with one it runs 2 ticks over to 170.
        EXPECT_EQ (slide ? 170 : 164, notes[0].off);
        EXPECT_EQ (90, notes[0].velocity);
    }

    Pattern p = blank();
    pitched (p.tracks[AcidTrack].steps[14], 50);
    p.tracks[AcidTrack].steps[15].gate = Tie;
    const auto notes = roundTrip (p);
    ASSERT_EQ (1u, notes.size());
    EXPECT_EQ (16 * 24 - 4, notes[0].off) << "a tie run to the end ends at the track's length";
}

TEST (MidiExport, ChordsStartEndAndSoundTogether)
{
    Pattern p = blank();
    Step& chord = p.tracks[LeadTrack].steps[8];
    chord.gate = Note;
    chord.noteCount = 4;
    const int chordNotes[4] = { 60, 63, 67, 70 };
    for (int j = 0; j < 4; ++j)
        chord.notes[j] = (uint8_t) chordNotes[j];
    chord.accent = 1;
    const auto notes = roundTrip (p);
    ASSERT_EQ (4u, notes.size());
    for (const auto& n : notes)
    {
        // Step 8 starts at 8 * 24 = 192, and a note of one step ends 4 ticks early, at 192 + 24 -
        // 4 = 212. The accent gives 120 in place of the step's own velocity.
        EXPECT_EQ (192, n.on);
        EXPECT_EQ (212, n.off);
        EXPECT_EQ (120, n.velocity);
    }
}

TEST (MidiExport, TempoAndNameEvents)
{
    struct Case { float tempo; int micros; };
    // Microseconds per quarter note are 60000000 / tempo, with the tempo first held between 40 and
    // 999: 30 is written as 40, giving 1500000, and 5000 as 999, giving 60060. NaN falls back to
    // 128, giving 468750.
    for (const auto& c : { Case { 120.0f, 500000 }, Case { 30.0f, 1500000 }, Case { 140.0f, 428571 }, Case { std::nanf (""), 468750 }, Case { 5000.0f, 60060 } })
    {
        Pattern p = blank();
        p.tempo = c.tempo;
        juce::MidiFile file;
        roundTrip (p, &file);
        const auto& seq = *file.getTrack (0);
        ASSERT_GE (seq.getNumEvents(), 2);
        const auto& tempo = seq.getEventPointer (0)->message;
        ASSERT_TRUE (tempo.isTempoMetaEvent());
        EXPECT_EQ (0.0, tempo.getTimeStamp());
        EXPECT_NEAR (c.micros / 1.0e6, tempo.getTempoSecondsPerQuarterNote(), 1e-9) << c.tempo;
        const auto& name = seq.getEventPointer (1)->message;
        ASSERT_TRUE (name.isTrackNameEvent());
        EXPECT_EQ (juce::String ("Korvelle"), name.getTextFromTextMetaEvent());
    }
}

TEST (MidiExport, ForeignPatternsStayWithinTheirSteps)
{
    Pattern p = blank();
    p.tracks[AcidTrack].length = 1000;
    p.tracks[BassTrack].length = -3;
    for (auto& s : p.tracks[AcidTrack].steps)
    {
        pitched (s, 200);
        s.noteCount = 255;
        s.velocity = 0;
    }
    p.tracks[DrumTrack].steps[0].gate = Note;
    p.tracks[DrumTrack].steps[0].drumMask = 0xffff;
    p.tracks[DrumTrack].steps[0].ratchet = 250;
    const auto notes = roundTrip (p);
    for (const auto& n : notes)
    {
        EXPECT_LT (n.number, 128);
        EXPECT_GE (n.velocity, 1) << "velocity 0 would read back as a note-off";
        // The length of 1000 counts as 64 steps, so no note may end later than tick 64 * 24 = 1536
        // plus the 2 ticks that a slide can add.
        EXPECT_LE (n.off, 64 * 24 + 2);
    }
}

TEST (MidiExport, ProcessorWritesTheFileItNames)
{
    korvelle::testing::ProcessorFixture f;
    f.engine().pattern.tempo = 128.0f;
    f.setParam ("styleA", 4.0f);
    f.block();
    const auto base = f.processor->exportFileBase();
    // Each ? matches exactly one character, so six must follow the tempo, whatever they are. The
    // 128 comes from the pattern's tempo set above.
    EXPECT_TRUE (base.matchesWildcard ("KORVELLE_BRKCOR_128bpm_??????", false)) << base;

    const auto file = f.processor->exportMidiFile();
    EXPECT_EQ (KorvelleProcessor::exportFolder(), file.getParentDirectory());
    EXPECT_EQ (juce::String ("Korvelle"), file.getParentDirectory().getFileName());
    EXPECT_TRUE (file.getFileName().endsWith (".mid"));
    ASSERT_TRUE (file.existsAsFile());
    juce::FileInputStream in (file);
    juce::MidiFile read;
    EXPECT_TRUE (read.readFrom (in));
    // The export lands in the real export folder, so the test removes its file again.
    file.deleteFile();

    // On Linux /proc takes no new files, even from root, so the write has to fail and report it.
    const auto unwritable = juce::File ("/proc/korvelle-cannot-write-here.mid");
    EXPECT_FALSE (f.processor->writeMidiFile (unwritable));
    EXPECT_FALSE (unwritable.exists());
}

TEST (MidiExport, SamePitchNotesNeverOverlap)
{
    // A slide into the same pitch would overlap by two ticks, and acid and
    // bass may play one pitch at once; one channel sounds a pitch once, so
    // the first note ends where the next begins and equal starts merge.
    Pattern p = blank();
    pitched (p.tracks[AcidTrack].steps[0], 45, true);
    pitched (p.tracks[AcidTrack].steps[1], 45);
    p.tracks[AcidTrack].steps[1].velocity = 80;
    pitched (p.tracks[AcidTrack].steps[4], 50);
    pitched (p.tracks[BassTrack].steps[4], 50);
    p.tracks[BassTrack].steps[5].gate = Tie;
    const auto notes = roundTrip (p);
    // Four steps carry notes, but the two that start together at 96 become one. Alone they would
    // end at 116 and 140, and the later end is kept. The slide on step 0 would run to 26 and is
    // cut to 24.
    ASSERT_EQ (3u, notes.size());
    EXPECT_EQ (0, notes[0].on);
    EXPECT_EQ (24, notes[0].off) << "ends where the same pitch starts again";
    EXPECT_EQ (24, notes[1].on);
    EXPECT_EQ (44, notes[1].off) << "the second note keeps its whole length";
    EXPECT_EQ (80, notes[1].velocity);
    EXPECT_EQ (96, notes[2].on);
    EXPECT_EQ (140, notes[2].off) << "merged with the bass's longer note";
}
