#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace korvelle
{

// A fixed ring of values from one posting thread to one taking thread (the
// audio thread), neither of which ever waits. One slot always stays empty,
// so kSlots - 1 values can wait at once; a value posted into a full ring is
// dropped. The slot is written before the write index publishes it, and
// copied out before the read index frees it.
template <typename Value, int kSlots>
class ValueRing
{
public:
    // The posting thread. False when the value was dropped.
    bool push (const Value& value) noexcept
    {
        const int w = write.load (std::memory_order_relaxed);
        const int next = (w + 1) % kSlots;
        if (next == read.load())
            return false;
        slots[w] = value;
        write.store (next);
        return true;
    }

    // The taking thread.
    bool pop (Value& out) noexcept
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
    Value slots[static_cast<std::size_t> (kSlots)] {};
    std::atomic<int32_t> write { 0 };
    std::atomic<int32_t> read { 0 };
};

} // namespace korvelle
