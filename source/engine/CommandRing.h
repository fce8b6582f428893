#pragma once

#include "engine/EngineCommand.h"

#include <atomic>

namespace korvelle
{

// Producers (the message thread, and a host's program change on whatever
// thread the host makes it) take turns; the single consumer, the audio
// thread, never waits. One slot always stays empty, so 63 commands can wait
// at once; a command posted into a full ring is dropped.
class CommandRing
{
public:
    static constexpr int kSlots = 64;

    // Never the audio thread. Returns false when the command was dropped.
    bool post (const EngineCommand& command) noexcept
    {
        while (posting.test_and_set (std::memory_order_acquire)) {}
        const int w = write.load (std::memory_order_relaxed);
        const int next = (w + 1) % kSlots;
        const bool room = next != read.load();
        if (room)
        {
            slots[w] = command;
            write.store (next);
        }
        posting.clear (std::memory_order_release);
        return room;
    }

    // Audio thread. Copies the oldest command out before freeing its slot.
    bool pop (EngineCommand& out) noexcept
    {
        const int r = read.load (std::memory_order_relaxed);
        if (r == write.load())
            return false;
        out = slots[r];
        read.store ((r + 1) % kSlots);
        return true;
    }

    int pending() const noexcept { return (write.load() - read.load() + kSlots) % kSlots; }

private:
    EngineCommand slots[kSlots] {};
    std::atomic<int32_t> write { 0 };
    std::atomic<int32_t> read { 0 };
    std::atomic_flag posting = ATOMIC_FLAG_INIT;
};

} // namespace korvelle
