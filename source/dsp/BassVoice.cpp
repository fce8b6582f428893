#include "dsp/BassVoice.h"

#include "dsp/FastExp2.h"
#include "dsp/OnePole.h"
#include "dsp/Oscillators.h"
#include "dsp/SoftClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
// A run is worked through a piece at a time, each stage over the whole piece
// before the next: the envelopes, the pitch and the level (short chains from
// sample to sample), the phases (a chain of one addition), the waveforms and
// the filter's coefficients (no chain at all: the processor works on several
// samples at once), then the filter. Every sample is computed as the
// one-sample formulas compute it, whatever the piece or run it falls in.
constexpr int kPiece = 64;

// The stages below assume phases in [0, 1], where the waveforms need no
// wrap of their own; a phase outside (an increment of a whole turn or more,
// at a sample rate far below the pitch) is worked out again by the
// oscillators' own formulas.
inline bool inUnit (float phase) noexcept { return (phase >= 0.0f) & (phase <= 1.0f); }

// Each sample's phase, as each oscillator reads it before it moves on, for
// N oscillators at once: their chains of additions overlap instead of
// following one another. True if every phase lies in [0, 1], as it does
// when each starts there and every increment lies in [0, 1): then a turn
// needs at most one wrap, and the loop nothing more.
template <int N>
inline bool phasesOf (float* const (&phases)[N], const float* const (&increments)[N], float* const (&at)[N], int n) noexcept
{
    float p[N];
    int wild = 0;
    for (int k = 0; k < N; ++k)
    {
        p[k] = *phases[k];
        wild |= ! inUnit (p[k]);
        for (int i = 0; i < n; ++i)
            wild |= ! ((increments[k][i] >= 0.0f) & (increments[k][i] < 1.0f));
    }
    if (wild)
    {
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < N; ++k)
            {
                at[k][i] = p[k];
                advancePhase (p[k], increments[k][i]);
            }
    }
    else
    {
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < N; ++k)
            {
                at[k][i] = p[k];
                const float next = p[k] + increments[k][i];
                const float wrapped = next - 1.0f;
                p[k] = next >= 1.0f ? wrapped : next;
            }
    }
    for (int k = 0; k < N; ++k)
        *phases[k] = p[k];
    return wild == 0;
}

// sineOfTurns for a phase in [-0.5, 1.5), without its guard.
inline float sineInRange (float p) noexcept
{
    const float back = p - 1.0f;
    const float x = p < 0.5f ? p : back;
    const float a = std::abs (x);
    const float b = std::min (a, 0.5f - a);
    const float z = b * b;
    float r = kSineTerms[0];
    for (int i = 1; i < 6; ++i)
        r = r * z + kSineTerms[i];
    return std::copysign (r * b, x);
}

// blepResidual, both sides computed and one chosen: no branch to mispredict,
// and several samples at once.
inline float blepChosen (float t, float dt) noexcept
{
    const float rising = t / dt;
    const float falling = (t - 1.0f) / dt;
    const float before = 2.0f * rising - rising * rising - 1.0f;
    const float after = falling * falling + 2.0f * falling + 1.0f;
    const bool early = t < dt, late = t > 1.0f - dt;
    return early ? before : (late ? after : 0.0f);
}

inline float sawAt (float phase, float dt) noexcept { return 2.0f * phase - 1.0f - blepChosen (phase, dt); }

// oscPulse for a phase in [0, 1] (so phase + 1 - width lies in [0, 2)).
inline float pulseAt (float phase, float dt, float width) noexcept
{
    const float shifted = phase + 1.0f - width;
    const float back = shifted - 1.0f;
    const float wrapped = shifted >= 1.0f ? back : shifted;
    return (phase < width ? 1.0f : -1.0f) + blepChosen (phase, dt) - blepChosen (wrapped, dt);
}

inline float triangleAt (float phase) noexcept { return 4.0f * std::abs (phase - 0.5f) - 1.0f; }

// fastTan with both sides of its reflection computed and one chosen.
inline float tanChosen (float x) noexcept
{
    const bool reflect = x > 0.78539816339744830962f;
    const float reflected = 1.57079632679489661923f - x;
    const float y = reflect ? reflected : x;
    const float z = y * y;
    float t = kTanTerms[0];
    for (int i = 1; i < 6; ++i)
        t = t * z + kTanTerms[i];
    t = t * z * y + y;
    const float inverse = 1.0f / t;
    return reflect ? inverse : t;
}

