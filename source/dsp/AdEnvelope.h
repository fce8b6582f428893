#pragma once

#include <cmath>
#include <cstdint>

namespace korvelle
{

enum class AdStage : int32_t
{
    Idle = 0,
    Attack = 1,
    Decay = 2,
};

// One-shot attack/decay envelope. Starting it does not reset the level, so a
// retrigger ramps up from wherever the envelope is.
struct AdEnvelope
{
    float level = 0.0f;
    float peak = 1.0f;
    AdStage stage = AdStage::Idle;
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
        stage = AdStage::Attack;
        attackStep = peak / (sampleRate * attack);
        decayFactor = std::exp (-1.0f / (sampleRate * decay / 4.6f));
    }

    float next() noexcept
    {
        if (stage == AdStage::Attack)
        {
            level += attackStep;
            if (level >= peak)
            {
                level = peak;
                stage = AdStage::Decay;
                return peak;
            }
            return level;
        }
        if (stage == AdStage::Decay)
        {
            level = level * decayFactor;
            if (level < 0.00001f)
            {
                level = 0.0f;
                stage = AdStage::Idle;
                return 0.0f;
            }
            return level;
        }
        return level;
    }
};

} // namespace korvelle
