// The four voices through their levels and sends, the echo and the reverb,
// then the output chain: the BUILD riser, the stutter, the master section.
#include "engine/Mix.h"

#include "dsp/Quiet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace korvelle
{

namespace
{
    // The sum of at(i) over n samples, in four lanes that take a sample each
    // in turn: the order differs from a plain loop's, but these sums only
    // tell a finite part from a broken one, and this way the loop runs four
    // samples at a time with its lanes in one register.
    template <typename At>
    float sumInLanes (int n, At&& at) noexcept
    {
        float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            s0 += at (i);
            s1 += at (i + 1);
            s2 += at (i + 2);
            s3 += at (i + 3);
        }
        for (; i < n; ++i)
            s0 += at (i);
        return (s0 + s1) + (s2 + s3);
    }

    // The largest magnitude in x, as a loop of std::max would find it (a NaN
    // passed over): on magnitudes, whose bits as integers sort as the floats
    // do, so the loop takes many samples at a time.
    float loudest (const float* x, int n) noexcept
    {
        constexpr int32_t kInfinity = 0x7f800000;
        int32_t most = 0;
        for (int i = 0; i < n; ++i)
        {
            int32_t bits;
            std::memcpy (&bits, x + i, sizeof bits);
            bits &= 0x7fffffff;
            most = std::max (most, bits > kInfinity ? 0 : bits);
        }
        float value;
        std::memcpy (&value, &most, sizeof value);
        return value;
    }
}

bool PartSums::finite() const noexcept
{
    return std::isfinite (drums + acid + bass + lead + echo + reverb + out);
}

void Mix::prepare (float sampleRate)
{
    drums.sampleRate = sampleRate;
    acid.sampleRate = sampleRate;
    bass.sampleRate = sampleRate;
    lead.sampleRate = sampleRate;
    // Picks the instruction sets here rather than on the first audio block.
    renderLeadLanes (lead.lanes, 0, nullptr, 0);
    renderHatPulses (drums.voices[ClosedHat].hat, nullptr, 0);
    echo.prepare (sampleRate);
    reverb.prepare (sampleRate);
    master.prepare (sampleRate);
}

void Mix::voicesTo (int sample, const EngineSettings& s) noexcept
{
    const int from = voicesRenderedTo;
    const int n = sample - from;
    if (n <= 0)
        return;
    renderDrumBusInto (drums, s, chunkVoices[DrumBus] + from, n);
    renderAcidInto (acid, s.acid, chunkVoices[AcidBus] + from, n);
    renderBassInto (bass, s.bass, chunkVoices[BassBus] + from, n);
    float* sum = chunkVoices[LeadBus] + from;
    std::fill (sum, sum + n, 0.0f);
    addLeadInto (lead, s.lead, sum, n);
    voicesRenderedTo = sample;
}

void Mix::mixChunk (float* left, float* right, const PartOutputs& parts, int numSamples, const EngineSettings& s,
                    PerformancePads& pads, const float* buildRamp, float sampleRate, float& blockPeak,
                    PartSums& sums) noexcept
{
    // Each part at its level, and what it sends to the echo and the reverb.
    // Settings are copied into locals first: the buffers are floats too, so
    // otherwise every write would make the compiler read them all again.
    const float drumGain = 0.55f * s.drums.drumTrim * s.drumVol;
    const float acidGain = 0.9f * s.acid.acidTrim * s.acidVol;
    const float bassGain = s.bass.bassTrim * s.bassVol;
    const float leadGain = 0.32f * s.lead.leadTrim * s.leadVol;
    const float drumEcho = s.drumEcho, acidEcho = s.acidEcho, bassEcho = s.bassEcho, leadEcho = s.leadEcho;
    const float drumRev = s.drumRev, acidRev = s.acidRev, bassRev = s.bassRev, leadRev = s.leadRev;
    float* const drumBus = chunkVoices[DrumBus];
    float* const acidBus = chunkVoices[AcidBus];
    float* const bassBus = chunkVoices[BassBus];
    float* const leadBus = chunkVoices[LeadBus];
    float* const echoSend = chunkEffects[EchoSend];
    float* const revSend = chunkEffects[ReverbSend];
    for (int i = 0; i < numSamples; ++i)
    {
        const float D = drumBus[i] * drumGain;
        const float A = acidBus[i] * acidGain;
        const float B = bassBus[i] * bassGain;
        const float L = leadBus[i] * leadGain;
        drumBus[i] = D;
        acidBus[i] = A;
        bassBus[i] = B;
        leadBus[i] = L;
        echoSend[i] = D * drumEcho + A * acidEcho + B * bassEcho + L * leadEcho;
        revSend[i] = D * drumRev + A * acidRev + B * bassRev + L * leadRev;
    }
    echo.process (echoSend, chunkEffects[EchoLeft], chunkEffects[EchoRight], numSamples);
    reverb.process (revSend, s, chunkEffects[ReverbLeft], chunkEffects[ReverbRight], numSamples);

    const float* const echoLeft = chunkEffects[EchoLeft];
    const float* const echoRight = chunkEffects[EchoRight];
    const float* const revLeft = chunkEffects[ReverbLeft];
    const float* const revRight = chunkEffects[ReverbRight];
    const float echoMix = s.echoMix * 1.6f, revMix = s.revMix * 1.4f;
    // A part on its own pair leaves the dry mix: times 1 the others stay
    // exactly what they were, so with no pair in use the mix is unchanged.
    const auto inMix = [&parts] (int track) { return parts.separate (track) && ! parts.keepInMix ? 0.0f : 1.0f; };
    const float inMixD = inMix (DrumTrack), inMixA = inMix (AcidTrack), inMixB = inMix (BassTrack), inMixL = inMix (LeadTrack);
    for (int i = 0; i < numSamples; ++i)
    {
        const float dry = drumBus[i] * inMixD + acidBus[i] * inMixA + bassBus[i] * inMixB + leadBus[i] * inMixL;
        left[i] = dry + echoLeft[i] * echoMix + revLeft[i] * revMix;
        right[i] = dry + echoRight[i] * echoMix + revRight[i] * revMix;
    }
    PartSums chunkSums;
    chunkSums.drums = sumInLanes (numSamples, [drumBus] (int i) { return drumBus[i]; });
    chunkSums.acid = sumInLanes (numSamples, [acidBus] (int i) { return acidBus[i]; });
    chunkSums.bass = sumInLanes (numSamples, [bassBus] (int i) { return bassBus[i]; });
    chunkSums.lead = sumInLanes (numSamples, [leadBus] (int i) { return leadBus[i]; });
    chunkSums.echo = sumInLanes (numSamples, [echoLeft, echoRight] (int i) { return echoLeft[i] + echoRight[i]; });
    chunkSums.reverb = sumInLanes (numSamples, [revLeft, revRight] (int i) { return revLeft[i] + revRight[i]; });

    for (int t = 0; t < kNumTracks; ++t)
        if (parts.separate (t))
        {
            // The voices are mono: the same signal on both sides.
            std::copy (chunkVoices[t], chunkVoices[t] + numSamples, parts.left[t]);
            std::copy (chunkVoices[t], chunkVoices[t] + numSamples, parts.right[t]);
        }

    // The BUILD riser, and the DJ filter it pushes open.
    pads.addRiser (buildRamp, s.filter, sampleRate, chunkDj, left, right, numSamples);
    pads.stutter.process (left, right, numSamples);
    master.process (left, right, chunkDj, numSamples, s);
    const float loudestLeft = loudest (left, numSamples);
    const float loudestRight = loudest (right, numSamples);
    blockPeak = std::max (blockPeak, loudestLeft);
    loudestSinceCheck = std::max ({ loudestSinceCheck, loudestLeft, loudestRight });
    chunkSums.out = sumInLanes (numSamples, [left, right] (int i) { return left[i] + right[i]; });
    sums += chunkSums;
}