// The filter of RUBBER WAH and SLAP follows the velocity envelope every
// sample: its cut-off is base x 2^exponent, its Q fixed over a run.
template <int32_t Mode>
float cutoffExponent (const BassSettings& s, float vel) noexcept
{
    if constexpr (Mode == RubberWahBass)
        return vel * s.bassWah * 4.0f + s.bassCut * 3.0f;
    else
        return s.bassCut * 2.5f + vel * 5.0f;
}

template <int32_t Mode>
constexpr float cutoffBase = Mode == RubberWahBass ? 150.0f : 90.0f;

template <int32_t Mode>
float cutoffQ (const BassSettings& s) noexcept
{
    return Mode == RubberWahBass ? s.bassWah * 4.0f + 2.5f : 1.2f;
}

// The filter's coefficients at each sample of a piece, one array for each.
template <int32_t Mode>
void filterCoefficients (const BassSettings& s, const float* velocity, float sampleRate, float* a1, float* a2, float* a3,
                         int n) noexcept
{
    const float damping = Svf::dampingFor (cutoffQ<Mode> (s));
    const float highest = 0.45f * sampleRate;
    float frequency[kPiece];
    int wild = 0;
    for (int i = 0; i < n; ++i)
    {
        const float e = cutoffExponent<Mode> (s, velocity[i]);
        wild |= ! ((e > -126.0f) & (e < 127.0f));
        frequency[i] = cutoffBase<Mode> * fastExp2InRange (e);
    }
    if (wild)
        for (int i = 0; i < n; ++i)
            frequency[i] = cutoffBase<Mode> * fastExp2 (cutoffExponent<Mode> (s, velocity[i]));
    // Svf::coefficientsFor, written out so that it runs on several samples at once.
    for (int i = 0; i < n; ++i)
    {
        const float capped = std::min (frequency[i], highest);
        const float f = frequency[i] < 10.0f ? 10.0f : capped;
        const float g = tanChosen (3.14159265358979323846f * f / sampleRate);
        const float b1 = 1.0f / (1.0f + g * (g + damping));
        const float b2 = g * b1;
        a1[i] = b1;
        a2[i] = b2;
        a3[i] = g * b2;
    }
}

// The filter over a piece, given its coefficients at each sample (Moving)
// or one set for the piece. Its tick is rearranged as the update of its two
// states, each a sum of three products, so that a sample waits on the last
// only for a multiplication and two additions (the tick chains five
// operations); the outputs come after, from the states, several samples at
// once. It differs from the tick by rounding alone.
template <bool Moving>
void filterPiece (Svf& filter, const float* x, const float* a1, const float* a2, const float* a3, float* bp, float* lp,
                  int n) noexcept
{
    float m11[kPiece], m12[kPiece], m22[kPiece], u1[kPiece], u2[kPiece], s1[kPiece], s2[kPiece];
    for (int i = 0; i < n; ++i)
    {
        const int c = Moving ? i : 0;
        m11[i] = 2.0f * a1[c] - 1.0f;
        m12[i] = 2.0f * a2[c];
        m22[i] = 1.0f - 2.0f * a3[c];
        u1[i] = m12[i] * x[i];
        u2[i] = 2.0f * a3[c] * x[i];
    }
    float ic1 = filter.ic1, ic2 = filter.ic2;
    for (int i = 0; i < n; ++i)
    {
        s1[i] = ic1;
        s2[i] = ic2;
        const float next1 = (m11[i] * ic1 - m12[i] * ic2) + u1[i];
        const float next2 = (m12[i] * ic1 + m22[i] * ic2) + u2[i];
        ic1 = next1;
        ic2 = next2;
    }
    filter.ic1 = ic1;
    filter.ic2 = ic2;
    for (int i = 0; i < n; ++i)
    {
        const int c = Moving ? i : 0;
        const float d = x[i] - s2[i];
        bp[i] = a1[c] * s1[i] + a2[c] * d;
        lp[i] = s2[i] + a2[c] * s1[i] + a3[c] * d;
    }
}

// The waveforms read at a phase: TameShapes for phases in [0, 1], ExactShapes
// (the oscillators' own formulas) for any. Both give the same bits where
// both apply.
struct TameShapes
{
    static float sine (float p) noexcept { return sineInRange (p); }
    static float triangle (float p) noexcept { return triangleAt (p); }
    static float saw (float p, float dt) noexcept { return sawAt (p, dt); }
    static float pulse (float p, float dt, float width) noexcept { return pulseAt (p, dt, width); }
};

