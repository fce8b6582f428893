#pragma once

#include "dsp/AdEnvelope.h"
#include "dsp/LeadLanes.h"
#include "dsp/Memo.h"
#include "dsp/Svf.h"
#include "model/EngineSettings.h"
#include "model/Xorshift32.h"

#include <cstdint>

namespace korvelle
{

struct LeadAdsr
{
    float attack = 0.01f, decay = 0.2f, sustain = 0.7f, release = 0.3f;
    float sampleRate = 48000.0f;
    float level = 0.0f;
    int32_t stage = 0; // 0 idle, 1 attack, 2 decay, 3 sustain, 4 release
    // Worked out once per note from the times above (a note keeps its times):
    // the attack's rise per sample, the decay's and the release's factors.
    float attackStep = 0.0f, decayFactor = 1.0f, releaseFactor = 1.0f;
};

// A voice's slowly moving values: the pitch ratio of bend and vibrato, the
// mode's own slow wobble (tremolo depth or pulse width) and its filters'
// coefficients. Worked out exactly every leadControlPeriod samples and
// ramped in between, they stay far below what an ear could tell from
// working them out every sample.
struct LeadControl
{
    float ratio = 1.0f;
    float wobble = 0.0f;
    Svf::Coefficients filters[3] {};
};

// BRAIN SQUARE's quantiser turns the smallest change of its pulse width into
// a whole step now and then, so its wobble is worked out twice as often.
constexpr int32_t leadControlPeriod (int32_t mode) noexcept { return mode == 4 ? 16 : 32; }

struct LeadVoice
{
    float sampleRate = 48000.0f;
    float secondsPerSample = 1.0f / 48000.0f;
    float freq = 440.0f;
    float targetFreq = 440.0f;
    float note = 60.0f;
    float velocity = 1.0f;
    float time = 0.0f;
    uint8_t active = 0;
    float phase[4] = { 0, 0, 0, 0 };
    float vibPhase = 0.0f;
    LeadAdsr adsr {};
    AdEnvelope modEnv {};
    Svf filter {};   // low-pass of ANALOG HAZE, BRAIN SQUARE, RAVE STAB
    Svf formant1 {}; // band-passes of VOX FORMANT
    Svf formant2 {};
    Svf formant3 {};
    Xorshift32 noise { 77 };
    float quantHeld = 0.0f; // BRAIN SQUARE's held quantised sample
    int32_t quantCount = 0;
    LeadControl control {}, controlStep {}, controlTarget {};
    int32_t controlMode = -1; // the mode the ramps were planned for; -1 plans afresh
};

struct LeadPool
{
    static constexpr int kVoices = 8;
    LeadVoice voices[kVoices] {};
    float sampleRate = 48000.0f;
    int32_t stealIndex = 0;
    // Every sounding voice plans its ramps on the same samples, so that all
    // of them can be rendered side by side between two control points.
    int32_t controlLeft = 0; // samples until the next control point
    Memo glideMemo {};
    LeadLanes lanes {};
};

void triggerLead (LeadPool& pool, float note, float velocity, const LeadSettings& settings) noexcept;
// Every voice holding this note (within 0.01) that is not idle or releasing.
void releaseLead (LeadPool& pool, float note) noexcept;
// Transport stop: every sounding voice goes into its release.
void releaseAllLead (LeadPool& pool) noexcept;
// Adds the sounding voices' next numSamples samples to sum; a voice that
// falls idle stops there.
void addLeadInto (LeadPool& pool, const LeadSettings& settings, float* sum, int numSamples) noexcept;

// Formant frequencies (Hz) of the five vowels of VOX FORMANT.
extern const float kVowelTable[5][3];

} // namespace korvelle
