/*
 * Turns a MIDI file into one track of a pattern in two stages. planMidiImport gathers the notes of
 * all the file's tracks into one list timed in sixteenth steps, picks a target from their channels
 * and pitches, and derives a length; it touches no pattern. applyMidiImport then clears the given
 * track and places the planned notes one by one. Placement relies on the start order the plan
 * sorted them into, because each note reads what earlier ones left in its step. A plan that is not
 * valid holds no notes, so applying it would only clear the track.
 */
#include "processor/MidiImport.h"

#include "processor/MidiExport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace korvelle
{

namespace
{
    std::vector<ImportedNote> collectNotes (const juce::MidiFile& file, double ticksPerQuarter)
    {
        std::vector<ImportedNote> notes;
        for (int t = 0; t < file.getNumTracks(); ++t)
        {
            // A copy, because pairing note-ons with note-offs modifies the sequence and the file
            // is const.
            juce::MidiMessageSequence seq (*file.getTrack (t));
            seq.updateMatchedPairs();
            for (int i = 0; i < seq.getNumEvents(); ++i)
            {
                const auto* holder = seq.getEventPointer (i);
                const auto& msg = holder->message;
                // With false, a note-on of velocity 0 does not count as a note here; it acts as a
                // note-off.
                if (! msg.isNoteOn (false))
                    continue;
                ImportedNote n;
                // Ticks become quarters, then sixteenths: at 960 ticks per quarter, tick 1440 is
                // 1.5 quarters, so step 6.
                n.start = msg.getTimeStamp() / ticksPerQuarter * 4.0;
                // A note without a note-off lasts half a step, which after rounding reaches the
                // next step at most and so never ties into it.
                n.end = holder->noteOffObject != nullptr ? holder->noteOffObject->message.getTimeStamp() / ticksPerQuarter * 4.0
                                                         : n.start + 0.5;
                // A damaged file can carry data bytes of 128 and above; what
                // reaches the pattern is always a MIDI value.
                n.number = std::clamp (msg.getNoteNumber(), 0, 127);
                n.velocity = std::clamp ((int) msg.getVelocity(), 0, 127);
                n.channel = msg.getChannel();
                notes.push_back (n);
            }
        }
        return notes;
    }

    bool isDrumFile (const std::vector<ImportedNote>& notes)
    {
        const bool allDrumLike = std::all_of (notes.begin(), notes.end(), [] (const ImportedNote& n) {
            return n.channel == 10 || (n.number >= 35 && n.number <= 81);
        });
        const bool anyOnTen = std::any_of (notes.begin(), notes.end(), [] (const ImportedNote& n) { return n.channel == 10; });
        return allDrumLike || anyOnTen;
    }

    int nearestDrumVoice (int number)
    {
        // There is no limit on the distance, so every note number lands on some voice.
        int best = 0;
        for (int k = 1; k < kNumDrumVoices; ++k)
            if (std::abs (kGmDrumNotes[k] - number) < std::abs (kGmDrumNotes[best] - number))
                best = k; // strictly nearer: an earlier voice keeps a tie
        return best;
    }

    int roundSteps (double x)
    {
        // Halves away from zero; far-off times stay far off without overflowing.
        return static_cast<int> (std::clamp (std::round (x), -1.0e6, 1.0e6));
    }

    // Hits that round to the same step add up in one mask, in whatever order they come.
    void placeDrum (Track& track, int i, const ImportedNote& n)
    {
        Step& s = track.steps[i];
        const int k = nearestDrumVoice (n.number);
        s.drumMask = static_cast<uint16_t> (s.drumMask | (1u << k));
        if (n.velocity >= 100)
            s.drumAccents = static_cast<uint16_t> (s.drumAccents | (1u << k));
        s.gate = Note;
        // The step has one velocity for all its drums, so the loudest hit sets it: 70 and then 110
        // leaves 110.
        s.velocity = static_cast<uint8_t> (std::max<int> (s.velocity, n.velocity));
    }

    void placePitched (Track& track, int trackIndex, int i, const ImportedNote& n)
    {
        Step& s = track.steps[i];
        // The step already starts a note. Only the lead stacks more, up to kMaxNotes; on the other
        // tracks the first note in start order stays. A stacked note returns before the tie loop,
        // so a chord lasts as long as its first note.
        if (s.gate == Note && s.noteCount >= 1)
        {
            if (trackIndex == LeadTrack && s.noteCount < kMaxNotes)
                s.notes[s.noteCount++] = static_cast<uint8_t> (n.number);
            return;
        }
        if (s.gate == Tie)
        {
            // Walks back over the ties to the step where the held note began. With a note on step
            // 2 tied through step 5 and a new one on step 4, j goes from 3 to 2, and step 2 gets
            // the slide.
            int j = i - 1;
            while (j > 0 && track.steps[j].gate == Tie)
                --j;
            if (j >= 0)
                track.steps[j].slide = 1; // the note held there glides into this one
        }
        s.gate = Note;
        s.noteCount = 1;
        s.notes[0] = static_cast<uint8_t> (n.number);
        s.velocity = static_cast<uint8_t> (n.velocity);
        s.accent = n.velocity >= 100 ? 1 : 0;
        s.slide = 0;

        // The end step itself stays free: a note from step 4 to 7 ties steps 5 and 6. Ties stop at
        // the end of the track.
        const int until = roundSteps (n.end);
        for (int j = i + 1; j < track.length && j < until; ++j)
        {
            Step& held = track.steps[j];
            if (held.gate == Note)
            {
                s.slide = 1;
                break;
            }
            held.gate = Tie;
            held.noteCount = 1;
            held.notes[0] = static_cast<uint8_t> (n.number);
        }
    }
}

MidiImportPlan planMidiImport (const juce::MidiFile& file)
{
    MidiImportPlan plan;
    const int timeFormat = file.getTimeFormat();
    if (timeFormat <= 0)
        return plan; // SMPTE frames: no musical time to map to steps

    plan.notes = collectNotes (file, static_cast<double> (timeFormat));
    if (plan.notes.empty())
        return plan;
    // The list runs track after track until now. The sort is stable, so notes with equal starts
    // keep the file's order, which decides who takes a step first.
    std::stable_sort (plan.notes.begin(), plan.notes.end(),
                      [] (const ImportedNote& a, const ImportedNote& b) { return a.start < b.start; });

    plan.drums = isDrumFile (plan.notes);

    double lastEnd = 0.0;
    for (const auto& n : plan.notes)
        lastEnd = std::max (lastEnd, n.end);
    // Rounds to the nearest 16 steps, not up: an end at step 30 gives 32, and so does one at 38,
    // whose notes from step 32 on are left out later. The result is at least 16 and otherwise at
    // most kMaxSteps.
    const int rounded = roundSteps (lastEnd / 16.0) * 16;
    plan.length = std::max (std::min (rounded, kMaxSteps), 16);

    if (plan.drums)
    {
        plan.track = DrumTrack;
    }
    else
    {
        std::vector<int> numbers;
        for (const auto& n : plan.notes)
            numbers.push_back (n.number);
        std::sort (numbers.begin(), numbers.end());
        // The middle note decides, so a few outliers do not move the choice; an even count takes
        // the upper of the two middle ones. Up to 44 is bass, 45 to 59 acid, 60 and above lead.
        const int median = numbers[numbers.size() / 2];
        plan.track = median <= 44 ? BassTrack : (median <= 59 ? AcidTrack : LeadTrack);
    }
    plan.valid = true;
    return plan;
}

void applyMidiImport (const MidiImportPlan& plan, Track& track)
{
    clearTrack (track);
    // Set before any note is placed, since it bounds both the start steps and the ties.
    track.length = plan.length;
    for (const auto& n : plan.notes)
    {
        const int i = roundSteps (n.start);
        // Rounding can push a late note past the end: in 16 steps, a start of 15.6 becomes step 16
        // and is dropped, not wrapped round.
        if (i < 0 || i >= track.length)
            continue;
        if (plan.drums)
            placeDrum (track, i, n);
        else
            placePitched (track, plan.track, i, n);
    }
}

} // namespace korvelle
