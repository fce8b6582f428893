#include "dsp/LeadPool.h"

#include "dsp/OnePole.h"
#include "dsp/Oscillators.h"

#include "dsp/ExactRound.h"

#include <algorithm>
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
    v.controlLeft = 0;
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

    [[gnu::always_inline]] inline float nextAdsr (LeadAdsr& a) noexcept
    {
        switch (a.stage)
        {
            case 1:
                a.level += a.attackStep;
                if (a.level >= 1.0f)
                {
                    a.level = 1.0f;
                    a.stage = 2;
                }
                break;
            case 2:
                a.level += a.decayFactor * (a.sustain - a.level);
                if (std::abs (a.level - a.sustain) < 0.0001f)
                    a.stage = 3;
                break;
            case 3:
                a.level = a.sustain;
                break;
            case 4:
                a.level *= a.releaseFactor;
                if (a.level < 0.00001f)
                {
                    a.level = 0.0f;
                    a.stage = 0;
                }
                break;
            default:
                break;
        }
        return a.level;
    }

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
        c.ratio = std::exp2 ((s.pitchBend * 2.0f + vib * s.leadVib * fade * 0.6f) / 12.0f);
        const float B = s.leadBright;
        switch (s.leadMode)
        {
            case 0:
                c.wobble = std::sin (kTwoPi * 4.5f * t);
                break;
            case 1:
                c.filters[0] = Svf::coefficientsFor (B * 4000.0f + 300.0f + 600.0f * std::sin (0.7f * t), 0.8f, sr);
                break;
            case kVoxFormant:
            {
                // The vowel opens from further along during the first 120 ms.
                const float lfo = std::sin (kTwoPi * 0.8f * t);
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
                c.wobble = 0.35f * std::sin (kTwoPi * (s.leadVib * 6.0f + 0.5f) * t) + 0.5f;
                break;
            case 5:
                c.filters[0] = Svf::coefficientsFor (B * 5000.0f * (v.modEnv.ahead (n + 1) + 0.3f) + 500.0f, 1.2f, sr);
                break;
            default:
                break;
        }
        return c;
    }

    void rampTowards (LeadVoice& v, const LeadSettings& s) noexcept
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
        v.controlTarget = controlAt (v, s, kLeadControlPeriod);
        constexpr float per = 1.0f / static_cast<float> (kLeadControlPeriod);
        v.controlStep.ratio = (v.controlTarget.ratio - v.control.ratio) * per;
        v.controlStep.wobble = (v.controlTarget.wobble - v.control.wobble) * per;
        for (int i = 0; i < 3; ++i)
        {
            const auto& a = v.control.filters[i];
            const auto& b = v.controlTarget.filters[i];
            v.controlStep.filters[i] = { (b.a1 - a.a1) * per, (b.a2 - a.a2) * per, (b.a3 - a.a3) * per };
        }
        v.controlLeft = kLeadControlPeriod;
    }

    void stepRamps (LeadControl& c, const LeadControl& step, int filters) noexcept
    {
        c.ratio += step.ratio;
        c.wobble += step.wobble;
        for (int i = 0; i < filters; ++i)
        {
            c.filters[i].a1 += step.filters[i].a1;
            c.filters[i].a2 += step.filters[i].a2;
            c.filters[i].a3 += step.filters[i].a3;
        }
    }

    float voxFormant (LeadVoice& v, float dt, float bright) noexcept
    {
        const float n = v.noise.next() * 2.0f - 1.0f;
        const float saw = oscSaw (v.phase[0], dt);
        const float pulse = oscPulse (v.phase[1], dt, 0.15f);
        const float source = 0.4f * pulse + 0.6f * saw + 0.04f * n;

        v.formant1.use (v.control.filters[0]);
        v.formant2.use (v.control.filters[1]);
        v.formant3.use (v.control.filters[2]);
        const float b1 = v.formant1.tick (source).bp;
        const float b2 = v.formant2.tick (source).bp;
        const float b3 = v.formant3.tick (source).bp;
        return 1.6f * ((bright * 0.6f + 0.4f) * b3 + 1.4f * b1 + b2);
    }

