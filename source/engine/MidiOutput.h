#pragma once

#include "generate/StepNotes.h"
#include "model/Pattern.h"

#include <cstdint>
#include <limits>

namespace korvelle
{

// One event the instrument sends, at a sample of the render call that made it.
struct MidiOutEvent
{
    int32_t sample = 0;
    uint8_t bytes[3] {};
};

// The notes the instrument plays from its pattern, as MIDI: each step's notes
// are scheduled when the step starts (from the mapping the MIDI file export
// uses) and sent on the sample their beat position is reached. Fixed
// capacities: nothing here allocates.
class MidiOutput
{
public:
    static constexpr int kMaxEvents = 2048;
    static constexpr int kMaxPending = 1024;

    // Off until the owner asks for it; a private engine (a WAV render, say)
    // has no one to send to.
    bool enabled = false;

    // This render call's events, in the order they happen.
    const MidiOutEvent* begin() const noexcept { return events; }
    const MidiOutEvent* end() const noexcept { return events + numEvents; }
    int size() const noexcept { return numEvents; }
    void clearEvents() noexcept { numEvents = 0; }

    // The earliest beat position at which something scheduled is due.
    double nextDue() const noexcept { return nextAt; }

    // A step's note on `track`, its ticks counted from `stepStart` (beats).
    void schedule (int track, const StepNote& note, double stepStart) noexcept
    {
        if (! enabled || numPending + 2 > kMaxPending)
            return; // never an on without its off
        const uint32_t id = newId();
        const double on = stepStart + note.on / static_cast<double> (kTicksPerQuarter);
        const double off = stepStart + note.off / static_cast<double> (kTicksPerQuarter);
        pending[numPending++] = { on, id, static_cast<uint8_t> (track), static_cast<uint8_t> (note.number),
                                  static_cast<uint8_t> (note.velocity), true };
        pending[numPending++] = { off, id, static_cast<uint8_t> (track), static_cast<uint8_t> (note.number), 0, false };
        nextAt = std::min (nextAt, on);
    }

    // Sends what is due at `pos`: note-offs first, then note-ons. A note-on
    // for a pitch its part still holds ends the older note there; a note-off
    // meant for a note already ended that way is dropped.
    void sendDue (double pos, int32_t sample) noexcept
    {
        if (pos < nextAt)
            return;
        for (const bool ons : { false, true })
            for (int i = 0; i < numPending;)
            {
                const Pending p = pending[i];
                if (p.at > pos || p.on != ons)
                {
                    ++i;
                    continue;
                }
                pending[i] = pending[--numPending];
                uint32_t& holder = sounding[p.track][p.note];
                if (p.on)
                {
                    if (holder != 0)
                        noteOff (p.track, p.note, sample);
                    add (sample, static_cast<uint8_t> (0x90 | channelByte (p.track)), p.note, p.velocity);
                    holder = p.id;
                }
                else if (holder == p.id)
                {
                    noteOff (p.track, p.note, sample);
                }
            }
        nextAt = std::numeric_limits<double>::infinity();
        for (int i = 0; i < numPending; ++i)
            nextAt = std::min (nextAt, pending[i].at);
    }

    // Every note the part holds ends now; what it has still to send of them
    // is dropped with them.
    void partOff (int track, int32_t sample) noexcept
    {
        for (int note = 0; note < 128; ++note)
            if (sounding[track][note] != 0)
                noteOff (track, note, sample);
    }

    // Every note ends now and nothing scheduled is sent.
    void allOff (int32_t sample) noexcept
    {
        for (int t = 0; t < kNumTracks; ++t)
            partOff (t, sample);
        numPending = 0;
        nextAt = std::numeric_limits<double>::infinity();
    }

    bool anySounding() const noexcept
    {
        for (const auto& part : sounding)
            for (const uint32_t id : part)
                if (id != 0)
                    return true;
        return false;
    }

    // An event at a sample of this render call.
    void add (int32_t sample, uint8_t status, uint8_t data1, uint8_t data2) noexcept
    {
        if (numEvents < kMaxEvents)
            events[numEvents++] = { sample, { status, data1, data2 } };
    }

private:
    struct Pending
    {
        double at;
        uint32_t id;
        uint8_t track, note, velocity;
        bool on;
    };

    static uint8_t channelByte (int track) noexcept { return static_cast<uint8_t> (kPartMidiChannels[track] - 1); }

    void noteOff (int track, int note, int32_t sample) noexcept
    {
        add (sample, static_cast<uint8_t> (0x80 | channelByte (track)), static_cast<uint8_t> (note), 0);
        sounding[track][note] = 0;
    }

    uint32_t newId() noexcept
    {
        if (++lastId == 0)
            lastId = 1;
        return lastId;
    }

    MidiOutEvent events[kMaxEvents] {};
    int numEvents = 0;
    Pending pending[kMaxPending] {};
    int numPending = 0;
    double nextAt = std::numeric_limits<double>::infinity();
    uint32_t sounding[kNumTracks][128] {}; // the id of the note each part holds on each pitch, 0 for none
    uint32_t lastId = 0;
};

} // namespace korvelle
