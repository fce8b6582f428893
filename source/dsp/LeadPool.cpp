#include "dsp/LeadPool.h"

#include "dsp/FastExp2.h"
#include "dsp/LeadLanes.h"
#include "dsp/OnePole.h"
#include "dsp/Oscillators.h"

#include <algorithm>
#include <cmath>

namespace korvelle
{

namespace
{
    constexpr int32_t kVoxFormant = 2;
    constexpr int32_t kBrainSquare = 4;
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
        a.attackStep = 1.0f / std::max (1.0f, a.sampleRate * a.attack);
        a.decayFactor = 1.0f - std::exp (-4.6f / std::max (1.0f, a.sampleRate * a.decay));
        a.releaseFactor = std::exp (-4.6f / std::max (1.0f, a.sampleRate * a.release));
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
    v.secondsPerSample = 1.0f / pool.sampleRate;
    v.note = note;
    v.velocity = velocity;
    v.active = 1;
    v.time = 0.0f;
    v.targetFreq = 440.0f * std::pow (2.0f, (note - 69.0f) / 12.0f);
    v.freq = s.leadMode == kVoxFormant ? 0.94f * v.targetFreq : v.targetFreq;
    v.adsr.sampleRate = pool.sampleRate;
    setAdsrTimes (v.adsr, s.leadMode, s);
    v.modEnv.start (1.0f, 0.001f, s.leadMode == kGlassBell ? 1.2f : 0.6f, pool.sampleRate);
    v.controlMode = -1;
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

const float kVowelTable[5][3] = {
    { 730.0f, 1090.0f, 2440.0f },
    { 530.0f, 1840.0f, 2480.0f },
    { 270.0f, 2290.0f, 3010.0f },
    { 570.0f, 840.0f, 2410.0f },
    { 300.0f, 870.0f, 2240.0f },
};

namespace
{
    constexpr float kTwoPi = 6.2831853071795864769f;
    constexpr float kVowelQ[3] = { 9.0f, 11.0f, 13.0f };

    // The slowly moving values of a voice n samples after the current one
    // (whose time step has been taken, whose vibrato phase and modulation
    // envelope have not), worked out by the formulas themselves.
    LeadControl controlAt (const LeadVoice& v, const LeadSettings& s, int n) noexcept
    {
        const float sr = v.sampleRate;
        const float t = v.time + static_cast<float> (n) / sr;
        LeadControl c;
        const float vibPhase = wrapUnit (v.vibPhase + static_cast<float> (n) * (5.2f / sr));
        const float vib = sineOfTurns (vibPhase);
        const float fade = std::min (1.0f, t * 4.0f);
        c.ratio = fastExp2 ((s.pitchBend * 2.0f + vib * s.leadVib * fade * 0.6f) / 12.0f);
        const float B = s.leadBright;
        switch (s.leadMode)
        {
            case 0:
                c.wobble = sineOfTurnsAnywhere (4.5f * t);
                break;
            case 1:
                c.filters[0] = Svf::coefficientsFor (B * 4000.0f + 300.0f + 600.0f * sineOfTurnsAnywhere (0.7f / kTwoPi * t), 0.8f, sr);
                break;
            case kVoxFormant:
            {
                // The vowel opens from further along during the first 120 ms.
                const float lfo = sineOfTurnsAnywhere (0.8f * t);
                float pos = 0.18f * lfo + s.leadVowel + (t < 0.12f ? 2.0f * (0.12f - t) : 0.0f);
                pos = std::clamp (pos, 0.0f, 0.999f) * 4.0f;
                const int row = static_cast<int> (pos);
                const int next = std::min (row + 1, 4);
                const float frac = pos - static_cast<float> (row);
                for (int i = 0; i < 3; ++i)
                    c.filters[i] = Svf::coefficientsFor (kVowelTable[row][i] + (kVowelTable[next][i] - kVowelTable[row][i]) * frac,
                                                         kVowelQ[i], sr);
                break;
            }
            case 4:
                c.wobble = 0.35f * sineOfTurnsAnywhere ((s.leadVib * 6.0f + 0.5f) * t) + 0.5f;
                break;
            default:
                break;
        }
        return c;
    }

