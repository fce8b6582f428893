#pragma once

#include "dsp/AdEnvelope.h"
#include "dsp/Memo.h"
#include "model/EngineSettings.h"

#include <cstdint>

namespace korvelle
{

// Monophonic acid line: saw/square into a resonant ladder, accents that build
// up over consecutive notes, and slides that glide without retriggering.
struct AcidVoice
{
    float sampleRate = 48000.0f;
    float freq = 110.0f;
    float targetFreq = 110.0f;
    float gateOpen = 0.0f;
    float accentAmount = 0.0f;
    float accentCharge = 0.0f;
    float phase = 0.0f;
    AdEnvelope filterEnv {};
    AdEnvelope ampEnv {};
    float ladder[4] = { 0, 0, 0, 0 };
    // The last stage as its two parts, past + gain x: ladder[3] summed, kept
    // apart so that the feedback reads the input a step sooner; and that
    // input x as the clippers leave it, clipTop x clipShare.
    float feedPast = 0.0f, feedGain = 0.0f;
    float clipTop = 0.0f, clipShare = 0.0f;
    float dcState = 0.0f;
    float dcCoef = 0.0f;
    uint8_t sliding = 0;
    float ampHold = 0.0f;
    // Coefficients reused while their inputs hold still.
    Memo glideMemo {}, dcMemo {};
    // The ladder stages' coefficient against the cutoff's exponent (octaves
    // above 30 Hz), tabled for the sample rate on the first sample rendered
    // at it: the filter sweeps every sample, and a table read costs far less
    // than the power, tangent and division it stands for (read within 2e-6).
    static constexpr int kStageTableSteps = 2048;
    float stageTable[kStageTableSteps + 1] {};
    float stageTableRate = 0.0f, stageTableLow = 0.0f, stageTableStepsPerOctave = 0.0f;
};

void triggerAcid (AcidVoice& voice, float note, bool accent, bool slide, const AcidSettings& settings) noexcept;
inline void releaseAcid (AcidVoice& voice) noexcept { voice.gateOpen = 0.0f; }
float renderAcid (AcidVoice& voice, const AcidSettings& settings) noexcept;
// The next numSamples samples, as renderAcid would give them one by one.
void renderAcidInto (AcidVoice& voice, const AcidSettings& settings, float* out, int numSamples) noexcept;

} // namespace korvelle
