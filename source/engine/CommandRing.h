#pragma once

#include "engine/EngineCommand.h"
#include "engine/ValueRing.h"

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
        const bool room = ring.push (command);
        posting.clear (std::memory_order_release);
        return room;
    }

    // Audio thread.
    bool pop (EngineCommand& out) noexcept { return ring.pop (out); }

    int pending() const noexcept { return ring.pending(); }

private:
    ValueRing<EngineCommand, kSlots> ring;
    std::atomic_flag posting = ATOMIC_FLAG_INIT;
};

} // namespace korvelle
