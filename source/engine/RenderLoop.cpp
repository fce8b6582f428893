// One block of audio: commands, then chunk by chunk the clock, the voices,
// the sends and returns, the pad effects and the master section, in a fixed
// order; a silent, stopped instrument rests and renders nothing.
#include "engine/Engine.h"

#include "dsp/DenormalGuard.h"
#include "dsp/Quiet.h"
#include "engine/Tempo.h"

#include <algorithm>
#include <cmath>

namespace korvelle
{

namespace
{
    // What is no number becomes silence.
    void keepFinite (float* x, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            x[i] = std::isfinite (x[i]) ? x[i] : 0.0f;
    }
}

void Engine::render (float* left, float* right, int numSamples, bool hostPlaying, double hostPosition, double hostTempo,
                     const PartOutputs& parts) noexcept
{
    const DenormalGuard noDenormals;
    midiOut.clearEvents();
    chunkOffset = chunkSample = 0;
    drainCommands();
    if (transport.restartFromZero)
    {
        transport.restartFromZero = false;
        if (transport.wasRunning)
            stopActions();
        transport.ownPosition = 0.0;
    }

    // Block start: tempo, transport snapshot, position.
    const double bpm = playingTempo (hostTempo, pattern.tempo);
    transport.tempo = static_cast<float> (bpm);
    const float tempo = transport.tempo;
    const bool r = transport.running;
    double pos = transport.blockStart (hostPlaying, hostPosition, r);
    if (midiOut.enabled)
    {
        endReplacedParts();
        // Nothing is left hanging in a recording when the host stops, or
        // when it jumps back (a loop) while the notes it left wait ahead.
        const bool hostStopped = transport.hostWasPlaying && ! hostPlaying;
        const bool jumpedBack = hostPlaying && transport.wasRunning && pos < transport.ownPosition - 0.125;
        if (r && (hostStopped || jumpedBack))
            midiOut.allOff (0);
    }
    transport.hostWasPlaying = hostPlaying;
    const double beatsPerSample = bpm / 60.0 / static_cast<double> (sampleRate);
    const float samplesPerBar = sampleRate * 60.0f / tempo * 4.0f;

    echo.setUp (tempo, settings);
    float blockPeak = 0.0f;
    int done = 0;
    if (r || ! resting || ! everythingSilent())
    {
        resting = false;
        PartSums sums;
        while (done < numSamples)
        {
            const int n = std::min ({ kRenderChunk, numSamples - done, static_cast<int> (untilSilenceCheck) });
            chunkOffset = done;
            renderChunk (left + done, right + done, parts.from (done), n, r, pos, beatsPerSample, samplesPerBar, blockPeak, sums);
            done += n;
            untilSilenceCheck -= n;
            if (untilSilenceCheck <= 0)
            {
                untilSilenceCheck = kSilenceCheckPeriod;
                resting = restWhenSilent && ! r && loudestSinceCheck < kQuietLevel && everythingSilent();
                loudestSinceCheck = 0.0f;
                if (resting)
                    break;
            }
        }

        if (! std::isfinite (sums.drums + sums.acid + sums.bass + sums.lead + sums.echo + sums.reverb + sums.out))
        {
            recoverFromNonFinite (sums);
            keepFinite (left, done);
            keepFinite (right, done);
            for (int t = 0; t < kNumTracks; ++t)
                if (parts.separate (t))
                {
                    keepFinite (parts.left[t], done);
                    keepFinite (parts.right[t], done);
                }
            if (! std::isfinite (blockPeak))
                blockPeak = 0.0f;
        }
    }
    renderSilence (left + done, right + done, parts.from (done), numSamples - done);

    transport.blockEnd (r, pos);
    chunkOffset = 0;
    peakLevel.store (blockPeak);
    updateEnergy (r, blockPeak);
    publishView();
}

void Engine::renderChunk (float* left, float* right, const PartOutputs& parts, int numSamples, bool r, double& pos,
                          double beatsPerSample, float samplesPerBar, float& blockPeak, PartSums& sums) noexcept
{
    const auto& s = settings;

    // The clock, sample by sample; its actions render the voices up to their sample.
    voicesRenderedTo = 0;
    const float secondsPerSample = 1.0f / sampleRate;
    double quietUntil = r && transport.wasRunning ? clockQuietUntil (pos, beatsPerSample) : pos;
    for (int i = 0; i < numSamples; ++i)
    {
        chunkSample = i;
        if (pos < quietUntil)
        {
            // What clockStep does when nothing is due.
            pads.advanceBuild (secondsPerSample);
            pos += beatsPerSample;
        }
        else
        {
            pos = clockStep (r, pos, beatsPerSample);
            quietUntil = r && transport.wasRunning ? clockQuietUntil (pos, beatsPerSample) : pos;
        }
        chunkBuildRamp[i] = pads.buildRamp();
        pads.fallDrop (samplesPerBar);
    }
    chunkSample = numSamples;
    voicesCatchUp();
    chunkSample = voicesRenderedTo = 0;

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
    PartSums chunkSums;
    for (int i = 0; i < numSamples; ++i)
    {
        const float D = drumBus[i], A = acidBus[i], B = bassBus[i], L = leadBus[i];
        chunkSums.drums += D;
        chunkSums.acid += A;
        chunkSums.bass += B;
        chunkSums.lead += L;
        chunkSums.echo += echoLeft[i] + echoRight[i];
        chunkSums.reverb += revLeft[i] + revRight[i];
        const float dry = D * inMixD + A * inMixA + B * inMixB + L * inMixL;
        left[i] = dry + echoLeft[i] * echoMix + revLeft[i] * revMix;
        right[i] = dry + echoRight[i] * echoMix + revRight[i] * revMix;
    }

    for (int t = 0; t < kNumTracks; ++t)
        if (parts.separate (t))
        {
            // The voices are mono: the same signal on both sides.
            std::copy (chunkVoices[t], chunkVoices[t] + numSamples, parts.left[t]);
            std::copy (chunkVoices[t], chunkVoices[t] + numSamples, parts.right[t]);
        }

    // The BUILD riser, and the DJ filter it pushes open.
    pads.addRiser (chunkBuildRamp, s.filter, sampleRate, chunkDj, left, right, numSamples);
    pads.stutter.process (left, right, numSamples);
    master.process (left, right, chunkDj, numSamples, s);
    float peakLeft = 0.0f, peakRight = 0.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        chunkSums.out += left[i] + right[i];
        peakLeft = std::max (peakLeft, std::abs (left[i]));
        peakRight = std::max (peakRight, std::abs (right[i]));
    }
    blockPeak = std::max (blockPeak, peakLeft);
    loudestSinceCheck = std::max ({ loudestSinceCheck, peakLeft, peakRight });
    sums += chunkSums;
}

