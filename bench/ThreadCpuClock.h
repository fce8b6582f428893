#pragma once

#include <chrono>
#include <ctime>

namespace korvelle::bench
{

// The CPU time this thread has used, in seconds: what the instrument itself
// costs, however busy the machine is with other work. (The wall clock also
// counts the time the thread waited for a core.)
inline double threadCpuSeconds() noexcept
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_nsec) * 1e-9;
}

inline double wallSeconds() noexcept
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Both clocks read at once: a stretch of work timed on each.
struct Stopwatch
{
    double cpu = threadCpuSeconds();
    double wall = wallSeconds();

    double cpuElapsed() const noexcept { return threadCpuSeconds() - cpu; }
    double wallElapsed() const noexcept { return wallSeconds() - wall; }
};

} // namespace korvelle::bench
