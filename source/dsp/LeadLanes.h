#pragma once

#include "model/EngineSettings.h"

#include <cstdint>

namespace korvelle
{

// Where a lead voice's amplitude envelope stands; the timbre envelope uses
// the first three.
enum class LeadStage : int32_t
{
    Idle = 0,
    Attack = 1,
    Decay = 2,
    Sustain = 3,
    Release = 4,
};

constexpr float stageValue (LeadStage s) noexcept { return static_cast<float> (s); }

// Every lead voice's sound state, one value of each voice in a row of eight
// so that one instruction moves all of them. This is the only copy: the pool
// writes a lane when a note starts or ends, the kernel moves the lanes that
// sound, and nothing is gathered or handed back. A lane whose envelope is
// idle is silent and is left exactly as it was.
struct alignas (64) LeadLanes
{
    static constexpr int kLanes = 8;
    using Row = float[kLanes];

    LeadLanes() noexcept;

    // Fixed for the length of a note.
    alignas (32) Row velocity {}, sampleRate {}, targetFreq {};
    alignas (32) Row attackStep {}, decayFactor {}, sustain {}, releaseFactor {};
    alignas (32) Row modPeak {}, modAttackStep {}, modDecayFactor {};
    // Moving: the glide, the clocks the ramps are planned from (seconds since
    // the note began and the vibrato's phase), the oscillators' phases.
    alignas (32) Row freq {}, time {}, vibPhase {};
    alignas (32) Row phase[4] {};
    // Amplitude envelope (a LeadStage) and timbre envelope (Idle, Attack, Decay).
    alignas (32) Row level {}, stage {};
    alignas (32) Row modLevel {}, modStage {};
    // Filter states: [0] the low-pass, [1..3] the formants.
    alignas (32) Row ic1[4] {}, ic2[4] {};
    alignas (32) uint32_t noise[kLanes] {};
    alignas (32) Row quantHeld {}, quantCount {}; // BRAIN SQUARE's held sample and its counter
    // The control ramps: current values and their steps per sample.
    alignas (32) Row ratio {}, wobble {}, ratioStep {}, wobbleStep {};
    alignas (32) Row coef[3][3] {}, coefStep[3][3] {}; // [filter][a1, a2, a3]

    // The same for every voice during a run.
    float glideKeep = 0.0f; // 1 - the glide's factor per sample
    float bright = 0.0f, detune = 0.0f, vibrato = 0.0f;
    float squareCoef[3] {}; // BRAIN SQUARE's fixed low-pass

    // Where each lane's ramps end, and the mode they were planned for (-1:
    // none yet): the next plan starts from these exact values rather than
    // from the ramped ones. Only the planner reads and moves them.
    alignas (32) Row plannedRatio {}, plannedWobble {};
    alignas (32) Row plannedCoef[3][3] {};
    alignas (32) Row plannedMode {};

    bool sounding (int lane) const noexcept { return stage[lane] != stageValue (LeadStage::Idle); }
};

// Adds numSamples samples of every sounding lane in this lead mode to sum. A
// lane that falls idle keeps the state of its last sample and takes no part
// in the rest of the run. Chooses the widest instructions the processor has
// at run time.
void renderLeadLanes (LeadLanes& lanes, int32_t mode, float* sum, int numSamples) noexcept;

// Plans the control ramps of the sounding lanes for the next length samples:
// the pitch ratio of bend and vibrato, the mode's own slow wobble (tremolo
// depth or pulse width) and its filters' coefficients, from where each
// lane's last plan ended (worked out afresh for a lane last planned for
// another mode, or never) to the exact values length samples on. Worked out
// for all lanes at once, every few dozen samples, and ramped in between, they
// stay far below what an ear could tell from working them out every sample.
// onlyUnplanned: only the lanes not yet planned for this mode (new notes).
void planLeadLanes (LeadLanes& lanes, const LeadSettings& settings, int length, bool onlyUnplanned) noexcept;

// Formant frequencies (Hz) of the five vowels of VOX FORMANT.
extern const float kVowelTable[5][3];

} // namespace korvelle