void Engine::voicesCatchUp() noexcept
{
    const int from = voicesRenderedTo;
    const int n = chunkSample - from;
    if (n <= 0)
        return;
    const auto& s = settings;
    renderDrumBusInto (drums, s, chunkVoices[DrumBus] + from, n);
    renderAcidInto (acid, s.acid, chunkVoices[AcidBus] + from, n);
    renderBassInto (bass, s.bass, chunkVoices[BassBus] + from, n);
    float* sum = chunkVoices[LeadBus] + from;
    std::fill (sum, sum + n, 0.0f);
    addLeadInto (lead, s.lead, sum, n);
    voicesRenderedTo = chunkSample;
}

double Engine::clockStep (bool r, double pos, double beatsPerSample) noexcept
{
    if (! r)
    {
        if (transport.wasRunning)
            stopActions();
        return pos;
    }

    const auto v = static_cast<int64_t> (std::floor (pos * 4.0));
    if (transport.stepDue (v, pos, std::max (pattern.swing, settings.swing)))
        startStep (v, pos);

    ratchetRepeats (pos);
    gateEnds (pos);
    pads.advanceBuild (1.0f / sampleRate);
    transport.wasRunning = true;
    return pos + beatsPerSample;
}

double Engine::clockQuietUntil (double pos, double beatsPerSample) const noexcept
{
    const double sixteenth = std::floor (pos * 4.0);
    if (static_cast<int64_t> (sixteenth) != transport.lastStepIndex)
        return pos;
    double next = (sixteenth + 1.0) * 0.25;
    for (int t = 0; t < kNumTracks; ++t)
        if (ratchetLeft[t] > 0)
            next = std::min (next, ratchetNext[t]);
    if (acidGateOn)
        next = std::min (next, acidOffAt);
    if (bassGateOn)
        next = std::min (next, bassOffAt);
    for (const auto& off : leadOffs)
        next = std::min (next, off.at);
    next = std::min (next, midiOut.nextDue());
    // A few samples early, so that no rounding of the position can step over it.
    return next - 4.0 * beatsPerSample;
}

