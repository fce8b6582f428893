#pragma once

#include "dsp/Memo.h"

#include <cmath>
#include <cstdint>

namespace korvelle
{

// One-shot attack/decay envelope. Starting it does not reset the level, so a
// retrigger ramps up from wherever the envelope is.
struct AdEnvelope
{
    float level = 0.0f;
    float peak = 1.0f;
    int32_t stage = 0; // 0 idle, 1 attack, 2 decay
    float attack = 0.001f;
    float decay = 0.2f;
    float sampleRate = 48000.0f;
    Memo decayFactor {};

    void start (float newPeak, float attackSeconds, float decaySeconds, float rate) noexcept
    {
        peak = newPeak;
        attack = attackSeconds;
        decay = decaySeconds;
        sampleRate = rate;
        stage = 1;
    }

    float next() noexcept
    {
        if (stage == 1)
        {
            level += peak / (sampleRate * attack);
            if (level >= peak)
            {
                level = peak;
                stage = 2;
                return peak;
            }
            return level;
        }
        if (stage == 2)
        {
            // -40 dB over the decay time; recomputed so decay may change mid-note.
            level = level * decayFactor (-1.0f / (sampleRate * decay / 4.6f), [] (float a) { return std::exp (a); });
            if (level < 0.00001f)
            {
                level = 0.0f;
                stage = 0;
                return 0.0f;
            }
            return level;
        }
        return level;
    }
};

} // namespace korvelle
