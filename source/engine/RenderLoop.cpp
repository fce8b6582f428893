// One block of audio: the commands, then chunk by chunk the step clock
// (which starts the steps, and renders the voices up to each of its actions)
// and the mix, in a fixed order; a silent, stopped instrument rests and
// renders nothing.
#include "engine/Engine.h"

#include "dsp/DenormalGuard.h"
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
        // Infinities are replaced as well as NaN.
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
        // The flag is taken once. Stopping first releases what sounds and forgets the last step,
        // so the step at position 0 starts even if it was the one just playing.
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
        // The margin of an eighth of a beat keeps small differences in the host's position from
        // counting as a jump: from 8.0, a block at 7.95 plays on, one at 4.0 is a loop.
        const bool jumpedBack = hostPlaying && transport.wasRunning && pos < transport.ownPosition - 0.125;
        if (r && (hostStopped || jumpedBack))
            midiOut.allOff (0);
    }
    transport.hostWasPlaying = hostPlaying;
    // At 120 BPM and 48 kHz a sample is 1/24000 of a beat and a bar is 96000 samples.
    const double beatsPerSample = bpm / 60.0 / static_cast<double> (sampleRate);
    const float samplesPerBar = sampleRate * 60.0f / tempo * 4.0f;

    mix.echo.setUp (tempo, settings);
    float blockPeak = 0.0f;
    int done = 0;
    // Rest lasts only while the silence still holds, which is asked after the commands, so a note
    // or pad they started is computed in this same block. A transport that has just stopped also
    // gets in here, because wasRunning stays set until the clock has run its stop actions.
    if (r || ! mix.resting || ! everythingSilent())
    {
        mix.resting = false;
        PartSums sums;
        while (done < numSamples)
        {
            // The chunk is also cut where the next silence check falls: with 100 samples left
            // until it, n is at most 100, whatever the block size.
            const int n = std::min ({ Mix::kRenderChunk, numSamples - done, static_cast<int> (mix.untilSilenceCheck) });
            chunkOffset = done;
            renderChunk (left + done, right + done, parts.from (done), n, r, pos, beatsPerSample, samplesPerBar, blockPeak, sums);
            done += n;
            // silenceCheckDue counts the samples down, so it must be called for each chunk and
            // stand first. Leaving early keeps done at the sample where the rest begins, and
            // renderSilence fills from there.
            if (mix.silenceCheckDue (n) && mix.checkRest (! r && everythingSilent()))
                break;
        }

        // A NaN or infinity in a part survives its sum, so one test per block finds it. Only the
        // samples up to done are cleaned, as the later ones are written below.
        if (! sums.finite())
        {
            mix.recover (sums, pads);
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
    // Covers the whole block when resting, since done is then 0, and no samples when every chunk
    // was computed.
    mix.renderSilence (left + done, right + done, parts.from (done), numSamples - done, settings, pads);

    transport.blockEnd (r, pos);
    chunkOffset = 0;
    published.peakLevel.store (blockPeak);
    updateEnergy (r, blockPeak);
    publishView();
}

void Engine::renderChunk (float* left, float* right, const PartOutputs& parts, int numSamples, bool r, double& pos,
                          double beatsPerSample, float samplesPerBar, float& blockPeak, PartSums& sums) noexcept
{
    // The clock, sample by sample; its actions render the voices up to their sample.
    mix.startChunk();
    const float secondsPerSample = 1.0f / sampleRate;
    // Starting at pos sends the first sample through clockStep, which also handles a start or a
    // stop. Afterwards the full checks are skipped until something may be due.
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
        // Kept per sample because the mix runs only after the clock has finished the chunk, when
        // the build time is already at its end.
        chunkBuildRamp[i] = pads.buildRamp();
        pads.fallDrop (samplesPerBar);
    }
    // Renders the voices from the last action to the chunk's end, which the mix needs complete.
    chunkSample = numSamples;
    voicesCatchUp();
    chunkSample = 0;
    mix.startChunk();
    mix.mixChunk (left, right, parts, numSamples, settings, pads, chunkBuildRamp, sampleRate, blockPeak, sums);
}