// One sample of an active voice in one mode, made for loops that keep the
// mode for a whole run of samples.
template <int32_t Mode>
[[gnu::always_inline]] inline float leadSample (LeadVoice& v, const LeadSettings& s) noexcept
{
    const float sr = v.sampleRate;
    v.time += v.secondsPerSample;
    v.freq = glide (v.freq, v.targetFreq, 0.045f, sr, v.glideMemo);
    if (v.controlLeft <= 0 || v.controlMode != s.leadMode)
        rampTowards (v, s);
    --v.controlLeft;
    advancePhase (v.vibPhase, 5.2f * v.secondsPerSample);

    const float level = nextAdsr (v.adsr);

    const float dt = v.control.ratio * v.freq * v.secondsPerSample;
    const float B = s.leadBright;
    const float D = s.leadDetune;
    float out = 0.0f;
    int rampedFilters = 0;
    switch (Mode)
    {
        case 0: // VELVET EP
        {
            const float m = v.modEnv.next();
            const float mod = oscSine (v.phase[1], dt);
            const float tine = oscSine (v.phase[2], 14.0f * dt);
            nudgePhase (v.phase[0], dt * mod * (B * 2.5f + 0.8f) * (m + 0.3f), 0.5f);
            const float body = oscSine (v.phase[0], dt);
            const float tremolo = v.control.wobble;
            out = (0.25f * s.leadVib * tremolo + 1.0f) * (0.8f * body + 0.15f * tine * m * B);
            break;
        }
        case 1: // ANALOG HAZE
        {
            const float sub = oscSaw (v.phase[2], dt / 2.0f);
            const float w = D * 0.01f + 1.0f;
            const float x = 0.4f * (oscSaw (v.phase[1], dt / w) + oscSaw (v.phase[0], dt * w) + 0.5f * sub);
            v.filter.use (v.control.filters[0]);
            out = v.filter.tick (x).lp;
            rampedFilters = 1;
            break;
        }
        case 2: // VOX FORMANT
            out = voxFormant (v, dt, B);
            rampedFilters = 3;
            break;
        case 3: // MUSIC BOX
        {
            const float m = v.modEnv.next();
            const float mod = oscSine (v.phase[1], 3.5f * dt);
            nudgePhase (v.phase[0], dt, 1.2f * mod * m);
            const float upper = oscSine (v.phase[2], (D * 0.003f + 1.0f) * 4.0f * dt);
            out = 0.2f * upper * m + 0.8f * oscSine (v.phase[0], dt);
            break;
        }
        case 4: // BRAIN SQUARE
        {
            const float width = v.control.wobble;
            const float x = 0.6f * oscPulse (v.phase[0], dt, width) + 0.25f * oscPulse (v.phase[1], (D * 0.004f + 1.0f) * 2.0f * dt, 0.5f);
            v.filter.setup (B * 6000.0f + 400.0f, 1.4f, sr);
            const float y = v.filter.tick (x).lp;
            if (++v.quantCount >= 3)
            {
                v.quantCount = 0;
                v.quantHeld = roundHalfAway (24.0f * y) / 24.0f;
            }
            out = y + 0.5f * (v.quantHeld - y);
            break;
        }
        case 5: // RAVE STAB
        {
            const float w = D * 0.012f + 1.0f;
            const float x = 0.3f * (oscSaw (v.phase[1], dt * w) + oscSaw (v.phase[0], dt) + oscSaw (v.phase[2], dt / w)
                                    + 0.4f * oscSaw (v.phase[3], 2.0f * dt));
            v.modEnv.next();
            v.filter.use (v.control.filters[0]);
            out = v.filter.tick (x).lp;
            rampedFilters = 1;
            break;
        }
        case 6: // GLASS BELL
        {
            const float m = v.modEnv.next();
            const float mod = oscSine (v.phase[1], 3.5f * dt);
            nudgePhase (v.phase[0], dt, mod * m * (B * 3.0f + 1.0f));
            out = 0.8f * oscSine (v.phase[0], dt);
            break;
        }
        default:
            break;
    }
    stepRamps (v.control, v.controlStep, rampedFilters);

    if (v.adsr.stage == 0)
        v.active = 0;
    return out * level * v.velocity;
}

template <int32_t Mode>
void addLeadRun (LeadVoice& v, const LeadSettings& s, float* __restrict sum, int numSamples) noexcept
{
    for (int i = 0; i < numSamples && v.active; ++i)
        sum[i] += leadSample<Mode> (v, s);
}
}

float renderLead (LeadVoice& v, const LeadSettings& s) noexcept
{
    if (! v.active)
        return 0.0f;
    switch (s.leadMode)
    {
        case 0: return leadSample<0> (v, s);
        case 1: return leadSample<1> (v, s);
        case 2: return leadSample<2> (v, s);
        case 3: return leadSample<3> (v, s);
        case 4: return leadSample<4> (v, s);
        case 5: return leadSample<5> (v, s);
        case 6: return leadSample<6> (v, s);
        default: return leadSample<-1> (v, s);
    }
}

void addLeadInto (LeadVoice& v, const LeadSettings& s, float* sum, int numSamples) noexcept
{
    switch (s.leadMode)
    {
        case 0: addLeadRun<0> (v, s, sum, numSamples); break;
        case 1: addLeadRun<1> (v, s, sum, numSamples); break;
        case 2: addLeadRun<2> (v, s, sum, numSamples); break;
        case 3: addLeadRun<3> (v, s, sum, numSamples); break;
        case 4: addLeadRun<4> (v, s, sum, numSamples); break;
        case 5: addLeadRun<5> (v, s, sum, numSamples); break;
        case 6: addLeadRun<6> (v, s, sum, numSamples); break;
        default: addLeadRun<-1> (v, s, sum, numSamples); break;
    }
}

} // namespace korvelle
