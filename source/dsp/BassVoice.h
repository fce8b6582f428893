#pragma once

#include "dsp/AdEnvelope.h"
#include "dsp/Memo.h"
#include "dsp/Svf.h"
#include "model/EngineSettings.h"

#include <cstdint>

namespace korvelle
{

// Monophonic bass with five sounds; legato over a held gate glides.
struct BassVoice
{
    float sampleRate = 48000.0f;
    float freq = 55.0f;
    float targetFreq = 55.0f;
    uint8_t gateOpen = 0;
    float phaseA = 0.0f, phaseB = 0.0f, phaseC = 0.0f, phaseD = 0.0f; // main, second, sub, FM modulator
    Svf filter {};
    AdEnvelope velEnv {};
    AdEnvelope pluckEnv {};
    float ampHold = 0.0f;
    // Coefficients reused while their inputs hold still.
    Memo glideMemo {}, releaseMemo {};
};

void triggerBass (BassVoice& voice, float note, float velocity, bool legato, const BassSettings& settings) noexcept;
inline void releaseBass (BassVoice& voice) noexcept { voice.gateOpen = 0; }
float renderBass (BassVoice& voice, const BassSettings& settings) noexcept;
// The next numSamples samples, as renderBass would give them one by one.
void renderBassInto (BassVoice& voice, const BassSettings& settings, float* out, int numSamples) noexcept;

} // namespace korvelle