struct ExactShapes
{
    static float sine (float p) noexcept { return oscSine (p, 0.0f); }
    static float triangle (float p) noexcept { return oscTriangle (p, 0.0f); }
    static float saw (float p, float dt) noexcept { return oscSaw (p, dt); }
    static float pulse (float p, float dt, float width) noexcept { return oscPulse (p, dt, width); }
};

// One piece's samples, stage by stage.
struct BassPiece
{
    float pluck[kPiece], velocity[kPiece], freq[kPiece], amp[kPiece];
    float incA[kPiece], incB[kPiece], incC[kPiece];
    float atA[kPiece], atB[kPiece], atC[kPiece];
    float signal[kPiece], afterFilter[kPiece], bp[kPiece], lp[kPiece];
};

// The oscillators' mix at each sample of a piece, before any filter: what
// the oscillators give once their phases are known.
template <int32_t Mode, typename Shapes>
void mixOscillators (BassPiece& b, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        if constexpr (Mode == SubBass)
            b.signal[i] = 0.9f * Shapes::sine (b.atA[i]) + 0.12f * Shapes::triangle (b.atB[i]);
        else if constexpr (Mode == ReeseBass)
            b.signal[i] = 0.5f * (Shapes::saw (b.atA[i], b.incA[i]) + Shapes::saw (b.atB[i], b.incB[i]))
                          + 0.5f * Shapes::sine (b.atC[i]);
        else if constexpr (Mode == RubberWahBass)
            b.signal[i] = 0.7f * Shapes::saw (b.atA[i], b.incA[i]) + 0.4f * Shapes::pulse (b.atB[i], b.incB[i], 0.35f);
        else if constexpr (Mode == SlapBass)
        {
            // The sine joins after the filter.
            b.signal[i] = 0.6f * Shapes::saw (b.atA[i], b.incA[i]) + 0.3f * Shapes::pulse (b.atB[i], b.incA[i], 0.25f);
            b.afterFilter[i] = 0.4f * Shapes::sine (b.atC[i]);
        }
        else if constexpr (Mode == FmBass)
            b.signal[i] = Shapes::sine (b.atA[i]);
    }
}

// What a run moves, copied out of the voice for the run (where it can stay
// in registers) and back after it.
struct RunState
{
    float freq, ampHold, phaseA, phaseB, phaseC, phaseD;
    AdEnvelope pluckEnv, velEnv;

    explicit RunState (const BassVoice& v) noexcept
        : freq (v.freq), ampHold (v.ampHold), phaseA (v.phaseA), phaseB (v.phaseB), phaseC (v.phaseC), phaseD (v.phaseD),
          pluckEnv (v.pluckEnv), velEnv (v.velEnv)
    {
    }

    void storeTo (BassVoice& v) const noexcept
    {
        v.freq = freq;
        v.ampHold = ampHold;
        v.phaseA = phaseA;
        v.phaseB = phaseB;
        v.phaseC = phaseC;
        v.phaseD = phaseD;
        v.pluckEnv = pluckEnv;
        v.velEnv = velEnv;
    }
};

// A voice whose gate is closed and whose release has run down to exactly 0
// gives exactly 0, whatever its oscillators do: signal x 0. Only what the
// next note starts from moves on, the frequency, the phases and the
// envelopes, each as the full sample moves it. The modes whose oscillators
// feed a filter have nothing more to leave out (the filter's states are what
// the next note starts from), so only SUB and FM BASS take this way: SUB
// through subIdle, FM BASS through its full run, which leaves out its carrier.
bool idlesCheaply (const BassVoice& v, int32_t mode) noexcept
{
    return ! v.gateOpen && v.ampHold == 0.0f && (mode == SubBass || mode == FmBass);
}

