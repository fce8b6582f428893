#pragma once

#include <atomic>

namespace korvelle
{

// A value that one thread writes and another reads on its own (a published
// step counter, a level, a flag). Relaxed order is enough because each value
// is drawn independently; the wrapper keeps records such as EngineSettings
// copyable, so a private engine can start from the live one's settings.
template <typename T>
struct Relaxed
{
    Relaxed() noexcept = default;
    Relaxed (T initial) noexcept : value (initial) {}
    Relaxed (const Relaxed& other) noexcept : value (other.load()) {}
    Relaxed& operator= (const Relaxed& other) noexcept { store (other.load()); return *this; }
    Relaxed& operator= (T v) noexcept { store (v); return *this; }

    T load() const noexcept { return value.load (std::memory_order_relaxed); }
    void store (T v) noexcept { value.store (v, std::memory_order_relaxed); }
    T exchange (T v) noexcept { return value.exchange (v, std::memory_order_acq_rel); }
    operator T() const noexcept { return load(); }

private:
    std::atomic<T> value {};
};

} // namespace korvelle
