#include "dsp/BassVoice.h"

#include "dsp/FastExp2.h"
#include "dsp/OnePole.h"
#include "dsp/Oscillators.h"
#include "dsp/SoftClip.h"

#include <algorithm>
#include <cmath>

namespace korvelle
{

void triggerBass (BassVoice& v, float note, float velocity, bool legato, const BassSettings& s) noexcept
{
    v.targetFreq = 440.0f * std::pow (2.0f, (s.bassTune * 12.0f + note - 69.0f) / 12.0f);

    if (! (legato && v.gateOpen))
    {
        v.freq = v.targetFreq;
        const float d = s.bassMode == SlapBass ? 0.12f : (s.bassMode == RubberWahBass ? 0.28f : 0.35f);
        v.velEnv.start (velocity, 0.002f, std::max (0.002f, d), v.sampleRate);
        v.pluckEnv.start (1.0f, 0.0005f, s.bassMode == RubberWahBass ? 0.09f : 0.03f, v.sampleRate);
    }
    v.ampHold = 1.0f;
    v.gateOpen = 1;
}

namespace
{
// What stays fixed over a run of samples.
struct BassRun
{
    float secondsPerSample, detune, inverseDetune, driveGain, driveLevel;
};

// The filter of RUBBER WAH and SLAP follows the velocity envelope every
// sample: its cut-off and Q at a sample.
struct Cutoff
{
    float frequency, q;
};

template <int32_t Mode>
Cutoff envelopeCutoff (const BassSettings& s, float vel) noexcept
{
    if constexpr (Mode == RubberWahBass)
        return { 150.0f * fastExp2 (vel * s.bassWah * 4.0f + s.bassCut * 3.0f), s.bassWah * 4.0f + 2.5f };
    else
        return { 90.0f * fastExp2 (s.bassCut * 2.5f + vel * 5.0f), 1.2f };
}

// One sample in one mode, made for loops that keep the mode for a run of
// samples; p and vel are the pluck and velocity envelopes at this sample,
// filter the envelope-following filter's coefficients (where the mode has one).
template <int32_t Mode>
[[gnu::always_inline]] inline float bassSample (BassVoice& v, const BassSettings& s, const BassRun& run, float p, float vel,
                                                const Svf::Coefficients& filter) noexcept
{
    const float sr = v.sampleRate;
    v.freq = glide (v.freq, v.targetFreq, s.bassGlide * 0.15f + 0.002f, sr, v.glideMemo);
    const float dt = v.freq * run.secondsPerSample;

    float out = 0.0f;
    switch (Mode)
    {
        case SubBass:
            out = 0.9f * oscSine (v.phaseA, dt) + 0.12f * oscTriangle (v.phaseB, 2.0f * dt);
            break;
        case ReeseBass:
        {
            const float x = 0.5f * (oscSaw (v.phaseA, dt * run.detune) + oscSaw (v.phaseB, dt * run.inverseDetune))
                            + 0.5f * oscSine (v.phaseC, dt * 0.5f);
            v.filter.setup (s.bassCut * 1800.0f + 120.0f, 0.9f, sr);
            out = v.filter.tick (x).lp;
            break;
        }
        case RubberWahBass:
        {
            // The pitch dips by up to 9 % as the note starts.
            const float d = v.freq * (1.0f - 0.09f * p) * run.secondsPerSample;
            const float x = 0.7f * oscSaw (v.phaseA, d) + 0.4f * oscPulse (v.phaseB, d / 2.0f, 0.35f);
            v.filter.use (filter);
            const auto o = v.filter.tick (x);
            out = 0.6f * o.lp + 1.1f * o.bp;
            break;
        }
        case SlapBass:
        {
            // The pitch kicks up by up to 5 % as the note starts.
            const float d = v.freq * (1.0f + 0.05f * p) * run.secondsPerSample;
            const float x = 0.6f * oscSaw (v.phaseA, d) + 0.3f * oscPulse (v.phaseB, d, 0.25f);
            v.filter.use (filter);
            out = v.filter.tick (x).lp + 0.4f * oscSine (v.phaseC, d);
            break;
        }
        case FmBass:
        {
            const float mod = oscSine (v.phaseD, 2.0f * dt);
            nudgePhase (v.phaseA, mod, (vel * 4.0f * s.bassWah + 1.0f) * 0.02f);
            out = oscSine (v.phaseA, dt);
            break;
        }
        default:
            break;
    }

    float amp = 1.0f;
    if (v.gateOpen)
    {
        v.ampHold = 1.0f;
    }
    else
    {
        v.ampHold *= v.releaseMemo (-1.0f / (sr * 0.06f), expOf); // 60 ms release
        amp = v.ampHold;
    }
    out *= amp;

    if (s.bassDrive > 0.01f)
        out = softClip (run.driveGain * out) * run.driveLevel;
    return out;
}

// A voice whose gate is closed and whose release has run down to exactly 0
// gives exactly 0, whatever its oscillators do: signal x 0. Only what the
// next note starts from moves on, the frequency, the phases and the
// envelopes, each as the full sample moves it. The modes whose oscillators
// feed a filter have nothing more to leave out (the filter's states are what
// the next note starts from), so only SUB and FM BASS take this way.
bool idlesCheaply (const BassVoice& v, int32_t mode) noexcept
{
    return ! v.gateOpen && v.ampHold == 0.0f && (mode == SubBass || mode == FmBass);
}

template <int32_t Mode>
void bassIdle (BassVoice& v, const BassSettings& s, float* __restrict out, int numSamples) noexcept
{
    static_assert (Mode == SubBass || Mode == FmBass);
    const float glideCoef = v.glideMemo (-1.0f / ((s.bassGlide * 0.15f + 0.002f) * v.sampleRate), expOf);
    const float secondsPerSample = 1.0f / v.sampleRate;
    const float target = v.targetFreq;
    float freq = v.freq, phaseA = v.phaseA, phaseB = v.phaseB, phaseD = v.phaseD;
    AdEnvelope pluckEnv = v.pluckEnv, velEnv = v.velEnv;
    const auto turn = [&] (float dt, float vel) {
        if constexpr (Mode == SubBass)
        {
            advancePhase (phaseA, dt);
            advancePhase (phaseB, 2.0f * dt);
        }
        else
        {
            const float mod = oscSine (phaseD, 2.0f * dt);
            nudgePhase (phaseA, mod, (vel * 4.0f * s.bassWah + 1.0f) * 0.02f);
            advancePhase (phaseA, dt);
        }
    };
    // Long after the last note the envelopes are idle and the glide has
    // arrived: neither moves any more, and only the phases turn.
    const bool idleStage = pluckEnv.stage == AdStage::Idle && velEnv.stage == AdStage::Idle;
    if (idleStage && freq == target)
    {
        const float dt = freq * secondsPerSample;
        const float vel = velEnv.level;
        for (int i = 0; i < numSamples; ++i)
            turn (dt, vel);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            pluckEnv.next();
            const float vel = velEnv.next();
            freq = (1.0f - glideCoef) * (target - freq) + freq;
            turn (freq * secondsPerSample, vel);
        }
    }
    std::fill (out, out + numSamples, 0.0f);
    v.freq = freq;
    v.phaseA = phaseA;
    v.phaseB = phaseB;
    v.phaseD = phaseD;
    v.pluckEnv = pluckEnv;
    v.velEnv = velEnv;
}

template <int32_t Mode>
void bassRun (BassVoice& v, const BassSettings& s, float* __restrict out, int numSamples) noexcept
{
    if constexpr (Mode == SubBass || Mode == FmBass)
        if (idlesCheaply (v, Mode))
        {
            bassIdle<Mode> (v, s, out, numSamples);
            return;
        }
    const float detune = s.bassDetune * 0.012f + 1.0f;
    const BassRun run { 1.0f / v.sampleRate, detune, 1.0f / detune, s.bassDrive * 5.0f + 1.0f, 1.0f / (s.bassDrive + 1.0f) };
    constexpr bool followsEnvelope = Mode == RubberWahBass || Mode == SlapBass;
    // A piece at a time: first the envelopes and, where the filter follows
    // them, its coefficients, then the voice. The coefficients are a long
    // chain of arithmetic for each sample; in a loop of their own the
    // processor works on many samples' chains at once instead of waiting
    // for each inside the voice's loop.
    constexpr int kPiece = 64;
    float pluck[kPiece], velocity[kPiece];
    Svf::Coefficients filters[followsEnvelope ? kPiece : 1] {};
    Cutoff last {};
    for (int from = 0; from < numSamples; from += kPiece)
    {
        const int n = std::min (kPiece, numSamples - from);
        for (int i = 0; i < n; ++i)
        {
            pluck[i] = v.pluckEnv.next();
            velocity[i] = v.velEnv.next();
        }
        if constexpr (followsEnvelope)
        {
            for (int i = 0; i < n; ++i)
            {
                last = envelopeCutoff<Mode> (s, velocity[i]);
                filters[i] = Svf::coefficientsFor (last.frequency, last.q, v.sampleRate);
            }
        }
        for (int i = 0; i < n; ++i)
            out[from + i] = bassSample<Mode> (v, s, run, pluck[i], velocity[i], filters[followsEnvelope ? i : 0]);
    }
    // Leaves the filter as setting it up every sample would have.
    if constexpr (followsEnvelope)
        if (numSamples > 0)
            v.filter.setup (last.frequency, last.q, v.sampleRate);
}
}

float renderBass (BassVoice& v, const BassSettings& s) noexcept
{
    float out = 0.0f;
    renderBassInto (v, s, &out, 1);
    return out;
}

void renderBassInto (BassVoice& v, const BassSettings& s, float* out, int numSamples) noexcept
{
    switch (s.bassMode)
    {
        case SubBass:       bassRun<SubBass> (v, s, out, numSamples); break;
        case ReeseBass:     bassRun<ReeseBass> (v, s, out, numSamples); break;
        case RubberWahBass: bassRun<RubberWahBass> (v, s, out, numSamples); break;
        case SlapBass:      bassRun<SlapBass> (v, s, out, numSamples); break;
        case FmBass:        bassRun<FmBass> (v, s, out, numSamples); break;
        default:            bassRun<-1> (v, s, out, numSamples); break;
    }
}

} // namespace korvelle
