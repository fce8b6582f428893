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
    // What the settings and tempo make of the echo, fixed for a block.
    struct Setup
    {
        float delay = 64.0f, depth = 0.0f, norm = 1.0f, inverseHeads = 1.0f;
        float feedback = 0.0f, drive = 1.0f, inverseDrive = 1.0f, wowStep = 0.0f, flutterStep = 0.0f;
        int32_t headCount = 1;
        float headDistances[3] = { 1.0f, 0.0f, 0.0f }; // the reading heads', nearest first, in delays
    } setup {};
    // The wow and flutter followed in a straight line: its value at its
    // first sample, its slope, its length and how far along it the tape is.
    // A line runs on from one block into the next, so where a block ends
    // never bends it; a new setup starts a new one.
    struct WobbleLine
    {
        float first = 0.0f, slope = 0.0f;
        int32_t length = 0, at = 0;
    } line {};
    // Samples for which everything written and read was below the quiet level.
    int32_t quietRun = 0;
    // Whether the heads read only quiet tape, so that quiet input may be skipped.
    QuietWatch watch {};

    // True once the whole tape has been rewritten with silence.
    bool isQuiet() const noexcept { return quietRun > size; }

    // Sizes and clears the tapes (message thread, before rendering).
    void prepare (float rate);
    // Silences the tapes and filters in place, without allocating.
    void reset() noexcept;
    // Takes the settings and the engine's effective tempo (BPM) for the samples that follow.
    void setUp (float tempo, const EngineSettings& settings) noexcept;
    // numSamples samples with the last setUp.
    void process (const float* send, float* outL, float* outR, int numSamples) noexcept;
    // numSamples samples of silence on a quiet tape: the wow and flutter move
    // on as process would move them; what lies on the tape (all of it below
    // the quiet level) stays.
    void passSilence (int numSamples) noexcept;
    // How far back the furthest head can read with the last setUp, in samples.
    int32_t reach() const noexcept;
    // One sample with the last setUp.
    void process (float send, float& outL, float& outR) noexcept { process (&send, &outL, &outR, 1); }
    // One sample with these settings.
    void process (float send, float tempo, const EngineSettings& settings, float& outL, float& outR) noexcept
    {
        setUp (tempo, settings);
        process (send, outL, outR);
    }
};

} // namespace korvelle
