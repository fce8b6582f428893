/*
 * Starts and ends lead notes in eight lanes and cuts each run of samples into pieces that stop at
 * control points. A trigger picks a voice and fills its lane with envelope rates, pitch and phases
 * taken from the settings of that moment; a release changes the lane's stage alone, so the rates
 * from the trigger still apply. Rendering copies the shared settings on each call, then alternates
 * planning and rendering, with controlLeft carrying the unfinished stretch over to the next call.
 */
#include "dsp/LeadPool.h"

#include "dsp/LeadLanes.h"
#include "dsp/OnePole.h"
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

    // Takes the first idle voice in index order. With none idle, steals in rotation, whatever the
    // victim's level or stage; stealIndex moves on a steal alone and wraps from 7 to 0.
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

    auto& L = pool.lanes;
    const int l = v.lane;
    L.plannedMode[l] = -1.0f; // a new note is planned afresh
    const float sr = pool.sampleRate;
    L.sampleRate[l] = sr;
    L.velocity[l] = velocity;
    L.time[l] = 0.0f;
    L.targetFreq[l] = 440.0f * std::pow (2.0f, (note - 69.0f) / 12.0f);
    // VoxFormant starts 6% flat and glides up: note 69 has target 440 Hz and begins at 413.6 Hz.
    L.freq[l] = s.leadMode == VoxFormant ? 0.94f * L.targetFreq[l] : L.targetFreq[l];

    // The level is not reset: a retriggered voice rises from where it is.
    const auto a = adsrTimes (s.leadMode, s);
    L.stage[l] = stageValue (LeadStage::Attack);
    // The floor of one sample caps the step at 1 for very short attacks. At 48000 Hz, 0.002 s is
    // 96 samples, so the step is 1/96.
    L.attackStep[l] = 1.0f / std::max (1.0f, sr * a.attack);
    L.decayFactor[l] = 1.0f - std::exp (-4.6f / std::max (1.0f, sr * a.decay));
    L.sustain[l] = a.sustain;
    // exp (-4.6) is about 0.01, so multiplying by this factor for the whole release time leaves
    // about 1% of the level.
    L.releaseFactor[l] = std::exp (-4.6f / std::max (1.0f, sr * a.release));

    // The timbre envelope, started as AdEnvelope::start does.
    const float modPeak = 1.0f, modAttack = 0.001f, modDecay = s.leadMode == GlassBell ? 1.2f : 0.6f;
    L.modStage[l] = stageValue (LeadStage::Attack);
    L.modPeak[l] = modPeak;
    L.modAttackStep[l] = modPeak / (sr * modAttack);
    L.modDecayFactor[l] = std::exp (-1.0f / (sr * modDecay / 4.6f));

    // The phases are drawn from the lane's own noise state, which must be stored back afterwards,
    // or the lane's next note could draw the same phases again.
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
        // The range test relies on the numeric order of LeadStage. The loop goes on after a match,
        // since one note may hold several lanes.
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

namespace
{
    void setShared (LeadPool& pool, const LeadSettings& s) noexcept
    {
        auto& L = pool.lanes;
        // A 45 ms time constant: about 0.00046 at 48000 Hz. The memo recomputes the exponential
        // when the sample rate changes.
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
    // Going from a period of 32 to one of 16 with 28 samples left, the count drops to 16.
    pool.controlLeft = std::min (pool.controlLeft, period);
    // A new note, or a new mode: planned now, up to the pool's next control point.
    if (pool.controlLeft > 0)
        planLeadLanes (pool.lanes, s, pool.controlLeft, true);

    while (numSamples > 0)
    {
        if (pool.controlLeft <= 0)
        {
            planLeadLanes (pool.lanes, s, period, false);
            pool.controlLeft = period;
        }
        // A piece never crosses a control point, because the ramps were planned to end there. With
        // 20 left, a period of 32 and 100 samples, the pieces are 20, 32, 32 and 16, and 16 remain
        // for the next call.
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
