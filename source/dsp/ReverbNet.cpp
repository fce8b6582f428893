#include "dsp/ReverbNet.h"

#include "model/EngineSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace korvelle
{

namespace
{
    constexpr float kLineSeconds[4] = { 0.0297f, 0.0371f, 0.0411f, 0.0437f };
    constexpr float kAllpassSeconds[2] = { 0.0051f, 0.0127f };

    // The n places from pos on in a ring of length places (n at most
    // length), as at most two runs: run (offset, start, count). Returns
    // the place after them.
    template <typename Run>
    int32_t inPieces (int32_t pos, int32_t length, int n, Run&& run) noexcept
    {
        const int first = std::min (n, length - pos);
        run (0, pos, first);
        if (first < n)
        {
            run (first, 0, n - first);
            return n - first;
        }
        return pos + first == length ? 0 : pos + first;
    }
}

void ReverbNet::prepare (float rate)
{
    sampleRate = rate;
    for (int i = 0; i < 4; ++i)
    {
        lineLen[i] = std::max (1, static_cast<int32_t> (rate * kLineSeconds[i] * 1.6f));
        lines[i].assign ((size_t) lineLen[i] + 1, 0.0f);
        linePos[i] = 0;
        lineLp[i] = 0.0f;
    }
    for (int i = 0; i < 2; ++i)
    {
        apLen[i] = std::max (1, static_cast<int32_t> (rate * kAllpassSeconds[i]));
        allpass[i].assign ((size_t) apLen[i] + 1, 0.0f);
        apPos[i] = 0;
    }
    quietRun = INT32_MAX; // clean lines are silence already
    watch.reset();
}

bool ReverbNet::isQuiet() const noexcept
{
    int32_t longest = 0;
    for (int i = 0; i < 4; ++i)
        longest = std::max (longest, lineLen[i]);
    return ! lines[0].empty() && quietRun > longest + apLen[0] + apLen[1];
}

void ReverbNet::reset() noexcept
{
    quietRun = INT32_MAX;
    watch.reset();
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);
    for (auto& stage : allpass)
        std::fill (stage.begin(), stage.end(), 0.0f);
    std::fill (std::begin (lineLp), std::end (lineLp), 0.0f);
}

void ReverbNet::process (const float* send, const EngineSettings& s, float* outL, float* outR, int numSamples) noexcept
{
    if (lines[0].empty())
    {
        std::fill (outL, outL + numSamples, 0.0f);
        std::fill (outR, outR + numSamples, 0.0f);
        return;
    }

    // Quiet input into lines that hold only quiet samples: the lines would
    // give less than the quiet level, so they give 0 and are left as they
    // are. Every place of every line and all-pass was written within the
    // quiet periods, so whatever is read later is as quiet as what would
    // have been written there.
    int32_t held = apLen[0] + apLen[1];
    for (int i = 0; i < 4; ++i)
        held = std::max (held, lineLen[i] + apLen[0] + apLen[1]);
    watch.run (
        send, outL, outR, numSamples, held,
        [this] (int32_t skipped) {
            for (int i = 0; i < 4; ++i)
                linePos[i] = static_cast<int32_t> ((static_cast<int64_t> (linePos[i]) + skipped) % lineLen[i]);
            for (int a = 0; a < 2; ++a)
                apPos[a] = static_cast<int32_t> ((static_cast<int64_t> (apPos[a]) + skipped) % apLen[a]);
            quietRun = countQuiet (quietRun, true, skipped);
        },
        [&] (int32_t from, int32_t n) { return processInFull (send + from, s, outL + from, outR + from, n); });
}

