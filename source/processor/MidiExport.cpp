#include "processor/MidiExport.h"

#include <algorithm>

namespace korvelle
{

const int kGmDrumNotes[kNumDrumVoices] = { 36, 38, 39, 42, 46, 45, 37, 56 };

namespace
{
    constexpr int kTicksPerStep = kExportTicksPerQuarter / 4;

    void addNote (juce::MidiMessageSequence& seq, int note, int velocity, int on, int off)
    {
        // Velocity 0 would read back as a note-off; a silent step exports as the quietest note.
        const auto v = (juce::uint8) std::clamp (velocity, 1, 127);
        seq.addEvent (juce::MidiMessage::noteOn (1, note & 127, v), on);
        seq.addEvent (juce::MidiMessage::noteOff (1, note & 127, (juce::uint8) 0), off);
    }

    void addDrums (juce::MidiMessageSequence& seq, const Track& track)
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

    void addPitched (juce::MidiMessageSequence& seq, const Track& track)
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
    const double tempo = pattern.tempo >= 40.0f ? static_cast<double> (pattern.tempo) : 40.0; // NaN too
    // The event holds 24 bits; only a foreign pattern's absurd tempo gets near either end.
    const double micros = std::clamp (60000000.0 / tempo, 1.0, 16777215.0);
    seq.addEvent (juce::MidiMessage::tempoMetaEvent (static_cast<int> (micros)), 0);
    seq.addEvent (juce::MidiMessage::textMetaEvent (3, "Korvelle"), 0);

    addDrums (seq, pattern.tracks[DrumTrack]);
    for (int t = AcidTrack; t <= LeadTrack; ++t)
        addPitched (seq, pattern.tracks[t]);

    seq.sort();
    seq.updateMatchedPairs();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (kExportTicksPerQuarter);
    file.addTrack (seq);
    return file;
}

} // namespace korvelle
