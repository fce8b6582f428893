#pragma once

#include <cstdint>

namespace korvelle
{

// The lead pool's voices side by side, one value of each voice in a row of
// eight, so that one instruction moves all of them: the form the voices take
// while a run of samples is rendered. The pool gathers its voices into it at
// the start of a run and hands the results back at the end.
struct alignas (64) LeadLanes
{
    static constexpr int kLanes = 8;
    using Row = float[kLanes];

    alignas (32) Row active {}; // 1 while the voice sounds, 0 once it is idle
    alignas (32) Row velocity {};
    alignas (32) Row secondsPerSample {};
    alignas (32) Row freq {}, targetFreq {};
    // The clocks the ramps are planned from: seconds since the note began and
    // the vibrato's phase, moved on sample by sample like every other phase.
    alignas (32) Row time {}, vibPhase {}, vibStep {};
    alignas (32) Row phase[4] {};
    // Envelope (stage 0 idle, 1 attack, 2 decay, 3 sustain, 4 release).
    alignas (32) Row level {}, stage {}, attackStep {}, decayFactor {}, sustain {}, releaseFactor {};
    // Modulation envelope (stage 0 idle, 1 attack, 2 decay).
    alignas (32) Row modLevel {}, modStage {}, modPeak {}, modAttackStep {}, modDecayFactor {};
    // Filter states: [0] the low-pass, [1..3] the formants.
    alignas (32) Row ic1[4] {}, ic2[4] {};
    alignas (32) uint32_t noise[kLanes] {};
    alignas (32) Row quantHeld {}, quantCount {};
    // The control ramps: current values and their steps per sample.
    alignas (32) Row ratio {}, wobble {}, ratioStep {}, wobbleStep {};
    alignas (32) Row coef[3][3] {}, coefStep[3][3] {}; // [filter][a1, a2, a3]

    // The same for every voice during a run.
    float sampleRate = 48000.0f;
    float glideKeep = 0.0f; // 1 - the glide's factor per sample
    float bright = 0.0f, detune = 0.0f, vibrato = 0.0f;
    float squareCoef[3] {}; // BRAIN SQUARE's fixed low-pass
};

// Adds numSamples samples of every active lane in this lead mode to sum;
// lanes falling idle stop there and keep their state. Chooses the widest
// instructions the processor has at run time.
void renderLeadLanes (LeadLanes& lanes, int32_t mode, float* sum, int numSamples) noexcept;

} // namespace korvelle
