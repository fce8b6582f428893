#pragma once

#include "engine/ValueRing.h"

#include <cstdint>

namespace korvelle
{

// Notes the editor plays (the computer keyboard), from the message thread to
// the audio thread, which takes them with the block's MIDI. Single producer,
// single consumer; a note played into a full ring is dropped.
class EditorNotes
{
public:
    static constexpr int kSlots = 64;

    struct Note
    {
        uint8_t bytes[3] {}; // a MIDI note-on or note-off
    };

    // Message thread.
    bool post (int note, bool on) noexcept
    {
        const auto n = static_cast<uint8_t> (note & 0x7f);
        return ring.push (on ? Note { { 0x90, n, kVelocity } } : Note { { 0x80, n, 0 } });
    }

    // Audio thread.
    bool pop (Note& out) noexcept { return ring.pop (out); }

    // Every key of a computer keyboard strikes alike.
    static constexpr uint8_t kVelocity = 100;

private:
    ValueRing<Note, kSlots> ring;
};

} // namespace korvelle
