#include "processor/MidiExport.h"

#include "engine/LoopRender.h"

#include <algorithm>
#include <vector>

namespace korvelle
{

const int kGmDrumNotes[kNumDrumVoices] = { 36, 38, 39, 42, 46, 45, 37, 56 };

namespace
{
    constexpr int kTicksPerStep = kExportTicksPerQuarter / 4;

    struct FileNote
    {
        int number, velocity, on, off;
    };

    using Notes = std::vector<FileNote>;

    void addNote (Notes& notes, int note, int velocity, int on, int off)
    {
        // Velocity 0 would read back as a note-off; a silent step exports as the quietest note.
        notes.push_back ({ note & 127, std::clamp (velocity, 1, 127), on, off });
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
            if (step.gate != Note)
                continue;
            // The sequencer plays at most four hits a step, so the file does too.
            const int r = std::min<int> (step.ratchet, 4);
            const int m = kTicksPerStep * s;
            for (int k = 0; k < kNumDrumVoices; ++k)
            {
                if ((step.drumMask & (1u << k)) == 0)
                    continue;
                const int velocity = (step.drumAccents & (1u << k)) != 0 ? 120 : std::min<int> (step.velocity, 127);
                for (int l = 0; l < r; ++l)
                {
                    const int on = m + (l * kTicksPerStep) / r;
                    addNote (seq, kGmDrumNotes[k], velocity, on, on + std::max ((kTicksPerStep / r) / 2, 2));
                }
            }
        }
    }

    void addPitched (Notes& seq, const Track& track)
    {
        const int length = playLength (track);
        for (int s = 0; s < length; ++s)
        {
            const Step& step = track.steps[s];
            if (step.gate != Note)
                continue;
            int e = s + 1;
            while (e < length && track.steps[e].gate == Tie)
                ++e;
            const int on = kTicksPerStep * s;
            const int off = step.slide ? kTicksPerStep * e + 2 : kTicksPerStep * e - 4;
            const int velocity = step.accent ? 120 : std::min<int> (step.velocity, 127);
            const int count = std::max (validNoteCount (step), 1);
            for (int j = 0; j < count; ++j)
                addNote (seq, step.notes[j], velocity, on, off);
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
    file.setTicksPerQuarterNote (kExportTicksPerQuarter);
    file.addTrack (seq);
    return file;
}

} // namespace korvelle