double Engine::clockStep (bool r, double pos, double beatsPerSample) noexcept
{
    if (! r)
    {
        // stopActions clears wasRunning, so this happens once per stop; the position stands still
        // while stopped.
        if (transport.wasRunning)
            stopActions();
        return pos;
    }

    // The sixteenth that holds pos: 2.6 beats give 10. The floor matters before zero, where a
    // plain cast would turn -0.4 into 0 instead of -1.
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
    // The current sixteenth has not started yet, as when swing delays it, so every sample has to
    // be checked.
    if (static_cast<int64_t> (sixteenth) != transport.lastStepIndex)
        return pos;
    // No later than the next sixteenth: from 2.6 beats that is 11 * 0.25 = 2.75.
    double next = followUps.firstDue ((sixteenth + 1.0) * 0.25);
    next = std::min (next, midiOut.nextDue());
    // A few samples early, so that no rounding of the position can step over it.
    return next - 4.0 * beatsPerSample;
}

void Engine::stopActions() noexcept
{
    // The voices are rendered up to here with their gates still open, so the release begins on
    // this sample and not earlier.
    voicesCatchUp();
    closeAcidGate();
    closeBassGate();
    releaseAllLead (mix.lead);
    midiOut.allOff (sampleNow());
    transport.lastStepIndex = Transport::kNoStep;
    transport.wasRunning = false;
}

void Engine::closeAcidGate() noexcept
{
    // Voice and flag change together; a flag left on would make gateEnds release the voice again.
    releaseAcid (mix.acid);
    followUps.acidGateOn = false;
}

void Engine::closeBassGate() noexcept
{
    releaseBass (mix.bass);
    followUps.bassGateOn = false;
}

void Engine::ratchetRepeats (double pos) noexcept
{
    for (int t = 0; t < kNumTracks; ++t)
    {
        if (followUps.ratchetLeft[t] <= 0 || pos < followUps.ratchetNext[t])
            continue;
        voicesCatchUp();
        --followUps.ratchetLeft[t];
        // Adding to the planned time, not to pos, keeps the repeats from drifting by the fraction
        // of a sample each one comes late.
        followUps.ratchetNext[t] += followUps.ratchetInterval[t];

        if (t == DrumTrack)
        {
            const Step& last = followUps.lastSteps[DrumTrack];
            // A velocity of 110 becomes about 0.69; the factor makes repeats softer than full
            // scale.
            const float velocity = static_cast<float> (last.velocity) / 127.0f * 0.8f;
            for (int d = 0; d < kNumDrumVoices; ++d)
                if (last.drumMask & (1u << d))
                    triggerDrum (mix.drums, d, velocity, settings, 0.0f);
        }
        else if (t == AcidTrack)
        {
            const Step& last = followUps.lastSteps[AcidTrack];
            // The transpose and sound are read now, so a change made since the step is heard in
            // its repeats.
            triggerAcid (mix.acid, static_cast<float> (last.notes[0] + keys.transpose), last.accent != 0, false, settings.acid);
        }
        // Bass and lead repeats only count down.
    }
}

void Engine::gateEnds (double pos) noexcept
{
    if (followUps.acidGateOn && pos >= followUps.acidOffAt)
    {
        voicesCatchUp();
        closeAcidGate();
    }
    if (followUps.bassGateOn && pos >= followUps.bassOffAt)
    {
        voicesCatchUp();
        closeBassGate();
    }

    for (size_t i = 0; i < followUps.leadOffs.size();)
    {
        if (followUps.leadOffs[i].at <= pos)
        {
            voicesCatchUp();
            releaseLead (mix.lead, followUps.leadOffs[i].note);
            // The last entry takes the place of the removed one and i stays, so the moved entry is
            // checked too. Order in the list is not kept.
            followUps.leadOffs[i] = followUps.leadOffs.back();
            followUps.leadOffs.pop_back();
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
        // Tempo counts from 95 to 180 BPM and notes up to 40: 120 BPM adds about 0.08, and 20
        // notes add 0.1.
        target = 0.3f * std::min (1.2f * blockPeak, 1.0f)
                 + 0.28f * std::clamp ((transport.tempo - 95.0f) / 85.0f, 0.0f, 1.0f)
                 + 0.2f * std::min (static_cast<float> (notes) / 40.0f, 1.0f)
                 + 0.12f * settings.acid.acidDrive
                 + 0.1f * settings.acid.acidRes
                 + (pads.buildActive ? 0.3f : 0.0f);
    }
    const float e = published.energy.load();
    // One step of 5% per block: from 0.08 towards 0.5 the next value is 0.101.
    published.energy.store (e + (target - e) * 0.05f);
}

bool Engine::everythingSilent() const noexcept
{
    return ! transport.wasRunning && pads.isIdle() && mix.isQuiet();
}

} // namespace korvelle
