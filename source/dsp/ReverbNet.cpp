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

void ReverbNet::process (float send, const EngineSettings& s, float& outL, float& outR) noexcept
{
    if (lines[0].empty())
    {
        outL = outR = 0.0f;
        return;
    }

    float y = send;
    float loudest = std::abs (send);
    for (int a = 0; a < 2; ++a)
    {
        float& cell = allpass[a][(size_t) apPos[a]];
        const float out = cell - 0.6f * y;
        cell = 0.6f * out + y;
        loudest = std::max ({ loudest, std::abs (cell), std::abs (out) });
        apPos[a] = (apPos[a] + 1) % apLen[a];
        y = out;
    }

    const float frac = 0.5f + 0.5f * s.revSize;
    const float damp = 1.0f - (0.15f + 0.6f * s.revDamp);
    const float g = 0.7f + 0.27f * s.revSize;

    for (int i = 0; i < 4; ++i)
    {
        // The line's longest reach is its own length: a read point never
        // passes the newest sample.
        const int32_t dly = std::min (lineLen[i], std::max (64, static_cast<int32_t> (static_cast<float> (lineLen[i]) * frac)));
        int32_t r = linePos[i] - dly;
        while (r < 0)
            r += lineLen[i];
        lineLp[i] += (lines[i][(size_t) r] - lineLp[i]) * damp;
    }
    const float sum = 0.5f * (lineLp[0] + lineLp[1] + lineLp[2] + lineLp[3]);
    for (int i = 0; i < 4; ++i)
    {
        const float written = (lineLp[i] - sum) * g + y;
        lines[i][(size_t) linePos[i]] = written;
        loudest = std::max ({ loudest, std::abs (written), std::abs (lineLp[i]) });
        linePos[i] = (linePos[i] + 1) % lineLen[i];
    }

    outL = lineLp[0] + 0.6f * lineLp[2];
    outR = lineLp[1] + 0.6f * lineLp[3];
    quietRun = countQuiet (quietRun, loudest < kQuietLevel);
}

} // namespace korvelle
