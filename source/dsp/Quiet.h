#pragma once

#include <algorithm>
#include <cstdint>

namespace korvelle
{

// -120 dBFS: below this a part's output and state count as silence, and a
// stopped instrument may skip it until something sounds again.
constexpr float kQuietLevel = 1.0e-6f;

// Counts the samples a part has been quiet for, without overflowing: a
// stretch of samples is quiet only when every one of them was.
inline int32_t countQuiet (int32_t run, bool quiet, int32_t samples) noexcept
{
    return quiet ? (run < INT32_MAX - samples ? run + samples : INT32_MAX) : 0;
}

// The first of n samples whose magnitude reaches the quiet level (or is no
// number), or n.
inline int32_t firstLoud (const float* x, int32_t n) noexcept
{
    for (int32_t i = 0; i < n; ++i)
        if (! (x[i] < kQuietLevel && x[i] > -kQuietLevel))
            return i;
    return n;
}

// The loudest magnitude of n samples in each of `rows` rows, one
// starting `stride` samples after the other; 0 for none. The magnitudes of
// numbers rank as their bit patterns do, which integer lanes compare
// without waiting on each other; a sample that is no number is passed
// over, as std::max passes it over. Chooses the widest instructions the
// processor has.
float peakOfRows (const float* x, int rows, int stride, int n) noexcept;

// The loudest magnitude of n samples, 0 for none.
inline float peakOfSamples (const float* x, int n) noexcept { return peakOfRows (x, 1, n, n); }

// When an effect that has fallen quiet may leave its samples out: while
// everything it can still read lies below the quiet level and its input
// does too. Its output then stays 0 (instead of less than the quiet level)
// and what it holds is left as it is, or written over with 0.
//
// The effect is watched in periods of a fixed number of its own samples,
// counted from its preparation, and a period may only be skipped from its
// start. So where skipping begins does not depend on how the host cuts its
// blocks, and neither does the sound; it ends on the first loud input sample.
struct QuietWatch
{
    static constexpr int32_t kPeriod = 256;
    int32_t periodLeft = kPeriod;
    int32_t quietPeriods = 0; // whole periods in a row in which everything was quiet
    float periodPeak = 0.0f;
    bool skipping = false;
    // Tests turn this off to hear every sample computed.
    bool enabled = true;

    // The samples to the end of the period, at most n.
    int32_t piece (int32_t n) const noexcept { return std::min (n, periodLeft); }

    // True while the last quiet periods cover `reach` samples back: as far as
    // the effect reads into its past.
    bool covers (int32_t reach) const noexcept
    {
        return static_cast<int64_t> (quietPeriods) * kPeriod >= static_cast<int64_t> (reach);
    }

    // A piece of the period passed, the loudest of it `peak`. At the end of
    // the period: whether the next one may be skipped.
    void passed (int32_t n, float peak, int32_t reach) noexcept
    {
        periodPeak = peak < periodPeak ? periodPeak : peak; // a peak that is no number stays
        periodLeft -= n;
        if (periodLeft > 0)
            return;
        const bool quiet = periodPeak < kQuietLevel;
        quietPeriods = quiet ? std::min (quietPeriods + 1, INT32_MAX / kPeriod) : 0;
        periodPeak = 0.0f;
        periodLeft = kPeriod;
        skipping = enabled && covers (reach);
    }

    // n samples of an effect fed `input`, period by period. While skipping,
    // the quiet input up to its first loud sample gives 0 on both outputs and
    // goes to skip (count); the rest goes to compute (offset, count),
    // which returns the loudest of what it read, wrote and held.
    template <typename Skip, typename Compute>
    void run (const float* input, float* outL, float* outR, int32_t n, int32_t reach, Skip&& skip, Compute&& compute) noexcept
    {
        for (int32_t done = 0; done < n;)
        {
            const int32_t length = piece (n - done);
            int32_t skipped = 0;
            if (skipping)
            {
                skipped = firstLoud (input + done, length);
                std::fill (outL + done, outL + done + skipped, 0.0f);
                std::fill (outR + done, outR + done + skipped, 0.0f);
                skip (skipped);
                skipping = skipped == length;
            }
            const float peak = skipped < length ? compute (done + skipped, length - skipped) : 0.0f;
            passed (length, peak, reach);
            done += length;
        }
    }

    void reset() noexcept
    {
        const bool wasEnabled = enabled;
        *this = QuietWatch {};
        enabled = wasEnabled;
    }
};

} // namespace korvelle
