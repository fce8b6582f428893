#pragma once

// The lead's eight voices, and how a run of samples goes.
//
// A voice's sound lives in one place only: its lane of LeadLanes (envelopes,
// phases, filters, noise, glide, the control ramps and where they end). A
// LeadVoice is that lane's index plus what is not sound: the note it was
// started for, which a note-off looks for.
//
// A note-on writes the chosen lane (and marks it to be planned afresh); a
// note-off or the transport's stop only moves a lane's envelope to its
// release. addLeadInto then renders a run:
//   1. A silent pool returns at once.
//   2. The settings shared by every voice are set in the lanes.
//   3. The lanes' control ramps (pitch ratio, the mode's wobble, the
//      filters' coefficients) are planned for all at once, every
//      leadControlPeriod samples counted from when the pool last began to
//      sound; a new note, or a voice meeting a new mode, is planned at once
//      up to the pool's next control point. Between control points the
//      kernel renders all eight lanes side by side.
//   4. A lane whose envelope falls idle keeps the state of its last sample;
//      nothing moves it until its next note. When the last lane falls idle,
//      the control points start again with the next note, so where a block
//      happened to end never shows in the sound.

#include "dsp/LeadLanes.h"
#include "dsp/Memo.h"
#include "dsp/Svf.h"
#include "model/EngineSettings.h"

#include <cstdint>

namespace korvelle
{

// BRAIN SQUARE's quantiser turns the smallest change of its pulse width into
// a whole step now and then, so its wobble is worked out twice as often.
constexpr int32_t leadControlPeriod (int32_t mode) noexcept { return mode == BrainSquare ? 16 : 32; }

struct LeadVoice
{
    int32_t lane = 0;
    float note = 60.0f;
};

struct LeadPool
{
    static constexpr int kVoices = LeadLanes::kLanes;

    LeadPool() noexcept;

    LeadLanes lanes {};
    LeadVoice voices[kVoices] {};
    float sampleRate = 48000.0f;
    int32_t stealIndex = 0;
    int32_t controlLeft = 0; // samples until the next control point
    Memo glideMemo {};

    bool sounding (const LeadVoice& v) const noexcept { return lanes.sounding (v.lane); }
    LeadStage stage (const LeadVoice& v) const noexcept { return static_cast<LeadStage> (static_cast<int32_t> (lanes.stage[v.lane])); }
    float level (const LeadVoice& v) const noexcept { return lanes.level[v.lane]; }
};

void triggerLead (LeadPool& pool, float note, float velocity, const LeadSettings& settings) noexcept;
// Every voice holding this note (within 0.01) that is not idle or releasing.
void releaseLead (LeadPool& pool, float note) noexcept;
// Transport stop: every sounding voice goes into its release.
void releaseAllLead (LeadPool& pool) noexcept;
bool anyLeadSounding (const LeadPool& pool) noexcept;
// Adds the sounding voices' next numSamples samples to sum; a voice that
// falls idle stops there.
void addLeadInto (LeadPool& pool, const LeadSettings& settings, float* sum, int numSamples) noexcept;

} // namespace korvelle
