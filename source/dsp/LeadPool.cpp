#include "dsp/LeadPool.h"

#include "dsp/FastExp2.h"
#include "dsp/FastSine.h"
#include "dsp/LeadLanes.h"
#include "dsp/OnePole.h"
#include "dsp/Oscillators.h"
#include "model/Xorshift32.h"

#include <algorithm>
#include <cmath>

namespace korvelle
{

namespace
{
    struct AdsrTimes
    {
        float attack, decay, sustain, release; // seconds, sustain 0..1
    };

    AdsrTimes adsrTimes (int32_t mode, const LeadSettings& s) noexcept
    {
        switch (mode)
        {
            case VelvetEp:    return { 0.002f, 1.2f, 0.25f, s.leadRel + 0.35f };
            case AnalogHaze:  return { s.leadAtk * 2.0f + 0.25f, 0.8f, 0.85f, s.leadRel * 2.0f + 0.8f };
            case VoxFormant:  return { s.leadAtk + 0.03f, 0.3f, 0.85f, s.leadRel + 0.15f };
            case MusicBox:    return { 0.001f, 0.9f, 0.0f, 0.4f };
            case BrainSquare: return { 0.003f, 0.25f, 0.6f, s.leadRel * 0.5f + 0.08f };
            case RaveStab:    return { 0.001f, 0.22f, 0.0f, 0.15f };
            default:          return { 0.001f, 1.6f, 0.0f, 0.8f }; // GLASS BELL
        }
    }

