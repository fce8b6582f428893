#pragma once

#include "engine/Engine.h"

namespace korvelle::bench
{

// Every effect switched on.
inline void allEffectsOn (EngineSettings& s)
{
    s.echoHeads = 7;
    s.echoMix = 0.5f;
    s.revMix = 0.5f;
    s.filter = -0.4f;
    s.crushRate = 0.3f;
    s.crushBits = 0.3f;
    s.drums.drumCrush = 0.2f;
    s.drive = 0.6f;
}

// All four tracks on every one of 32 steps: drums with ratchets, accents and
// slides, four-note lead chords. leadRatchets also repeats lead notes, so its
// voices start on more samples.
inline void busyPattern (Pattern& p, bool leadRatchets)
{
    for (int t = 0; t < kNumTracks; ++t)
    {
        p.tracks[t].length = 32;
        for (int k = 0; k < 32; ++k)
        {
            Step& s = p.tracks[t].steps[k];
            s.gate = Note;
            s.velocity = 100;
            s.ratchet = static_cast<uint8_t> (t == DrumTrack || (leadRatchets && t == LeadTrack) ? 1 + k % 3 : 1);
            s.drumMask = 0x5b;
            s.accent = static_cast<uint8_t> (k % 3 == 0);
            s.slide = static_cast<uint8_t> (k % 4 == 1);
            s.noteCount = t == LeadTrack ? 4 : 1;
            for (int n = 0; n < 4; ++n)
                s.notes[n] = static_cast<uint8_t> (36 + 12 * (t > 0 ? t : 1) + (k * 5) % 12 + 4 * n);
        }
    }
}

} // namespace korvelle::bench
