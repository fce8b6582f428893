#include "dsp/ReverbNet.h"

#include "model/EngineSettings.h"

#include <algorithm>

namespace korvelle
{

namespace
{
    constexpr float kLineSeconds[4] = { 0.0297f, 0.0371f, 0.0411f, 0.0437f };
    constexpr float kAllpassSeconds[2] = { 0.0051f, 0.0127f };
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

    const float frac = 0.5f + 0.5f * s.revSize;
    const float damp = 1.0f - (0.15f + 0.6f * s.revDamp);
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

    for (int n = 0; n < numSamples; ++n)
    {
        float y = send[n];
        float loudest = std::abs (y);
        for (int a = 0; a < 2; ++a)
        {
            float& cell = stage[a][stagePos[a]];
            const float out = cell - 0.6f * y;
            cell = 0.6f * out + y;
            loudest = std::max (loudest, std::max (std::abs (cell), std::abs (out)));
            stagePos[a] = stagePos[a] + 1 == apLen[a] ? 0 : stagePos[a] + 1;
            y = out;
        }

        for (int i = 0; i < 4; ++i)
        {
            int32_t r = at[i] - reach[i];
            while (r < 0)
                r += lineLen[i];
            low[i] += (line[i][r] - low[i]) * damp;
        }
        const float sum = 0.5f * (low[0] + low[1] + low[2] + low[3]);
        for (int i = 0; i < 4; ++i)
        {
            const float written = (low[i] - sum) * g + y;
            line[i][at[i]] = written;
            loudest = std::max (loudest, std::max (std::abs (written), std::abs (low[i])));
            at[i] = at[i] + 1 == lineLen[i] ? 0 : at[i] + 1;
        }

        outL[n] = low[0] + 0.6f * low[2];
        outR[n] = low[1] + 0.6f * low[3];
        quiet = countQuiet (quiet, loudest < kQuietLevel);
    }

    for (int a = 0; a < 2; ++a)
        apPos[a] = stagePos[a];
    for (int i = 0; i < 4; ++i)
    {
        linePos[i] = at[i];
        lineLp[i] = low[i];
    }
    quietRun = quiet;
}

} // namespace korvelle
