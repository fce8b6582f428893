#include "processor/MidiExport.h"

#include "engine/LoopRender.h"

#include <algorithm>
#include <vector>

namespace korvelle
{

namespace
{
    struct FileNote
    {
        int number, velocity, on, off;
    };

    using Notes = std::vector<FileNote>;

    // A step's note, placed at the step's tick.
    void addNote (Notes& notes, const StepNote& note, int stepTick)
    {
        notes.push_back ({ note.number, note.velocity, stepTick + note.on, stepTick + note.off });
    }

    // One channel holds one sounding note per pitch. Where two notes of the
    // same pitch meet (a slide into the same note, or two tracks on one
    // pitch), the earlier ends where the later begins and notes starting
    // together become one; otherwise readers pair the events wrongly and cut
    // the later note to a sliver.
    Notes oneNotePerPitch (const Notes& notes)
    {
        std::vector<size_t> order (notes.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort (order.begin(), order.end(), [&] (size_t a, size_t b) {
            return notes[a].number != notes[b].number ? notes[a].number < notes[b].number : notes[a].on < notes[b].on;
        });

        std::vector<bool> dropped (notes.size(), false);
        Notes out = notes;
        for (size_t k = 0; k < order.size(); ++k)
        {
            auto& note = out[order[k]];
            for (size_t next = k + 1; next < order.size() && out[order[next]].number == note.number; ++next)
            {
                auto& later = out[order[next]];
                if (later.on == note.on)
                {
                    later.off = std::max (later.off, note.off);
                    later.velocity = std::max (later.velocity, note.velocity);
                    dropped[order[k]] = true;
                    break;
                }
                note.off = std::min (note.off, later.on);
                break;
            }
        }
        Notes kept;
        for (size_t i = 0; i < out.size(); ++i)
            if (! dropped[i])
                kept.push_back (out[i]);
        return kept;
    }

    void addDrums (Notes& seq, const Track& track)
    {
        const int length = playLength (track);
        for (int s = 0; s < length; ++s)
        {
            const Step& step = track.steps[s];
            if (step.gate == Note)
                forEachDrumNote (step, [&] (const StepNote& note) { addNote (seq, note, kTicksPerStep * s); });
        }
    }

    void addPitched (Notes& seq, const Track& track)
    {
        const int length = playLength (track);
        for (int s = 0; s < length; ++s)
        {
            const Step& step = track.steps[s];
            if (step.gate == Note)
                forEachPitchedNote (step, stepsHeld (track, s), 0,
                                    [&] (const StepNote& note) { addNote (seq, note, kTicksPerStep * s); });
        }
    }
}

juce::MidiFile patternToMidiFile (const Pattern& pattern)
{
    juce::MidiMessageSequence seq;
    // The tempo the pattern's loop plays at, also for a foreign pattern's NaN.
    const double tempo = loopTempo (pattern, 0.0);
    // The event holds 24 bits; only a foreign pattern's absurd tempo gets near either end.
    const double micros = std::clamp (60000000.0 / tempo, 1.0, 16777215.0);
    seq.addEvent (juce::MidiMessage::tempoMetaEvent (static_cast<int> (micros)), 0);
    seq.addEvent (juce::MidiMessage::textMetaEvent (3, "Korvelle"), 0);

    Notes notes;
    addDrums (notes, pattern.tracks[DrumTrack]);
    for (int t = AcidTrack; t <= LeadTrack; ++t)
        addPitched (notes, pattern.tracks[t]);

    // Note-offs go in first, so where one note ends as another begins on the
    // same tick the stable sort keeps the end before the start.
    const auto kept = oneNotePerPitch (notes);
    for (const auto& n : kept)
        seq.addEvent (juce::MidiMessage::noteOff (1, n.number, (juce::uint8) 0), n.off);
    for (const auto& n : kept)
        seq.addEvent (juce::MidiMessage::noteOn (1, n.number, (juce::uint8) n.velocity), n.on);

    seq.sort();
    seq.updateMatchedPairs();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (kTicksPerQuarter);
    file.addTrack (seq);
    return file;
}

} // namespace korvelle