void subIdle (BassVoice& v, const BassSettings& s, float* __restrict out, int numSamples) noexcept
{
    const float glideCoef = v.glideMemo (-1.0f / ((s.bassGlide * 0.15f + 0.002f) * v.sampleRate), expOf);
    const float secondsPerSample = 1.0f / v.sampleRate;
    const float target = v.targetFreq;
    RunState state (v);
    float &freq = state.freq, &phaseA = state.phaseA, &phaseB = state.phaseB;
    AdEnvelope &pluckEnv = state.pluckEnv, &velEnv = state.velEnv;
    const auto turn = [&] (float dt) {
        advancePhase (phaseA, dt);
        advancePhase (phaseB, 2.0f * dt);
    };
    // Long after the last note the envelopes are idle and the glide has
    // arrived: neither moves any more, and only the phases turn.
    const bool idleStage = pluckEnv.stage == AdStage::Idle && velEnv.stage == AdStage::Idle;
    if (idleStage && freq == target)
    {
        const float dt = freq * secondsPerSample;
        for (int i = 0; i < numSamples; ++i)
            turn (dt);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            pluckEnv.next();
            velEnv.next();
            freq = (1.0f - glideCoef) * (target - freq) + freq;
            turn (freq * secondsPerSample);
        }
    }
    std::fill (out, out + numSamples, 0.0f);
    state.storeTo (v);
}

