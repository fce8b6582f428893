#pragma once

#include "dsp/AcidVoice.h"
#include "dsp/BassVoice.h"
#include "dsp/DrumBank.h"
#include "dsp/LeadPool.h"
#include "dsp/MasterSection.h"
#include "dsp/ReverbNet.h"
#include "dsp/TapeEcho.h"
#include "engine/PartOutputs.h"
#include "engine/PerformancePads.h"
#include "model/EngineSettings.h"

#include <cstdint>

namespace korvelle
{

// Each part's output summed over a block: a sum that is no number shows the
// part whose state went bad.
struct PartSums
{
    float drums = 0.0f, acid = 0.0f, bass = 0.0f, lead = 0.0f, echo = 0.0f, reverb = 0.0f, out = 0.0f;

    PartSums& operator+= (const PartSums& o) noexcept
    {
        drums += o.drums;
        acid += o.acid;
        bass += o.bass;
        lead += o.lead;
        echo += o.echo;
        reverb += o.reverb;
        out += o.out;
        return *this;
    }
    bool finite() const noexcept;
};

// The sound: the four voices, their levels and sends, the echo and the
// reverb, the output chain (with the pads' riser and stutter in it) and the
// master section, the parts' own outputs, and the rest a silent, stopped
// instrument takes. Audio thread only.
//
// A block is made in chunks: the clock first renders the voices up to each
// of its actions (voicesTo), so every note starts on its sample and a voice's
// state stays in registers over the run between two actions; then mixChunk
// takes the whole chunk through the sends, each effect and the mix.
struct Mix
{
    DrumBank drums;
    AcidVoice acid;
    BassVoice bass;
    LeadPool lead;

    TapeEcho echo;
    ReverbNet reverb;
    MasterSection master;

    static constexpr int kRenderChunk = 256;

    void prepare (float sampleRate);

    // A new chunk: no voice sample of it is written yet.
    void startChunk() noexcept { voicesRenderedTo = 0; }
    // The voices' samples of the chunk, written up to (not including) this one.
    void voicesTo (int sample, const EngineSettings& s) noexcept;
    // The chunk's voices at their levels, the sends and returns, the output
    // chain and the parts' own pairs. buildRamp is BUILD's ramp at each sample.
    void mixChunk (float* left, float* right, const PartOutputs& parts, int numSamples, const EngineSettings& s,
                   PerformancePads& pads, const float* buildRamp, float sampleRate, float& blockPeak,
                   PartSums& sums) noexcept;

    // No voice sounds and the effects hold nothing above the quiet level.
    bool isQuiet() const noexcept;
    // Silence into the outputs, moving on what moves even in silence.
    void renderSilence (float* left, float* right, const PartOutputs& parts, int numSamples, const EngineSettings& s,
                        PerformancePads& pads) noexcept;
    // A part whose output was no number in the last block starts again from
    // silence, with everything that part feeds, so one bad block never
    // poisons the next.
    void recover (const PartSums& sums, PerformancePads& pads) noexcept;

    // A stopped instrument whose every part has fallen silent rests: it plays
    // silence without computing the effects, until a note, a pad or PLAY
    // wakes it. Tests turn this off to hear the same samples computed.
    bool restWhenSilent = true;
    bool resting = false;
    // Silence is looked for only every kSilenceCheckPeriod computed samples,
    // counted across blocks, so the rest always begins on the same sample
    // whatever the host's blocks (what rests would otherwise differ with them).
    static constexpr int kSilenceCheckPeriod = 256;
    int32_t untilSilenceCheck = kSilenceCheckPeriod;
    // n more samples computed: true when a silence check is due.
    bool silenceCheckDue (int n) noexcept
    {
        untilSilenceCheck -= n;
        return untilSilenceCheck <= 0;
    }
    // The check: rest when allowed, when nothing was heard since the last
    // check and everything else is silent.
    bool checkRest (bool othersSilent) noexcept;

private:
    enum VoiceBus { DrumBus, AcidBus, BassBus, LeadBus, kNumVoiceBuses };
    float chunkVoices[kNumVoiceBuses][kRenderChunk] {};
    float chunkDj[kRenderChunk] {}; // the DJ filter's value at each sample
    // The sends and the returns of the echo and the reverb, a chunk at a time.
    enum EffectLane { EchoSend, ReverbSend, EchoLeft, EchoRight, ReverbLeft, ReverbRight, kNumEffectLanes };
    float chunkEffects[kNumEffectLanes][kRenderChunk] {};
    int32_t voicesRenderedTo = 0; // the voices' samples written so far in the chunk
    // The loudest output sample since the last silence check.
    float loudestSinceCheck = 0.0f;
};

} // namespace korvelle
