#pragma once

#include "dsp/Riser.h"
#include "dsp/Stutter.h"
#include "engine/EngineCommand.h"
#include "model/Pattern.h"

#include <algorithm>

namespace korvelle
{

// The eight performance pads and what they hold: the track mutes, FILL, the
// STUTTER loop, BUILD with its riser and the drop after it. NEXT PHRASE acts
// on the phrases, which the engine keeps, so press() only reports it.
// Audio thread only: pads arrive through the command ring or the MIDI intake.
struct PerformancePads
{
    bool muted[kNumTracks] {};
    bool padHeld[kNumPads] {}; // written for the pads from FILL on
    bool fillActive = false;
    bool buildActive = false;
    float buildTime = 0.0f; // seconds since BUILD began
    float dropLevel = 0.0f; // 1 when BUILD is let go, falling to 0 over half a bar
    Riser riser;
    Stutter stutter;

    void prepare (float sampleRate) { stutter.prepare (sampleRate); }

    // A pad pressed or let go (pad 0..7); true when NEXT PHRASE was pressed.
    bool press (int pad, bool down, float stutRate, float tempo) noexcept;

    // A mute, or the drop, silences the track's steps (the drop spares the lead).
    bool silences (int track) const noexcept { return muted[track] || (dropLevel > 0.5f && track != LeadTrack); }
    // While BUILD or FILL is held the drums play made steps instead of their own.
    bool makesDrumSteps() const noexcept { return buildActive || fillActive; }
    Step drumStep (int positionInBar) const noexcept;

    // One sample of the clock: BUILD's time runs on, the drop falls.
    void advanceBuild (float secondsPerSample) noexcept
    {
        if (buildActive)
            buildTime += secondsPerSample;
    }
    float buildRamp() const noexcept { return std::min (1.0f, buildTime * 0.125f); }
    void fallDrop (float samplesPerBar) noexcept
    {
        if (dropLevel > 0.0f)
            dropLevel = std::max (0.0f, dropLevel - 2.0f / samplesPerBar);
    }

    // The riser added to the mix while BUILD is held, and the DJ filter's
    // value at each sample (the setting, pushed open by BUILD).
    void addRiser (const float* ramp, float djSetting, float sampleRate, float* dj, float* left, float* right,
                   int numSamples) noexcept;

    // Nothing of the pads is heard or pending.
    bool isIdle() const noexcept { return ! (buildActive || dropLevel > 0.0f || ! stutter.isIdle()); }
    // After a bad block: the pads' sound starts again from silence.
    void recover() noexcept;
};

// The drum step that FILL or BUILD plays instead of the stored one.
Step makeFillStep (int positionInBar) noexcept;
Step makeBuildStep (int positionInBar, float buildTime) noexcept;

} // namespace korvelle
