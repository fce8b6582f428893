#pragma once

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
    // Worked out once per start: the attack's rise per sample and the
    // decay's factor per sample (-40 dB over the decay time).
    float attackStep = 0.0f;
    float decayFactor = 1.0f;

    void start (float newPeak, float attackSeconds, float decaySeconds, float rate) noexcept
    {
        peak = newPeak;
        attack = attackSeconds;
        decay = decaySeconds;
        sampleRate = rate;
        stage = 1;
        attackStep = peak / (sampleRate * attack);
        decayFactor = std::exp (-1.0f / (sampleRate * decay / 4.6f));
    }

    float next() noexcept
    {
        if (stage == 1)
        {
            level += attackStep;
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
            level = level * decayFactor;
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