bool Mix::checkRest (bool othersSilent) noexcept
{
    untilSilenceCheck = kSilenceCheckPeriod;
    resting = restWhenSilent && loudestSinceCheck < kQuietLevel && othersSilent;
    loudestSinceCheck = 0.0f;
    return resting;
}

bool Mix::isQuiet() const noexcept
{
    for (const auto& v : drums.voices)
        if (v.active)
            return false;
    if (anyLeadSounding (lead))
        return false;
    if (acid.gateOpen != 0.0f || acid.ampHold >= kQuietLevel)
        return false;
    if (bass.gateOpen != 0 || bass.ampHold >= kQuietLevel)
        return false;
    return echo.isQuiet() && reverb.isQuiet();
}

void Mix::renderSilence (float* left, float* right, const PartOutputs& parts, int numSamples, const EngineSettings& s,
                         PerformancePads& pads) noexcept
{
    if (numSamples <= 0)
        return;
    std::fill (left, left + numSamples, 0.0f);
    std::fill (right, right + numSamples, 0.0f);
    for (int t = 0; t < kNumTracks; ++t)
        if (parts.separate (t))
        {
            std::fill (parts.left[t], parts.left[t] + numSamples, 0.0f);
            std::fill (parts.right[t], parts.right[t] + numSamples, 0.0f);
        }
    // What moves even in silence, so that a rest ends exactly where
    // computing every sample would have: the acid and bass voices in full
    // (their oscillators run freely and feed their filters even when
    // nothing is heard, and a next note starts from wherever both stand;
    // next to the effects they cost little), the tape's wow and flutter,
    // the rate crusher's count, the limiter's recovery and the stutter's
    // capture (it must hold this silence when pressed later). Only what lies
    // below the quiet level rests: what the tapes and the reverb's lines hold.
    for (int done = 0; done < numSamples; done += kRenderChunk)
    {
        const int n = std::min (kRenderChunk, numSamples - done);
        renderAcidInto (acid, s.acid, chunkVoices[AcidBus], n);
        renderBassInto (bass, s.bass, chunkVoices[BassBus], n);
    }
    echo.passSilence (numSamples);
    pads.stutter.captureSilence (numSamples);
    master.passSilence (numSamples, s);
}

namespace
{
    // Back to the silent state a voice starts in, at the same sample rate.
    template <typename Voice>
    void silence (Voice& voice) noexcept
    {
        const float rate = voice.sampleRate;
        voice = Voice {};
        voice.sampleRate = rate;
    }
}

void Mix::recover (const PartSums& sums, PerformancePads& pads) noexcept
{
    const float d = sums.drums, a = sums.acid, b = sums.bass, l = sums.lead;
    // A part fed by a bad one went bad with it: the sends carry every voice
    // into the echo and the reverb, and everything reaches the master.
    if (! std::isfinite (d))
        silence (drums);
    if (! std::isfinite (a))
        silence (acid);
    if (! std::isfinite (b))
        silence (bass);
    if (! std::isfinite (l))
        silence (lead);
    const bool voicesBad = ! std::isfinite (d + a + b + l);
    if (voicesBad || ! std::isfinite (sums.echo))
        echo.reset();
    if (voicesBad || ! std::isfinite (sums.reverb))
        reverb.reset();
    if (voicesBad || ! std::isfinite (sums.echo + sums.reverb + sums.out))
    {
        pads.recover();
        master.reset();
    }
}

} // namespace korvelle
