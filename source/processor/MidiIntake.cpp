/*
 * Translates raw MIDI bytes into calls on the engine. applyMidiEvent handles transport bytes
 * first, then sorts by status and sends notes to the pads or to keyOn and keyOff. Those two share
 * e.keys: a press records its target and the note it sounded, and the release reads them back, so
 * it reaches the right voice even if the settings changed in between. The count of held keys
 * decides legato and when the gates close.
 */
#include "processor/MidiIntake.h"

#include "engine/Engine.h"
#include "generate/Scales.h"

#include <algorithm>

namespace korvelle
{

namespace
{
    enum PlayTarget : int32_t { Drums = 0, AcidKeys = 1, BassKeys = 2, LeadKeys = 3 };

    constexpr int kFirstPadNote = 36;

    bool isPadChannel (int channel) noexcept { return channel == 10 || channel == 11; }
    // A pad needs both a pad channel and a note from 36 up, one per pad; other notes on channels
    // 10 and 11 are played as keys.
    bool isPadNote (int note) noexcept { return note >= kFirstPadNote && note < kFirstPadNote + kNumPads; }

    void keyOff (Engine& e, int note) noexcept;

    void keyOn (Engine& e, int note, int velocity) noexcept
    {
        auto& s = e.settings;
        // Middle C, note 60, means no shift, and 48 means -12. Nothing is recorded for the key, so
        // its release ends nothing.
        if (s.keysTranspose.load())
        {
            e.keys.transpose = note - 60;
            return;
        }
        // A key struck again before its release first lets go of what it
        // played, which may be another note (the scale lock may have changed).
        if (e.keys.playedBy[note] != 0)
            keyOff (e, note);

        const float v = static_cast<float> (velocity) / 127.0f;
        const int n = s.scaleLock ? snapToScale (note, s.key, s.mood) : note;
        // Read before this key is counted, so the first key is not legato. A lone key struck again
        // is not either, as the keyOff above has already taken it off the count.
        const bool legato = e.keys.held >= 1;
        switch (s.playTarget)
        {
            case Drums:    e.keyDrum (note % 8, v); break; // unsnapped: one drum per key
            // The accent starts at velocity 108, as 108/127 is just above 0.85 and 107/127 just
            // below.
            case AcidKeys: e.keyAcid (static_cast<float> (n), v > 0.85f, legato); break;
            case BassKeys: e.keyBass (static_cast<float> (n), v, legato); break;
            case LeadKeys: e.keyLead (static_cast<float> (n), v); break;
            default: break;
        }
        ++e.keys.held;
        // Keeps the snapped note, not the key, because the lead's release has to name the note
        // that sounded.
        e.keys.note[note] = static_cast<uint8_t> (std::clamp (n, 0, 127));
        // Stored plus one, so that 0 can mean the key holds nothing: Drums is 1, LeadKeys 4. The
        // clamp keeps the sum within a byte.
        e.keys.playedBy[note] = static_cast<uint8_t> (1 + std::clamp<int32_t> (s.playTarget, 0, 254));
    }

    // Ends what the key started, on the voice it started it on.
    void keyOff (Engine& e, int note) noexcept
    {
        const int target = e.keys.playedBy[note] - 1;
        if (target < 0)
            return; // never played, or played as a transposition
        // Cleared before anything else, so a second note-off for the same key returns above and
        // does not lower the count twice.
        e.keys.playedBy[note] = 0;
        e.keys.held = std::max (e.keys.held - 1, 0);
        // The lead ends note by note; for the other targets the gates stay open until no key is
        // held.
        if (target == LeadKeys)
            e.keyLeadOff (static_cast<float> (e.keys.note[note]));
        else if (e.keys.held == 0)
            e.keyGatesClose();
    }

    // Controllers 120 and 123: every key lets go, and the monophonic voices'
    // gates close even when no key is known to hold them.
    void allKeysOff (Engine& e) noexcept
    {
        // Goes through every key because closing the gates alone would not end the lead notes,
        // which need their own release.
        for (int note = 0; note < 128; ++note)
            keyOff (e, note);
        e.keys.held = 0;
        e.keyGatesClose();
    }
}

bool isPlayedKey (const uint8_t* data, int size) noexcept
{
    if (size < 3)
        return false;
    // Splits the bytes and tests for pads just as applyMidiEvent does, so both agree on what is a
    // key. A key that only transposes counts too.
    const int status = data[0] & 0xf0;
    const int channel = (data[0] & 0x0f) + 1;
    return (status == 0x90 || status == 0x80) && ! (isPadChannel (channel) && isPadNote (data[1] & 0x7f));
}

int snapToScale (int note, int key, int mood) noexcept
{
    // nearestScaleNote takes the mood before the key, the other way round from this function.
    return nearestScaleNote (note, mood, key);
}

void applyMidiEvent (Engine& e, const uint8_t* data, int size, float& modWheel) noexcept
{
    if (size < 1)
        return;
    // Another device's transport: Start, Continue, Stop.
    switch (data[0])
    {
        case 0xfa: e.transport.midiStart (true); return;
        case 0xfb: e.transport.midiStart (false); return;
        case 0xfc: e.transport.midiStop(); return;
        default: break;
    }
    // The transport bytes had to be matched whole above: this mask would turn 0xfa, 0xfb and 0xfc
    // all into 0xf0.
    const int status = data[0] & 0xf0;
    const int channel = (data[0] & 0x0f) + 1;
    // Seven bits only, so a note can index e.keys from 0 to 127 without a further check.
    const int d1 = size > 1 ? (data[1] & 0x7f) : 0;
    const int d2 = size > 2 ? (data[2] & 0x7f) : 0;

    switch (status)
    {
        case 0x90:
        case 0x80:
        {
            if (size < 3)
                return;
            // By MIDI convention a note-on with velocity 0 is a release.
            const bool on = status == 0x90 && d2 > 0;
            if (isPadChannel (channel) && isPadNote (d1))
                e.padTrigger (d1 - kFirstPadNote, on);
            else if (on)
                keyOn (e, d1, d2);
            else
                keyOff (e, d1);
            return;
        }
        case 0xe0:
        {
            if (size < 3)
                return;
            // The two data bytes form a 14-bit number, low part first. The centre, d2 = 64 and d1
            // = 0, gives 8192 and so 0; the range runs from -1 to just under 1.
            const float bend = static_cast<float> ((d2 * 128 + d1) - 8192) / 8192.0f;
            e.settings.lead.pitchBend = bend;
            e.lastPitchBend = bend;
            return;
        }
        case 0xb0:
        {
            if (size < 3)
                return;
            if (d1 == 1)
                modWheel = static_cast<float> (d2) / 127.0f;
            else if (d1 == 120 || d1 == 123)
                allKeysOff (e);
            return;
        }
        default:
            return;
    }
}

} // namespace korvelle