    // Plans the voice's ramps for the next length samples: from its values
    // now (or, on a new note or mode, worked out afresh) to the exact values
    // length samples on.
    void rampTowards (LeadVoice& v, const LeadSettings& s, int length) noexcept
    {
        if (v.controlMode != s.leadMode)
        {
            v.control = controlAt (v, s, 0);
            v.controlMode = s.leadMode;
        }
        else
        {
            v.control = v.controlTarget;
        }
        v.controlTarget = controlAt (v, s, length);
        const float per = 1.0f / static_cast<float> (length);
        v.controlStep.ratio = (v.controlTarget.ratio - v.control.ratio) * per;
        v.controlStep.wobble = (v.controlTarget.wobble - v.control.wobble) * per;
        for (int i = 0; i < 3; ++i)
        {
            const auto& a = v.control.filters[i];
            const auto& b = v.controlTarget.filters[i];
            v.controlStep.filters[i] = { (b.a1 - a.a1) * per, (b.a2 - a.a2) * per, (b.a3 - a.a3) * per };
        }
    }

    // A voice's ramps into its lane: where they are, and their steps times moving.
    void putRamps (LeadLanes& L, int l, const LeadVoice& v, float moving) noexcept
    {
        L.ratio[l] = v.control.ratio;
        L.wobble[l] = v.control.wobble;
        L.ratioStep[l] = v.controlStep.ratio * moving;
        L.wobbleStep[l] = v.controlStep.wobble * moving;
        for (int f = 0; f < 3; ++f)
        {
            L.coef[f][0][l] = v.control.filters[f].a1;
            L.coef[f][1][l] = v.control.filters[f].a2;
            L.coef[f][2][l] = v.control.filters[f].a3;
            L.coefStep[f][0][l] = v.controlStep.filters[f].a1 * moving;
            L.coefStep[f][1][l] = v.controlStep.filters[f].a2 * moving;
            L.coefStep[f][2][l] = v.controlStep.filters[f].a3 * moving;
        }
    }

    void gather (LeadPool& pool, const LeadSettings& s) noexcept
    {
        auto& L = pool.lanes;
        for (int l = 0; l < LeadPool::kVoices; ++l)
        {
            const auto& v = pool.voices[l];
            L.active[l] = v.active ? 1.0f : 0.0f;
            L.velocity[l] = v.velocity;
            L.secondsPerSample[l] = v.secondsPerSample;
            L.freq[l] = v.freq;
            L.targetFreq[l] = v.targetFreq;
            L.time[l] = v.time;
            L.vibPhase[l] = v.vibPhase;
            L.vibStep[l] = 5.2f * v.secondsPerSample;
            for (int p = 0; p < 4; ++p)
                L.phase[p][l] = v.phase[p];
            L.level[l] = v.adsr.level;
            L.stage[l] = static_cast<float> (v.adsr.stage);
            L.attackStep[l] = v.adsr.attackStep;
            L.decayFactor[l] = v.adsr.decayFactor;
            L.sustain[l] = v.adsr.sustain;
            L.releaseFactor[l] = v.adsr.releaseFactor;
            L.modLevel[l] = v.modEnv.level;
            L.modStage[l] = static_cast<float> (v.modEnv.stage);
            L.modPeak[l] = v.modEnv.peak;
            L.modAttackStep[l] = v.modEnv.attackStep;
            L.modDecayFactor[l] = v.modEnv.decayFactor;
            const Svf* filters[4] = { &v.filter, &v.formant1, &v.formant2, &v.formant3 };
            for (int f = 0; f < 4; ++f)
            {
                L.ic1[f][l] = filters[f]->ic1;
                L.ic2[f][l] = filters[f]->ic2;
            }
            L.noise[l] = v.noise.state;
            L.quantHeld[l] = v.quantHeld;
            L.quantCount[l] = static_cast<float> (v.quantCount);
            // A silent voice's ramps hold still, so its values stay what they were.
            putRamps (L, l, v, v.active ? 1.0f : 0.0f);
        }
        L.sampleRate = pool.sampleRate;
        L.glideKeep = 1.0f - pool.glideMemo (-1.0f / (0.045f * pool.sampleRate), expOf);
        L.bright = s.leadBright;
        L.detune = s.leadDetune;
        L.vibrato = s.leadVib;
        if (s.leadMode == kBrainSquare)
        {
            const auto square = Svf::coefficientsFor (s.leadBright * 6000.0f + 400.0f, 1.4f, pool.sampleRate);
            L.squareCoef[0] = square.a1;
            L.squareCoef[1] = square.a2;
            L.squareCoef[2] = square.a3;
        }
    }