void Engine::stopActions() noexcept
{
    voicesCatchUp();
    closeAcidGate();
    closeBassGate();
    releaseAllLead (lead);
    midiOut.allOff (sampleNow());
    transport.lastStepIndex = Transport::kNoStep;
    transport.wasRunning = false;
}

void Engine::closeAcidGate() noexcept
{
    releaseAcid (acid);
    acidGateOn = false;
}

void Engine::closeBassGate() noexcept
{
    releaseBass (bass);
    bassGateOn = false;
}

void Engine::ratchetRepeats (double pos) noexcept
{
    for (int t = 0; t < kNumTracks; ++t)
    {
        if (ratchetLeft[t] <= 0 || pos < ratchetNext[t])
            continue;
        voicesCatchUp();
        --ratchetLeft[t];
        ratchetNext[t] += ratchetInterval[t];

        if (t == DrumTrack)
        {
            const Step& last = lastSteps[DrumTrack];
            const float velocity = static_cast<float> (last.velocity) / 127.0f * 0.8f;
            for (int d = 0; d < kNumDrumVoices; ++d)
                if (last.drumMask & (1u << d))
                    triggerDrum (drums, d, velocity, settings, 0.0f);
        }
        else if (t == AcidTrack)
        {
            const Step& last = lastSteps[AcidTrack];
            triggerAcid (acid, static_cast<float> (last.notes[0] + transpose), last.accent != 0, false, settings.acid);
        }
        // Bass and lead repeats only count down.
    }
}

void Engine::gateEnds (double pos) noexcept
{
    if (acidGateOn && pos >= acidOffAt)
    {
        voicesCatchUp();
        closeAcidGate();
    }
    if (bassGateOn && pos >= bassOffAt)
    {
        voicesCatchUp();
        closeBassGate();
    }

    for (size_t i = 0; i < leadOffs.size();)
    {
        if (leadOffs[i].at <= pos)
        {
            voicesCatchUp();
            releaseLead (lead, leadOffs[i].note);
            leadOffs[i] = leadOffs.back();
            leadOffs.pop_back();
        }
        else
        {
            ++i;
        }
    }

    if (pos >= midiOut.nextDue())
        midiOut.sendDue (pos, sampleNow());
}

void Engine::updateEnergy (bool r, float blockPeak) noexcept
{
    float target = 0.08f;
    if (r)
    {
        int notes = 0;
        for (const auto& track : pattern.tracks)
            for (int k = 0; k < 16; ++k)
                notes += track.steps[k].gate == Note ? 1 : 0;
        target = 0.3f * std::min (1.2f * blockPeak, 1.0f)
                 + 0.28f * std::clamp ((transport.tempo - 95.0f) / 85.0f, 0.0f, 1.0f)
                 + 0.2f * std::min (static_cast<float> (notes) / 40.0f, 1.0f)
                 + 0.12f * settings.acid.acidDrive
                 + 0.1f * settings.acid.acidRes
                 + (pads.buildActive ? 0.3f : 0.0f);
    }
    const float e = energy.load();
    energy.store (e + (target - e) * 0.05f);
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

bool Engine::everythingSilent() const noexcept
{
    if (transport.wasRunning || ! pads.isIdle())
        return false;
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

void Engine::renderSilence (float* left, float* right, const PartOutputs& parts, int numSamples) noexcept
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
        renderAcidInto (acid, settings.acid, chunkVoices[AcidBus], n);
        renderBassInto (bass, settings.bass, chunkVoices[BassBus], n);
    }
    echo.passSilence (numSamples);
    pads.stutter.captureSilence (numSamples);
    master.passSilence (numSamples, settings);
}

void Engine::recoverFromNonFinite (const PartSums& sums) noexcept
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
