#pragma once

#include "dsp/AdEnvelope.h"
#include "dsp/HatPulses.h"
#include "dsp/Memo.h"
#include "dsp/Svf.h"
#include "model/EngineSettings.h"
#include "model/Pattern.h"
#include "model/Xorshift32.h"

#include <cstdint>

namespace korvelle
{

struct DrumVoice
{
    int32_t type = 0;
    float sampleRate = 48000.0f;
    AdEnvelope ampEnv {};
    AdEnvelope pitchEnv {};
    AdEnvelope auxEnv {};
    float phase1 = 0.0f, phase2 = 0.0f;
    HatPulses hat {}; // the hats' six oscillators, their increments fixed for the note
    Svf filter1 {};
    Svf filter2 {};
    Xorshift32 noise { 1234 };
    float velocity = 1.0f;
    float baseFreq = 60.0f;
    float burstTime = 0.0f;
    int32_t burstsLeft = 0;
    uint8_t active = 0;
    float crushHeld = 0.0f;
    int32_t crushCount = 0;
};

// One voice per drum type: a new hit restarts that type's voice, different
// types overlap freely.
struct DrumBank
{
    DrumVoice voices[8] {};
    float sampleRate = 48000.0f;
    Memo crushStep {}; // the crusher's quantisation step, shared by every voice
    Memo crushStepInverse {};
};

void triggerDrum (DrumBank& bank, int type, float velocity, const EngineSettings& settings, float detune) noexcept;
// Sum of every active voice times its velocity, for one sample.
float renderDrumBus (DrumBank& bank, const EngineSettings& settings) noexcept;
// The bus's next numSamples samples, as renderDrumBus would give them one by one.
void renderDrumBusInto (DrumBank& bank, const EngineSettings& settings, float* out, int numSamples) noexcept;

} // namespace korvelle
