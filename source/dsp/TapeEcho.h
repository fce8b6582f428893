#pragma once

#include "dsp/Memo.h"
#include "dsp/Quiet.h"

#include <cstdint>
#include <vector>

namespace korvelle
{

struct EngineSettings;

// Three-head tape echo with wow, flutter, darkening repeats and saturating
// cross feedback between the two channels' tapes.
struct TapeEcho
{
    std::vector<float> bufA, bufB;
    int32_t writePos = 0;
    int32_t size = 0; // a power of two
    float sampleRate = 48000.0f;
    float wowPhase = 0.0f, flutterPhase = 0.0f;
    float lpA = 0.0f, lpCoefA = 0.0f, lpB = 0.0f, lpCoefB = 0.0f;
    float hpA = 0.0f, hpCoefA = 0.0f, hpB = 0.0f, hpCoefB = 0.0f;
    Memo lpMemo {}, hpMemo {};
    // Samples for which everything written and read was below the quiet level.
    int32_t quietRun = 0;

    // True once the whole tape has been rewritten with silence.
    bool isQuiet() const noexcept { return quietRun > size; }

    // Sizes and clears the tapes (message thread, before rendering).
    void prepare (float rate);
    // Silences the tapes and filters in place, without allocating.
    void reset() noexcept;
    // One sample; tempo is the engine's effective tempo in BPM.
    void process (float send, float tempo, const EngineSettings& settings, float& outL, float& outR) noexcept;
};

} // namespace korvelle