template <int32_t Mode>
void bassRun (BassVoice& v, const BassSettings& s, float* __restrict out, int numSamples) noexcept
{
    if constexpr (Mode == SubBass)
        if (idlesCheaply (v, Mode))
        {
            subIdle (v, s, out, numSamples);
            return;
        }
    const bool silent = Mode == FmBass && idlesCheaply (v, Mode);
    if (numSamples <= 0)
        return;
    constexpr bool filtered = Mode == ReeseBass || Mode == RubberWahBass || Mode == SlapBass;
    constexpr bool followsEnvelope = Mode == RubberWahBass || Mode == SlapBass;
    constexpr bool sounds = Mode >= SubBass && Mode < kNumBassModes;
    const float sr = v.sampleRate;
    const float secondsPerSample = 1.0f / sr;
    const float detune = s.bassDetune * 0.012f + 1.0f;
    const float inverseDetune = 1.0f / detune;
    const bool driven = s.bassDrive > 0.01f;
    const float driveGain = s.bassDrive * 5.0f + 1.0f, driveLevel = 1.0f / (s.bassDrive + 1.0f);
    const float glideCoef = v.glideMemo (-1.0f / ((s.bassGlide * 0.15f + 0.002f) * sr), expOf);
    const float releaseCoef = v.gateOpen ? 1.0f : v.releaseMemo (-1.0f / (sr * 0.06f), expOf); // 60 ms release
    const float target = v.targetFreq;
    if constexpr (Mode == ReeseBass)
        v.filter.setup (s.bassCut * 1800.0f + 120.0f, 0.9f, sr);

    // The state a run moves, in registers.
    RunState state (v);
    float &freq = state.freq, &ampHold = state.ampHold;
    float &phaseA = state.phaseA, &phaseB = state.phaseB, &phaseC = state.phaseC, &phaseD = state.phaseD;
    AdEnvelope &pluckEnv = state.pluckEnv, &velEnv = state.velEnv;
    Svf filter = v.filter;

    BassPiece b;
    float a1[followsEnvelope ? kPiece : 1], a2[followsEnvelope ? kPiece : 1], a3[followsEnvelope ? kPiece : 1];
    for (int from = 0; from < numSamples; from += kPiece)
    {
        const int n = std::min (kPiece, numSamples - from);
        // The envelopes and the release, side by side.
        if (v.gateOpen)
        {
            ampHold = 1.0f;
            for (int i = 0; i < n; ++i)
            {
                b.pluck[i] = pluckEnv.next();
                b.velocity[i] = velEnv.next();
                b.amp[i] = 1.0f;
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                b.pluck[i] = pluckEnv.next();
                b.velocity[i] = velEnv.next();
                ampHold *= releaseCoef;
                b.amp[i] = ampHold;
            }
        }
        // The glide, until it stands still: once a step leaves the pitch
        // where it was, every later one does too.
        {
            int i = 0;
            for (; i < n; ++i)
            {
                const float next = (1.0f - glideCoef) * (target - freq) + freq;
                b.freq[i] = next;
                if (next == freq)
                    break;
                freq = next;
            }
            for (; i < n; ++i)
                b.freq[i] = freq;
        }
        if constexpr (! sounds)
        {
            std::fill (out + from, out + from + n, 0.0f);
            continue;
        }

        // The phases, oscillator by oscillator.
        bool tame = true;
        if constexpr (Mode == SubBass)
        {
            for (int i = 0; i < n; ++i)
            {
                b.incA[i] = b.freq[i] * secondsPerSample;
                b.incB[i] = 2.0f * b.incA[i];
            }
            tame = phasesOf<2> ({ &phaseA, &phaseB }, { b.incA, b.incB }, { b.atA, b.atB }, n);
        }
        else if constexpr (Mode == ReeseBass)
        {
            for (int i = 0; i < n; ++i)
            {
                const float dt = b.freq[i] * secondsPerSample;
                b.incA[i] = dt * detune;
                b.incB[i] = dt * inverseDetune;
                b.incC[i] = dt * 0.5f;
            }
            tame = phasesOf<3> ({ &phaseA, &phaseB, &phaseC }, { b.incA, b.incB, b.incC }, { b.atA, b.atB, b.atC }, n);
        }
        else if constexpr (Mode == RubberWahBass)
        {
            // The pitch dips by up to 9 % as the note starts.
            for (int i = 0; i < n; ++i)
            {
                b.incA[i] = b.freq[i] * (1.0f - 0.09f * b.pluck[i]) * secondsPerSample;
                b.incB[i] = b.incA[i] / 2.0f;
            }
            tame = phasesOf<2> ({ &phaseA, &phaseB }, { b.incA, b.incB }, { b.atA, b.atB }, n);
        }
        else if constexpr (Mode == SlapBass)
        {
            // The pitch kicks up by up to 5 % as the note starts.
            for (int i = 0; i < n; ++i)
                b.incA[i] = b.freq[i] * (1.0f + 0.05f * b.pluck[i]) * secondsPerSample;
            tame = phasesOf<3> ({ &phaseA, &phaseB, &phaseC }, { b.incA, b.incA, b.incA }, { b.atA, b.atB, b.atC }, n);
        }
        else if constexpr (Mode == FmBass)
        {
            // The modulator, then the carrier, which it nudges before each
            // sample is read.
            for (int i = 0; i < n; ++i)
                b.incB[i] = 2.0f * (b.freq[i] * secondsPerSample);
            if (phasesOf<1> ({ &phaseD }, { b.incB }, { b.atB }, n))
                for (int i = 0; i < n; ++i)
                    b.incC[i] = sineInRange (b.atB[i]);
            else
                for (int i = 0; i < n; ++i)
                    b.incC[i] = sineOfTurns (b.atB[i]);
            for (int i = 0; i < n; ++i)
                b.incC[i] *= (b.velocity[i] * 4.0f * s.bassWah + 1.0f) * 0.02f;
            float p = phaseA;
            int outside = 0;
            for (int i = 0; i < n; ++i)
            {
                advancePhase (p, b.incC[i]);
                b.atA[i] = p;
                outside |= ! inUnit (p);
                advancePhase (p, b.freq[i] * secondsPerSample);
            }
            phaseA = p;
            tame = outside == 0;
        }
        if (silent)
        {
            std::fill (out + from, out + from + n, 0.0f);
            continue;
        }
        if (tame)
            mixOscillators<Mode, TameShapes> (b, n);
        else
            mixOscillators<Mode, ExactShapes> (b, n);

        float* const o = out + from;
        if constexpr (Mode == ReeseBass)
        {
            const float fixed[3] = { filter.a1, filter.a2, filter.a3 };
            filterPiece<false> (filter, b.signal, &fixed[0], &fixed[1], &fixed[2], b.bp, o, n);
        }
        else if constexpr (followsEnvelope)
        {
            filterCoefficients<Mode> (s, b.velocity, sr, a1, a2, a3, n);
            filterPiece<true> (filter, b.signal, a1, a2, a3, b.bp, b.lp, n);
            for (int i = 0; i < n; ++i)
            {
                if constexpr (Mode == RubberWahBass)
                    o[i] = 0.6f * b.lp[i] + 1.1f * b.bp[i];
                else
                    o[i] = b.lp[i] + b.afterFilter[i];
            }
        }
        else
        {
            std::copy (b.signal, b.signal + n, o);
        }
        for (int i = 0; i < n; ++i)
            o[i] *= b.amp[i];
        if (driven)
            for (int i = 0; i < n; ++i)
                o[i] = softClip (driveGain * o[i]) * driveLevel;
    }

    state.storeTo (v);
    if constexpr (filtered)
        v.filter = filter;
    // Leaves the filter as setting it up every sample would have.
    if constexpr (followsEnvelope)
    {
        v.filter.use ({ a1[0], a2[0], a3[0] }); // any: the setup below replaces them
        v.filter.setup (cutoffBase<Mode> * fastExp2 (cutoffExponent<Mode> (s, b.velocity[(numSamples - 1) % kPiece])),
                        cutoffQ<Mode> (s), sr);
    }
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
