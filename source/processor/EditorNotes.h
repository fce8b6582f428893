#pragma once

#include <atomic>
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
        const int w = write.load (std::memory_order_relaxed);
        const int next = (w + 1) % kSlots;
        if (next == read.load())
            return false;
        const auto n = static_cast<uint8_t> (note & 0x7f);
        slots[w] = on ? Note { { 0x90, n, kVelocity } } : Note { { 0x80, n, 0 } };
        write.store (next);
        return true;
    }

    // Audio thread.
    bool pop (Note& out) noexcept
    {
        const int r = read.load (std::memory_order_relaxed);
        if (r == write.load())
            return false;
        out = slots[r];
        read.store ((r + 1) % kSlots);
        return true;
    }

    // Every key of a computer keyboard strikes alike.
    static constexpr uint8_t kVelocity = 100;

private:
    Note slots[kSlots] {};
    std::atomic<int32_t> write { 0 };
    std::atomic<int32_t> read { 0 };
};

} // namespace korvelle
