/*
 * Builds the timed MIDI that the benchmark feeds to its rigs: a stepped line, a chord and a single
 * status byte. A step number becomes a frame, a frame becomes a note-on and note-off pair, and a
 * final sort restores the frame order that a clip must have.
 */
#include "Clips.h"

#include <algorithm>
#include <cmath>

namespace korvelle::peers
{

MidiClip acidLine (double sampleRate, double seconds, double bpm, int channel)
{
    struct Step
    {
        int note;
        bool accent, slide;
    };
    // Each slide step leads to a different pitch. Its late note-off would otherwise end the note
    // that has just started.
    static const Step phrase[16] = {
        { 45, true, false },  { 45, false, false }, { 57, false, false }, { 45, false, true },
        { 48, true, false },  { 45, false, false }, { 52, false, false }, { 55, false, true },
        { 57, false, false }, { 45, true, false },  { 43, false, false }, { 45, false, false },
        { 48, false, true },  { 50, true, false },  { 45, false, false }, { 57, false, false },
    };
    const double stepFrames = sampleRate * 60.0 / bpm / 4.0;
    const auto steps = static_cast<int64_t> (seconds * sampleRate / stepFrames);
    // Rounds from the step number, so errors do not add up: at 48 kHz and 130 BPM a step is
    // 5538.46 frames, and step 4 starts at 22154.
    const auto frameOf = [&] (int64_t step) { return static_cast<int64_t> (std::llround (step * stepFrames)); };

    MidiClip clip;
    for (int64_t i = 0; i < steps; ++i)
    {
        const Step& s = phrase[i % 16];
        const int64_t on = frameOf (i);
        // A slide holds into the next note (legato); any other note is half a step.
        const int64_t off = s.slide ? frameOf (i + 1) + 64 : on + static_cast<int64_t> (stepFrames / 2);
        clip.push_back (noteOn (on, channel, s.note, s.accent ? 120 : 90));
        clip.push_back (noteOff (off, channel, s.note));
    }
    // In frame order; on one frame the note that ends goes before the one that starts.
    std::stable_sort (clip.begin(), clip.end(), [] (const TimedMidi& a, const TimedMidi& b) {
        const bool aOn = (a.bytes[0] & 0xf0) == 0x90, bOn = (b.bytes[0] & 0xf0) == 0x90;
        return a.frame != b.frame ? a.frame < b.frame : (! aOn && bOn);
    });
    return clip;
}

MidiClip heldNotes (const std::vector<int>& notes, int channel, int velocity)
{
    MidiClip clip;
    for (const int n : notes)
        clip.push_back (noteOn (0, channel, n, velocity));
    return clip;
}

MidiClip systemMessage (int64_t frame, uint8_t status)
{
    return { TimedMidi { frame, 1, { status, 0, 0 } } };
}

} // namespace korvelle::peers
