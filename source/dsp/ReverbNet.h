#pragma once

#include "dsp/Quiet.h"

#include <cstdint>
#include <vector>

namespace korvelle
{

struct EngineSettings;

// Two diffusing all-passes into a four-line feedback delay network.
struct ReverbNet
{
    std::vector<float> lines[4];
    int32_t lineLen[4] {};
    int32_t linePos[4] {};
    float lineLp[4] {};
    float sampleRate = 48000.0f;
    std::vector<float> allpass[2];
    int32_t apLen[2] {};
    int32_t apPos[2] {};

    // Samples for which everything written and read was below the quiet level.
    int32_t quietRun = 0;
    // Whether the lines hold only quiet samples, so that quiet input may be skipped.
    QuietWatch watch {};

    void prepare (float rate);
    // True once every line and all-pass has been rewritten with silence.
    bool isQuiet() const noexcept;
    // Silences every line in place, without allocating.
    void reset() noexcept;
    void process (const float* send, const EngineSettings& settings, float* outL, float* outR, int numSamples) noexcept;
    // Every sample computed, quiet or not; returns the loudest of what it read, wrote and held.
    float processInFull (const float* send, const EngineSettings& settings, float* outL, float* outR, int numSamples) noexcept;
    void process (float send, const EngineSettings& settings, float& outL, float& outR) noexcept
    {
        process (&send, settings, &outL, &outR, 1);
    }
};

} // namespace korvelle
