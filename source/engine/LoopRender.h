#pragma once

#include "model/EngineSettings.h"
#include "model/Pattern.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace korvelle
{

constexpr double kLoopSampleRate = 48000.0;
// How long the loop's start is faded in from what follows its end (10 ms).
constexpr int64_t kLoopSeamFrames = 480;

// The tempo a loop is rendered at: the host's when it reports one, else the
// pattern's own, never below 40 BPM.
double loopTempo (const Pattern& pattern, double hostTempo) noexcept;

// Frames of one pass of the pattern's longest track at that tempo and 48 kHz.
int64_t loopFrames (const Pattern& pattern, double tempo) noexcept;

// Renders the pattern twice on a private engine and keeps the second pass, so
// the loop begins with the echo and reverb tails and held notes of its own end;
// its first 10 ms are faded in from what follows the second pass, so it repeats
// without a seam. The live engine is never touched. A render done ahead on
// another thread can be abandoned: once the flag is set it stops within a
// block and leaves both sides empty.
void renderSeamlessLoop (const Pattern& pattern, const EngineSettings& settings, double hostTempo,
                         std::vector<float>& left, std::vector<float>& right, const std::atomic<bool>* abandon = nullptr);

} // namespace korvelle
