// What a starting step does to each track: substitution, silence, rests and
// ties, probability, dispatch to the voices, ratchet set-up.
#include "engine/Engine.h"

#include <algorithm>
#include <cstring>

namespace korvelle
{

namespace
{
    // The % operator keeps the sign of v, and pre-roll makes v negative: -1 % 16 is -1, which
    // becomes 15 here. For a positive n the result is 0..n - 1, fit for indexing steps.
    int64_t floorMod (int64_t v, int64_t n) noexcept
    {
        const int64_t m = v % n;
        return m < 0 ? m + n : m;
    }
}

void Engine::startStep (int64_t v, double pos) noexcept
{
    voicesCatchUp(); // the voices play up to this sample as they were
    transport.lastStepIndex = v;

    // Bar start: a queued scene replaces the pattern before any track reads it.
    const int scene = floorMod (v, 16) == 0 ? scenes.switchAtBar (pattern) : -1;
    if (scene >= 0)
    {
        // A negative scene means no switch came in, so the status and the view change belong to a
        // real switch alone. The old parts end here, before the loop below schedules notes of the
        // new pattern.
        published.status.store ({ StatusCode::SceneIn, static_cast<uint8_t> (scene) });
        viewChanged.store (true);
        if (midiOut.enabled)
            endReplacedParts();
    }

    for (int t = 0; t < kNumTracks; ++t)
        startTrackStep (t, v, pos);

    published.playStep.store (static_cast<int32_t> (floorMod (v, 64)));
}

// Decides in a fixed order: which step is heard, then silencing, rest, tie, probability, and at
// last the voices, MIDI and ratchet. Each early return skips all that follows, so a silenced or
// unlucky step never reaches lastSteps.
void Engine::startTrackStep (int t, int64_t v, double pos) noexcept
{
    const Track& track = pattern.tracks[t];
    const int length = playLength (track);
    // Every track wraps at its own length, so a 16-step and a 32-step track part ways at v = 16:
    // one reads step 0, the other step 16.
    const auto k = static_cast<int> (floorMod (v, length));
    const Step& next = track.steps[(k + 1) % length];

    Step s = track.steps[k];
    // Where the step came from, for how long its note is held.
    const Track* source = &track;
    int sourceIndex = k;
    const Track* heard = t == LeadTrack ? phrases.heard() : nullptr;
    if (heard != nullptr)
    {
        source = heard;
        sourceIndex = k % playLength (*source);
        s = source->steps[sourceIndex];
    }
    else if (t == DrumTrack && pads.makesDrumSteps())
        s = pads.drumStep (static_cast<int> (floorMod (v, 16)));

    if (pads.silences (t))
    {
        // A tie leaves the gate alone, so an acid note begun before the silencing runs on to the
        // end already set for it.
        if (t == AcidTrack && s.gate != Tie)
            closeAcidGate();
        return;
    }

    if (s.gate == Rest)
    {
        // Acid and bass hold one open gate that a rest must shut. Lead notes end through their own
        // entries in leadOffs instead.
        if (t == AcidTrack)
            closeAcidGate();
        else if (t == BassTrack)
            closeBassGate();
        return;
    }

    if (s.gate == Tie)
    {
        followUps.holdForTie (t, pos);
        return;
    }

    if (s.gate != Note)
        return; // an unknown gate from a foreign pattern plays nothing

    // The remainder is 0..99, so 30 plays on 0..29 and 0 never plays. At 100 or more the test
    // stops before nextRandom(), and no draw is used up.
    if (s.probability < 100 && nextRandom() % 100u >= s.probability)
        return;

    followUps.lastSteps[t] = s;
    dispatchStep (t, s, next, pos);
    if (midiOut.enabled)
        scheduleStepNotes (t, s, *source, sourceIndex, pos);

    // Evenly spaced extra hits inside the step; foreign values above 4 are held to 4.
    const int n = std::min<int> (s.ratchet, 4);
    // Three hits leave two repeats, a twelfth of a beat apart; 0 or 1 sets up nothing.
    if (n > 1)
        followUps.startRatchet (t, n, pos);
}

void Engine::scheduleStepNotes (int t, const Step& s, const Track& source, int index, double pos) noexcept
{
    const auto send = [&] (const StepNote& note) { midiOut.schedule (t, note, pos); };
    // Pitched notes measure their hold in the source they were read from, at that source's own
    // index, so a heard phrase's ties count and not those of the pattern.
    if (t == DrumTrack)
        forEachDrumNote (s, send);
    else
        forEachPitchedNote (s, stepsHeld (source, index), keys.transpose, send);
}

void Engine::endReplacedParts() noexcept
{
    // A track whose bytes match what MIDI played last keeps its notes ringing across the scene
    // change. The copy makes the next switch compare with the track now playing.
    for (int t = 0; t < kNumTracks; ++t)
        if (std::memcmp (&pattern.tracks[t], &midiTracksPlayed[t], sizeof (Track)) != 0)
        {
            midiOut.partOff (t, sampleNow());
            midiTracksPlayed[t] = pattern.tracks[t];
        }
}

void Engine::dispatchStep (int t, const Step& s, const Step& next, double pos) noexcept
{
    switch (t)
    {
        case DrumTrack:
        {
            // Velocity 127 gives 0.85, which leaves room above it for an accent at 1.0.
            const float base = static_cast<float> (s.velocity) / 127.0f * 0.85f;
            for (int d = 0; d < kNumDrumVoices; ++d)
            {
                if ((s.drumMask & (1u << d)) == 0)
                    continue;
                const float velocity = (s.drumAccents & (1u << d)) ? 1.0f : base;
                const float detune = (nextUniform() - 0.5f) * 0.02f;
                triggerDrum (mix.drums, d, velocity, settings, detune);
            }
            break;
        }
        case AcidTrack:
        {
            // The slide that matters here is the previous acid step's, so it must be passed on
            // before the next line overwrites it with this step's own.
            triggerAcid (mix.acid, static_cast<float> (s.notes[0] + keys.transpose), s.accent != 0, followUps.prevAcidSlide,
                         settings.acid);
            followUps.prevAcidSlide = s.slide != 0;
            followUps.acidGateOn = true;
            // 1.05 of a step is 0.2625 beats, past the next step's start at 0.25, so the gate is
            // still open when a slide or tie arrives. Otherwise it shuts after 0.1375 beats.
            followUps.acidOffAt = pos + ((s.slide || next.gate == Tie) ? 1.05 : 0.55) * 0.25;
            break;
        }
        case BassTrack:
        {
            triggerBass (mix.bass, static_cast<float> (s.notes[0] + keys.transpose), static_cast<float> (s.velocity) / 127.0f,
                         s.slide != 0, settings.bass);
            followUps.bassGateOn = true;
            followUps.bassOffAt = pos + ((s.slide || next.gate == Tie) ? 1.05 : 0.8) * 0.25;
            break;
        }
        default:
        {
            const double end = pos + (next.gate == Tie ? 1.0 : 0.9) * 0.25;
            const float velocity = static_cast<float> (s.velocity) / 127.0f;
            for (int j = 0; j < validNoteCount (s); ++j)
            {
                const float note = static_cast<float> (s.notes[j] + keys.transpose);
                triggerLead (mix.lead, note, velocity, settings.lead);
                // One entry per chord note, holding the pitch as transposed now, so a later change
                // of transpose still releases the note that sounded.
                followUps.leadOffs.push_back ({ end, note });
            }
            break;
        }
    }
}

} // namespace korvelle
