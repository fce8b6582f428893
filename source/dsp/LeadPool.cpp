#include "dsp/LeadPool.h"

#include <cmath>

namespace korvelle
{

namespace
{
    constexpr int32_t kVoxFormant = 2;
    constexpr int32_t kGlassBell = 6;

    void setAdsrTimes (LeadAdsr& a, int32_t mode, const LeadSettings& s) noexcept
    {
        switch (mode)
        {
            case 0:  a.attack = 0.002f; a.decay = 1.2f; a.sustain = 0.25f; a.release = s.leadRel + 0.35f; break;
            case 1:  a.attack = s.leadAtk * 2.0f + 0.25f; a.decay = 0.8f; a.sustain = 0.85f; a.release = s.leadRel * 2.0f + 0.8f; break;
            case 2:  a.attack = s.leadAtk + 0.03f; a.decay = 0.3f; a.sustain = 0.85f; a.release = s.leadRel + 0.15f; break;
            case 3:  a.attack = 0.001f; a.decay = 0.9f; a.sustain = 0.0f; a.release = 0.4f; break;
            case 4:  a.attack = 0.003f; a.decay = 0.25f; a.sustain = 0.6f; a.release = s.leadRel * 0.5f + 0.08f; break;
            case 5:  a.attack = 0.001f; a.decay = 0.22f; a.sustain = 0.0f; a.release = 0.15f; break;
            default: a.attack = 0.001f; a.decay = 1.6f; a.sustain = 0.0f; a.release = 0.8f; break;
        }
        a.stage = 1;
    }
}

void triggerLead (LeadPool& pool, float note, float velocity, const LeadSettings& s) noexcept
{
    LeadVoice* chosen = nullptr;
    for (auto& v : pool.voices)
    {
        if (! v.active)
        {
            chosen = &v;
            break;
        }
    }
    if (chosen == nullptr)
    {
        chosen = &pool.voices[pool.stealIndex];
        pool.stealIndex = (pool.stealIndex + 1) % LeadPool::kVoices;
    }

    auto& v = *chosen;
    v.sampleRate = pool.sampleRate;
    v.note = note;
    v.velocity = velocity;
    v.active = 1;
    v.time = 0.0f;
    v.targetFreq = 440.0f * std::pow (2.0f, (note - 69.0f) / 12.0f);
    v.freq = s.leadMode == kVoxFormant ? 0.94f * v.targetFreq : v.targetFreq;
    v.adsr.sampleRate = pool.sampleRate;
    setAdsrTimes (v.adsr, s.leadMode, s);
    v.modEnv.start (1.0f, 0.001f, s.leadMode == kGlassBell ? 1.2f : 0.6f, pool.sampleRate);
    for (auto& p : v.phase)
        p = v.noise.next();
}

void releaseLead (LeadPool& pool, float note) noexcept
{
    for (auto& v : pool.voices)
        if (v.active && std::abs (v.note - note) < 0.01f && v.adsr.stage >= 1 && v.adsr.stage <= 3)
            v.adsr.stage = 4;
}

void releaseAllLead (LeadPool& pool) noexcept
{
    for (auto& v : pool.voices)
        if (v.adsr.stage != 0)
            v.adsr.stage = 4;
}

float renderLead (LeadVoice&, const LeadSettings&) noexcept
{
    return 0.0f; // the lead synthesis is not built yet: the voices are silent
}

} // namespace korvelle
