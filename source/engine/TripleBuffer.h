#pragma once

#include <atomic>
#include <cstdint>

namespace korvelle
{

// Hands the newest complete value from one writer thread to one reader thread
// without either ever waiting: the writer fills its private slot and swaps it
// into the middle; the reader swaps the middle out when it holds something new.
template <typename T>
class TripleBuffer
{
public:
    // Writer: the slot to fill before publish().
    T& back() noexcept { return slots[backIndex]; }

    void publish() noexcept
    {
        backIndex = middle.exchange (backIndex | kFresh, std::memory_order_acq_rel) & kIndexMask;
    }

    // Reader: takes the newest published value if there is one; returns
    // whether it changed. The value stays readable through latest().
    bool fetch() noexcept
    {
        if ((middle.load (std::memory_order_relaxed) & kFresh) == 0)
            return false;
        frontIndex = middle.exchange (frontIndex, std::memory_order_acq_rel) & kIndexMask;
        return true;
    }

    const T& latest() const noexcept { return slots[frontIndex]; }

private:
    static constexpr uint32_t kFresh = 4;
    static constexpr uint32_t kIndexMask = 3;

    T slots[3] {};
    uint32_t backIndex = 0;
    std::atomic<uint32_t> middle { 1 };
    uint32_t frontIndex = 2;
};

} // namespace korvelle