float ReverbNet::processInFull (const float* send, const EngineSettings& s, float* outL, float* outR, int numSamples) noexcept
{
    const float frac = 0.5f + 0.5f * s.revSize;
    const float damp = 1.0f - (0.15f + 0.6f * s.revDamp);
    const float keep = 1.0f - damp;
    const float g = 0.7f + 0.27f * s.revSize;
    int32_t reach[4];
    float* line[4];
    for (int i = 0; i < 4; ++i)
    {
        // The line's longest reach is its own length: a read point never
        // passes the newest sample.
        reach[i] = std::min (lineLen[i], std::max (64, static_cast<int32_t> (static_cast<float> (lineLen[i]) * frac)));
        line[i] = lines[i].data();
    }
    float* stage[2] = { allpass[0].data(), allpass[1].data() };
    // Positions and filters in registers for the run; the lines are the only memory written.
    int32_t stagePos[2] = { apPos[0], apPos[1] };
    int32_t at[4] = { linePos[0], linePos[1], linePos[2], linePos[3] };
    float low[4] = { lineLp[0], lineLp[1], lineLp[2], lineLp[3] };
    int32_t quiet = quietRun;

    // A stretch is worked in passes (each all-pass, the lines' reads and
    // filters, their writes), which is the same as sample by sample while no
    // read reaches a place the same stretch writes: shorter than every delay.
    constexpr int kStretch = 64;
    int stretch = std::min (kStretch, std::min (apLen[0], apLen[1]));
    for (int i = 0; i < 4; ++i)
        stretch = std::min (stretch, reach[i]);
    stretch = std::max (1, stretch);
    // Everything the stretch reads, writes and holds, a row each, so that
    // its loudest is taken in one pass at the end: the send, each all-pass's
    // writes and output, the lines' filters and their writes.
    enum Row
    {
        Send,
        StageWrites, // and the second all-pass's two rows after
        StageOut,
        Lows = StageWrites + 4,
        LineWrites = Lows + 4,
        Rows = LineWrites + 4
    };
    float rows[Rows][kStretch];
    float runPeak = 0.0f;

    for (int from = 0; from < numSamples; from += stretch)
    {
        const int length = std::min (stretch, numSamples - from);
        std::copy (send + from, send + from + length, rows[Send]);
        // Each all-pass over the stretch in at most two runs of its cells,
        // with no wrap to test a sample, so that no sample waits on the one
        // before.
        const float* diffused = rows[Send];
        for (int a = 0; a < 2; ++a)
        {
            float* const cells = stage[a];
            float* const written = rows[StageWrites + 2 * a];
            float* const out = rows[StageOut + 2 * a];
            stagePos[a] = inPieces (stagePos[a], apLen[a], length, [&] (int j0, int32_t p, int count) {
                for (int j = j0; j < j0 + count; ++j, ++p)
                {
                    const float y = diffused[j];
                    out[j] = cells[p] - 0.6f * y;
                    written[j] = 0.6f * out[j] + y;
                    cells[p] = written[j];
                }
            });
            diffused = out;
        }

        // The four lines' filters side by side: each waits on its own last
        // value, and one after another they would wait four times as long.
        float taps[4][kStretch];
        for (int i = 0; i < 4; ++i)
        {
            int32_t readAt = at[i] - reach[i];
            while (readAt < 0)
                readAt += lineLen[i];
            inPieces (readAt, lineLen[i], length, [&] (int j0, int32_t p, int count) {
                std::copy (line[i] + p, line[i] + p + count, taps[i] + j0);
            });
        }
        // As low = keep low + damp x, so that each line waits on one
        // multiply and one add a sample, not on a subtraction as well.
        float (*const lows)[kStretch] = rows + Lows;
        for (int j = 0; j < length; ++j)
        {
            for (int i = 0; i < 4; ++i)
            {
                low[i] = keep * low[i] + damp * taps[i][j];
                lows[i][j] = low[i];
            }
        }

        float mixed[kStretch];
        for (int j = 0; j < length; ++j)
        {
            mixed[j] = 0.5f * (lows[0][j] + lows[1][j] + lows[2][j] + lows[3][j]);
            outL[from + j] = lows[0][j] + 0.6f * lows[2][j];
            outR[from + j] = lows[1][j] + 0.6f * lows[3][j];
        }
        // Each line's writes worked out for the stretch, then put in place.
        for (int i = 0; i < 4; ++i)
        {
            float* const written = rows[LineWrites + i];
            for (int j = 0; j < length; ++j)
                written[j] = (lows[i][j] - mixed[j]) * g + diffused[j];
            at[i] = inPieces (at[i], lineLen[i], length, [&] (int j0, int32_t p, int count) {
                std::copy (written + j0, written + j0 + count, line[i] + p);
            });
        }
        const float loudest = peakOfRows (rows[0], Rows, kStretch, length);
        quiet = countQuiet (quiet, loudest < kQuietLevel, length);
        runPeak = loudest < runPeak ? runPeak : loudest;
    }

    for (int a = 0; a < 2; ++a)
        apPos[a] = stagePos[a];
    for (int i = 0; i < 4; ++i)
    {
        linePos[i] = at[i];
        lineLp[i] = low[i];
    }
    quietRun = quiet;
    return runPeak;
}

} // namespace korvelle