    LeadVoice& chooseVoice (LeadPool& pool) noexcept
    {
        for (auto& v : pool.voices)
            if (! pool.sounding (v))
                return v;
        auto& stolen = pool.voices[pool.stealIndex];
        pool.stealIndex = (pool.stealIndex + 1) % LeadPool::kVoices;
        return stolen;
    }
}

void triggerLead (LeadPool& pool, float note, float velocity, const LeadSettings& s) noexcept
{
    auto& v = chooseVoice (pool);
    v.note = note;
    v.plannedMode = -1;

    auto& L = pool.lanes;
    const int l = v.lane;
    const float sr = pool.sampleRate;
    L.sampleRate[l] = sr;
    L.velocity[l] = velocity;
    L.time[l] = 0.0f;
    L.targetFreq[l] = 440.0f * std::pow (2.0f, (note - 69.0f) / 12.0f);
    L.freq[l] = s.leadMode == VoxFormant ? 0.94f * L.targetFreq[l] : L.targetFreq[l];

    // The level is not reset: a retriggered voice rises from where it is.
    const auto a = adsrTimes (s.leadMode, s);
    L.stage[l] = stageValue (LeadStage::Attack);
    L.attackStep[l] = 1.0f / std::max (1.0f, sr * a.attack);
    L.decayFactor[l] = 1.0f - std::exp (-4.6f / std::max (1.0f, sr * a.decay));
    L.sustain[l] = a.sustain;
    L.releaseFactor[l] = std::exp (-4.6f / std::max (1.0f, sr * a.release));

    // The timbre envelope, started as AdEnvelope::start does.
    const float modPeak = 1.0f, modAttack = 0.001f, modDecay = s.leadMode == GlassBell ? 1.2f : 0.6f;
    L.modStage[l] = stageValue (LeadStage::Attack);
    L.modPeak[l] = modPeak;
    L.modAttackStep[l] = modPeak / (sr * modAttack);
    L.modDecayFactor[l] = std::exp (-1.0f / (sr * modDecay / 4.6f));

    Xorshift32 noise { L.noise[l] };
    for (auto& phase : L.phase)
        phase[l] = noise.next();
    L.noise[l] = noise.state;
}

void releaseLead (LeadPool& pool, float note) noexcept
{
    for (const auto& v : pool.voices)
    {
        const auto stage = pool.stage (v);
        if (stage >= LeadStage::Attack && stage <= LeadStage::Sustain && std::abs (v.note - note) < 0.01f)
            pool.lanes.stage[v.lane] = stageValue (LeadStage::Release);
    }
}

void releaseAllLead (LeadPool& pool) noexcept
{
    for (const auto& v : pool.voices)
        if (pool.sounding (v))
            pool.lanes.stage[v.lane] = stageValue (LeadStage::Release);
}

bool anyLeadSounding (const LeadPool& pool) noexcept
{
    for (int l = 0; l < LeadLanes::kLanes; ++l)
        if (pool.lanes.sounding (l))
            return true;
    return false;
}

LeadPool::LeadPool() noexcept
{
    for (int l = 0; l < kVoices; ++l)
        voices[l].lane = l;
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

    // The slowly moving values of a lane n samples after its next one,
    // worked out by the formulas themselves from the lane's clocks as they
    // stand before that sample (its time step taken, its vibrato not moved).
    LeadControl controlAt (const LeadLanes& L, int l, const LeadSettings& s, int n) noexcept
    {
        const float sr = L.sampleRate[l];
        const float t = L.time[l] + 1.0f / sr + static_cast<float> (n) / sr;
        LeadControl c;
        const float vibPhase = wrapUnit (L.vibPhase[l] + static_cast<float> (n) * (5.2f / sr));
        const float vib = sineOfTurns (vibPhase);
        const float fade = std::min (1.0f, t * 4.0f);
        c.ratio = fastExp2 ((s.pitchBend * 2.0f + vib * s.leadVib * fade * 0.6f) / 12.0f);
        const float B = s.leadBright;
        switch (s.leadMode)
        {
            case VelvetEp:
                c.wobble = sineOfTurnsAnywhere (4.5f * t);
                break;
            case AnalogHaze:
                c.filters[0] = Svf::coefficientsFor (B * 4000.0f + 300.0f + 600.0f * sineOfTurnsAnywhere (0.7f / kTwoPi * t), 0.8f, sr);
                break;
            case VoxFormant:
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
            case BrainSquare:
                c.wobble = 0.35f * sineOfTurnsAnywhere ((s.leadVib * 6.0f + 0.5f) * t) + 0.5f;
                break;
            default:
                break;
        }
        return c;
    }

    // Plans a voice's ramps for the next length samples: from where the last
    // plan ended (or, on a new note or mode, worked out afresh) to the exact
    // values length samples on.
    void plan (LeadPool& pool, LeadVoice& v, const LeadSettings& s, int length) noexcept
    {
        auto& L = pool.lanes;
        const int l = v.lane;
        const LeadControl from = v.plannedMode == s.leadMode ? v.planned : controlAt (L, l, s, 0);
        const LeadControl to = controlAt (L, l, s, length);
        v.planned = to;
        v.plannedMode = s.leadMode;

        const float per = 1.0f / static_cast<float> (length);
        L.ratio[l] = from.ratio;
        L.ratioStep[l] = (to.ratio - from.ratio) * per;
        L.wobble[l] = from.wobble;
        L.wobbleStep[l] = (to.wobble - from.wobble) * per;
        for (int f = 0; f < 3; ++f)
        {
            const float a[3] = { from.filters[f].a1, from.filters[f].a2, from.filters[f].a3 };
            const float b[3] = { to.filters[f].a1, to.filters[f].a2, to.filters[f].a3 };
            for (int c = 0; c < 3; ++c)
            {
                L.coef[f][c][l] = a[c];
                L.coefStep[f][c][l] = (b[c] - a[c]) * per;
            }
        }
    }

    void setShared (LeadPool& pool, const LeadSettings& s) noexcept
    {
        auto& L = pool.lanes;
        L.glideKeep = 1.0f - pool.glideMemo (-1.0f / (0.045f * pool.sampleRate), expOf);
        L.bright = s.leadBright;
        L.detune = s.leadDetune;
        L.vibrato = s.leadVib;
        if (s.leadMode == BrainSquare)
        {
            const auto square = Svf::coefficientsFor (s.leadBright * 6000.0f + 400.0f, 1.4f, pool.sampleRate);
            L.squareCoef[0] = square.a1;
            L.squareCoef[1] = square.a2;
            L.squareCoef[2] = square.a3;
        }
    }
}

void addLeadInto (LeadPool& pool, const LeadSettings& s, float* sum, int numSamples) noexcept
{
    if (! anyLeadSounding (pool))
    {
        pool.controlLeft = 0;
        return;
    }
    setShared (pool, s);

    // A mode that plans more often (after one that plans less) starts at once.
    const int32_t period = leadControlPeriod (s.leadMode);
    pool.controlLeft = std::min (pool.controlLeft, period);
    // A new note, or a new mode: planned now, up to the pool's next control point.
    if (pool.controlLeft > 0)
        for (auto& v : pool.voices)
            if (pool.sounding (v) && v.plannedMode != s.leadMode)
                plan (pool, v, s, pool.controlLeft);

    while (numSamples > 0)
    {
        if (pool.controlLeft <= 0)
        {
            for (auto& v : pool.voices)
                if (pool.sounding (v))
                    plan (pool, v, s, period);
            pool.controlLeft = period;
        }
        const int n = std::min (numSamples, static_cast<int> (pool.controlLeft));
        renderLeadLanes (pool.lanes, s.leadMode, sum, n);
        pool.controlLeft -= n;
        sum += n;
        numSamples -= n;
        if (! anyLeadSounding (pool))
        {
            // The next note starts the control points afresh, wherever this
            // run happened to end.
            pool.controlLeft = 0;
            return;
        }
    }
}

} // namespace korvelle