    // Hands a lane's moving values back to the voice it was gathered from.
    void scatter (LeadPool& pool, int l) noexcept
    {
        const auto& L = pool.lanes;
        auto& v = pool.voices[l];
        v.active = L.active[l] != 0.0f ? 1 : 0;
        v.freq = L.freq[l];
        v.time = L.time[l];
        v.vibPhase = L.vibPhase[l];
        for (int p = 0; p < 4; ++p)
            v.phase[p] = L.phase[p][l];
        v.adsr.level = L.level[l];
        v.adsr.stage = static_cast<int32_t> (L.stage[l]);
        v.modEnv.level = L.modLevel[l];
        v.modEnv.stage = static_cast<int32_t> (L.modStage[l]);
        Svf* filters[4] = { &v.filter, &v.formant1, &v.formant2, &v.formant3 };
        for (int f = 0; f < 4; ++f)
        {
            filters[f]->ic1 = L.ic1[f][l];
            filters[f]->ic2 = L.ic2[f][l];
        }
        v.noise.state = L.noise[l];
        v.quantHeld = L.quantHeld[l];
        v.quantCount = static_cast<int32_t> (L.quantCount[l]);
        v.control.ratio = L.ratio[l];
        v.control.wobble = L.wobble[l];
        for (int f = 0; f < 3; ++f)
            v.control.filters[f] = { L.coef[f][0][l], L.coef[f][1][l], L.coef[f][2][l] };
    }

    // Plans a sounding lane's ramps at the sample the lanes are about to render.
    void planLane (LeadPool& pool, const LeadSettings& s, int l, int length) noexcept
    {
        auto& L = pool.lanes;
        auto& v = pool.voices[l];
        // What the plan reads as the voice's state at its next sample: the
        // time step taken, the vibrato and the envelope not yet moved.
        v.time = L.time[l] + L.secondsPerSample[l];
        v.vibPhase = L.vibPhase[l];
        v.modEnv.level = L.modLevel[l];
        v.modEnv.stage = static_cast<int32_t> (L.modStage[l]);
        rampTowards (v, s, length);
        putRamps (L, l, v, 1.0f);
    }
}

void addLeadInto (LeadPool& pool, const LeadSettings& s, float* sum, int numSamples) noexcept
{
    bool sounding = false;
    for (const auto& v : pool.voices)
        sounding = sounding || v.active != 0;
    if (! sounding)
        return;

    gather (pool, s);
    // A mode that plans more often (after one that plans less) starts at once.
    pool.controlLeft = std::min (pool.controlLeft, leadControlPeriod (s.leadMode));
    bool wasActive[LeadPool::kVoices];
    for (int l = 0; l < LeadPool::kVoices; ++l)
    {
        wasActive[l] = pool.voices[l].active != 0;
        // A new note, or a new mode: planned now, up to the pool's next control point.
        if (wasActive[l] && pool.voices[l].controlMode != s.leadMode && pool.controlLeft > 0)
            planLane (pool, s, l, pool.controlLeft);
    }

    while (numSamples > 0)
    {
        if (pool.controlLeft <= 0)
        {
            for (int l = 0; l < LeadPool::kVoices; ++l)
                if (pool.lanes.active[l] != 0.0f)
                    planLane (pool, s, l, leadControlPeriod (s.leadMode));
            pool.controlLeft = leadControlPeriod (s.leadMode);
        }
        const int n = std::min (numSamples, static_cast<int> (pool.controlLeft));
        renderLeadLanes (pool.lanes, s.leadMode, sum, n);
        pool.controlLeft -= n;
        sum += n;
        numSamples -= n;
    }

    for (int l = 0; l < LeadPool::kVoices; ++l)
        if (wasActive[l])
            scatter (pool, l);
}

} // namespace korvelle
