// The lead voices' per-sample work, eight voices at a time. Compiled once per
// instruction set by Highway and chosen at run time, so the plug-in runs on
// any x86-64 processor and uses the wide registers where they exist.
#include "dsp/LeadLanes.h"

#include "dsp/FastSine.h"
#include "dsp/FastTan.h"
#include "model/SoundModes.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/LeadLanes.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "dsp/LaneOscillators-inl.h"

HWY_BEFORE_NAMESPACE();
namespace korvelle
{
namespace HWY_NAMESPACE
{
using namespace lanes;
static_assert (LeadLanes::kLanes == 8, "a voice per lane");
using DU = hn::RebindToUnsigned<D>;
using DI = hn::RebindToSigned<D>;
using VU = hn::Vec<DU>;

// sin (2 pi p) as the scalar voices make it: folded onto a quarter turn, the
// same polynomial; phases outside [-0.5, 1.5) are first brought into a turn.
HWY_INLINE V SineOfTurns (D d, V p)
{
    const V half = hn::Set (d, 0.5f), one = hn::Set (d, 1.0f);
    const M inRange = hn::And (hn::Ge (p, hn::Neg (half)), hn::Lt (p, hn::Set (d, 1.5f)));
    p = hn::IfThenElse (inRange, p, p - hn::Floor (p));
    const V x = hn::IfThenElse (hn::Lt (p, half), p, p - one);
    const V a = hn::Abs (x);
    const V b = hn::Min (a, half - a);
    const V z = b * b;
    V r = hn::Set (d, kSineTerms[0]);
    for (int i = 1; i < 6; ++i)
        r = r * z + hn::Set (d, kSineTerms[i]);
    return hn::CopySign (r * b, x);
}

HWY_INLINE V Sine (D d, V& phase, V increment)
{
    const V out = SineOfTurns (d, phase);
    Advance (d, phase, increment);
    return out;
}

HWY_INLINE V Saw (D d, V& phase, V dt)
{
    const V out = hn::Set (d, 2.0f) * phase - hn::Set (d, 1.0f) - BlepResidual (d, phase, dt, hn::Set (d, 1.0f) / dt);
    Advance (d, phase, dt);
    return out;
}

HWY_INLINE V Pulse (D d, V& phase, V dt, V width)
{
    const V invDt = hn::Set (d, 1.0f) / dt;
    const V shifted = phase + hn::Set (d, 1.0f) - width;
    const V wrapped = shifted - hn::Trunc (shifted); // fmod (x, 1), exactly
    const V out = hn::IfThenElse (hn::Lt (phase, width), hn::Set (d, 1.0f), hn::Set (d, -1.0f))
                  + BlepResidual (d, phase, dt, invDt) - BlepResidual (d, wrapped, dt, invDt);
    Advance (d, phase, dt);
    return out;
}

// Halves away from zero, as roundHalfAway does for values below 2^23 in size.
HWY_INLINE V RoundHalfAway (D d, V x)
{
    const V t = hn::Trunc (x);
    const V diff = x - t;
    const V up = hn::IfThenElseZero (hn::Ge (diff, hn::Set (d, 0.5f)), hn::Set (d, 1.0f));
    const V down = hn::IfThenElseZero (hn::Le (diff, hn::Set (d, -0.5f)), hn::Set (d, 1.0f));
    return hn::CopySign (t + up - down, x);
}

struct Coefs
{
    V a1, a2, a3;
};

// The filter's coefficients for a cut-off, as Svf::coefficientsFor makes them.
HWY_INLINE Coefs LowPassCoefs (D d, V frequency, V damping, V sampleRate)
{
    const V f = hn::Min (hn::Max (frequency, hn::Set (d, 10.0f)), hn::Set (d, 0.45f) * sampleRate);
    const V angle = hn::Set (d, 3.14159265358979323846f) * f / sampleRate;
    const M reflect = hn::Gt (angle, hn::Set (d, 0.78539816339744830962f));
    const V y = hn::IfThenElse (reflect, hn::Set (d, 1.57079632679489661923f) - angle, angle);
    const V z = y * y;
    V t = hn::Set (d, kTanTerms[0]);
    for (int i = 1; i < 6; ++i)
        t = t * z + hn::Set (d, kTanTerms[i]);
    t = t * z * y + y;
    const V g = hn::IfThenElse (reflect, hn::Set (d, 1.0f) / t, t);
    const V b1 = hn::Set (d, 1.0f) / (hn::Set (d, 1.0f) + g * (g + damping));
    const V b2 = g * b1;
    return { b1, b2, g * b2 };
}

struct FilterOut
{
    V bp, lp;
};

// One tick of a filter whose integrator states are ic1 and ic2.
HWY_INLINE FilterOut Tick (D d, V& ic1, V& ic2, const Coefs& c, V x)
{
    const V two = hn::Set (d, 2.0f);
    const V diff = x - ic2;
    const V bp = c.a1 * ic1 + c.a2 * diff;
    const V lp = ic2 + c.a2 * ic1 + c.a3 * diff;
    ic1 = two * bp - ic1;
    ic2 = two * lp - ic2;
    return { bp, lp };
}

HWY_INLINE Coefs CoefsOf (const V (&c)[3]) { return { c[0], c[1], c[2] }; }

// One block of lanes in registers: every row of LeadLanes.
struct Rows
{
    V velocity, sampleRate, targetFreq;
    V attackStep, decayFactor, sustain, releaseFactor;
    V modPeak, modAttackStep, modDecayFactor;
    V freq, time, vibPhase, phase[4];
    V level, stage, modLevel, modStage;
    V ic1[4], ic2[4];
    VU noise;
    V quantHeld, quantCount;
    V ratio, wobble, ratioStep, wobbleStep;
    V coef[3][3], coefStep[3][3];
};
static_assert (sizeof (Rows) / sizeof (V) == offsetof (LeadLanes, glideKeep) / sizeof (LeadLanes::Row),
               "a register for every row of the lanes");

// Each row of the lanes with its register: the one list that loading and
// storing both follow, so no row can be moved without being kept.
template <typename F>
HWY_INLINE void ForEachRow (Rows& r, LeadLanes& L, size_t b, F&& f)
{
    f (r.velocity, L.velocity + b);
    f (r.sampleRate, L.sampleRate + b);
    f (r.targetFreq, L.targetFreq + b);
    f (r.attackStep, L.attackStep + b);
    f (r.decayFactor, L.decayFactor + b);
    f (r.sustain, L.sustain + b);
    f (r.releaseFactor, L.releaseFactor + b);
    f (r.modPeak, L.modPeak + b);
    f (r.modAttackStep, L.modAttackStep + b);
    f (r.modDecayFactor, L.modDecayFactor + b);
    f (r.freq, L.freq + b);
    f (r.time, L.time + b);
    f (r.vibPhase, L.vibPhase + b);
    for (int p = 0; p < 4; ++p)
        f (r.phase[p], L.phase[p] + b);
    f (r.level, L.level + b);
    f (r.stage, L.stage + b);
    f (r.modLevel, L.modLevel + b);
    f (r.modStage, L.modStage + b);
    for (int k = 0; k < 4; ++k)
    {
        f (r.ic1[k], L.ic1[k] + b);
        f (r.ic2[k], L.ic2[k] + b);
    }
    f (r.noise, L.noise + b);
    f (r.quantHeld, L.quantHeld + b);
    f (r.quantCount, L.quantCount + b);
    f (r.ratio, L.ratio + b);
    f (r.wobble, L.wobble + b);
    f (r.ratioStep, L.ratioStep + b);
    f (r.wobbleStep, L.wobbleStep + b);
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c)
        {
            f (r.coef[k][c], L.coef[k][c] + b);
            f (r.coefStep[k][c], L.coefStep[k][c] + b);
        }
}

HWY_INLINE Rows LoadRows (LeadLanes& L, size_t b)
{
    Rows r;
    ForEachRow (r, L, b, [] (auto& v, const auto* row) {
        const hn::DFromV<std::decay_t<decltype (v)>> dv;
        v = hn::Load (dv, row);
    });
    return r;
}

// Keeps the lanes in `which`; every other lane stays as it was.
HWY_INLINE void StoreRows (Rows& r, LeadLanes& L, size_t b, M which)
{
    ForEachRow (r, L, b, [which] (auto& v, auto* row) {
        const hn::DFromV<std::decay_t<decltype (v)>> dv;
        hn::BlendedStore (v, hn::RebindMask (dv, which), dv, row);
    });
}

template <int Mode>
HWY_INLINE void RenderBlock (LeadLanes& L, size_t b, float* HWY_RESTRICT sum, int numSamples)
{
    const D d;
    const DI di;
    const V zero = hn::Zero (d), one = hn::Set (d, 1.0f);
    const V idle = hn::Set (d, stageValue (LeadStage::Idle));
    const V attack = hn::Set (d, stageValue (LeadStage::Attack));
    const V decay = hn::Set (d, stageValue (LeadStage::Decay));
    const V sustainStage = hn::Set (d, stageValue (LeadStage::Sustain));
    const V release = hn::Set (d, stageValue (LeadStage::Release));

    Rows r = LoadRows (L, b);
    // The lanes that sound. Only they are kept at the end; a lane that falls
    // idle is kept at its last sample. Idle lanes are worked out along with
    // the others (it costs nothing extra) but never heard nor kept.
    M active = hn::Ne (r.stage, idle);
    if (hn::AllFalse (d, active))
        return;

    const V spp = one / r.sampleRate;
    const V vibStep = hn::Set (d, 5.2f) * spp;
    const V glideKeep = hn::Set (d, L.glideKeep);
    const V B = hn::Set (d, L.bright), Dt = hn::Set (d, L.detune), vib = hn::Set (d, L.vibrato);
    const Coefs squareCoef { hn::Set (d, L.squareCoef[0]), hn::Set (d, L.squareCoef[1]), hn::Set (d, L.squareCoef[2]) };
    V& ph0 = r.phase[0];
    V& ph1 = r.phase[1];
    V& ph2 = r.phase[2];
    V& ph3 = r.phase[3];
    V& level = r.level;
    V& stage = r.stage;

    for (int i = 0; i < numSamples; ++i)
    {
        r.time = r.time + spp;
        Advance (d, r.vibPhase, vibStep);
        r.freq = glideKeep * (r.targetFreq - r.freq) + r.freq;

        // The envelope: every stage's next value, then the one this stage takes.
        {
            const M attacking = hn::Eq (stage, attack);
            const M decaying = hn::Eq (stage, decay);
            const M sustaining = hn::Eq (stage, sustainStage);
            const M releasing = hn::Eq (stage, release);
            const V risen = level + r.attackStep;
            const M peaked = hn::And (attacking, hn::Ge (risen, one));
            const V decayed = level + r.decayFactor * (r.sustain - level);
            const M settled = hn::And (decaying, hn::Lt (hn::Abs (decayed - r.sustain), hn::Set (d, 0.0001f)));
            const V released = level * r.releaseFactor;
            const M ended = hn::And (releasing, hn::Lt (released, hn::Set (d, 0.00001f)));
            level = hn::IfThenElse (attacking, hn::IfThenElse (peaked, one, risen), level);
            level = hn::IfThenElse (decaying, decayed, level);
            level = hn::IfThenElse (sustaining, r.sustain, level);
            level = hn::IfThenElse (releasing, hn::IfThenElseZero (hn::Not (ended), released), level);
            stage = hn::IfThenElse (peaked, decay, stage);
            stage = hn::IfThenElse (settled, sustainStage, stage);
            stage = hn::IfThenElse (ended, idle, stage);
        }

        const V dt = r.ratio * r.freq * spp;
        V out = zero;
        V m = r.modLevel;
        if constexpr (Mode == VelvetEp || Mode == MusicBox || Mode == RaveStab || Mode == GlassBell)
        {
            const M attacking = hn::Eq (r.modStage, attack);
            const M decaying = hn::Eq (r.modStage, decay);
            const V risen = r.modLevel + r.modAttackStep;
            const M peaked = hn::And (attacking, hn::Ge (risen, r.modPeak));
            const V decayed = r.modLevel * r.modDecayFactor;
            const M ended = hn::And (decaying, hn::Lt (decayed, hn::Set (d, 0.00001f)));
            m = hn::IfThenElse (attacking, hn::IfThenElse (peaked, r.modPeak, risen), r.modLevel);
            m = hn::IfThenElse (decaying, hn::IfThenElseZero (hn::Not (ended), decayed), m);
            r.modStage = hn::IfThenElse (peaked, decay, r.modStage);
            r.modStage = hn::IfThenElse (ended, idle, r.modStage);
            r.modLevel = m;
        }

        if constexpr (Mode == VelvetEp)
        {
            const V mod = Sine (d, ph1, dt);
            const V tine = Sine (d, ph2, hn::Set (d, 14.0f) * dt);
            Advance (d, ph0, dt * mod * (B * hn::Set (d, 2.5f) + hn::Set (d, 0.8f)) * (m + hn::Set (d, 0.3f)) * hn::Set (d, 0.5f));
            const V body = Sine (d, ph0, dt);
            out = (hn::Set (d, 0.25f) * vib * r.wobble + one) * (hn::Set (d, 0.8f) * body + hn::Set (d, 0.15f) * tine * m * B);
        }
        else if constexpr (Mode == AnalogHaze)
        {
            const V sub = Saw (d, ph2, dt / hn::Set (d, 2.0f));
            const V w = Dt * hn::Set (d, 0.01f) + one;
            const V s1 = Saw (d, ph1, dt / w);
            const V s0 = Saw (d, ph0, dt * w);
            const V x = hn::Set (d, 0.4f) * (s1 + s0 + hn::Set (d, 0.5f) * sub);
            out = Tick (d, r.ic1[0], r.ic2[0], CoefsOf (r.coef[0]), x).lp;
        }
        else if constexpr (Mode == VoxFormant)
        {
            auto next = r.noise;
            next = hn::Xor (next, hn::ShiftLeft<13> (next));
            next = hn::Xor (next, hn::ShiftRight<17> (next));
            next = hn::Xor (next, hn::ShiftLeft<5> (next));
            r.noise = next;
            const V unit = hn::ConvertTo (d, hn::BitCast (di, hn::ShiftRight<8> (next))) * hn::Set (d, 1.0f / 16777216.0f);
            const V n = unit * hn::Set (d, 2.0f) - one;
            const V saw = Saw (d, ph0, dt);
            const V pulse = Pulse (d, ph1, dt, hn::Set (d, 0.15f));
            const V source = hn::Set (d, 0.4f) * pulse + hn::Set (d, 0.6f) * saw + hn::Set (d, 0.04f) * n;
            V bands[3];
            for (int f = 0; f < 3; ++f)
                bands[f] = Tick (d, r.ic1[f + 1], r.ic2[f + 1], CoefsOf (r.coef[f]), source).bp;
            out = hn::Set (d, 1.6f) * ((B * hn::Set (d, 0.6f) + hn::Set (d, 0.4f)) * bands[2] + hn::Set (d, 1.4f) * bands[0] + bands[1]);
        }
        else if constexpr (Mode == MusicBox)
        {
            const V mod = Sine (d, ph1, hn::Set (d, 3.5f) * dt);
            Advance (d, ph0, dt * (hn::Set (d, 1.2f) * mod * m));
            const V upper = Sine (d, ph2, (Dt * hn::Set (d, 0.003f) + one) * hn::Set (d, 4.0f) * dt);
            out = hn::Set (d, 0.2f) * upper * m + hn::Set (d, 0.8f) * Sine (d, ph0, dt);
        }
        else if constexpr (Mode == BrainSquare)
        {
            const V p0 = Pulse (d, ph0, dt, r.wobble);
            const V p1 = Pulse (d, ph1, (Dt * hn::Set (d, 0.004f) + one) * hn::Set (d, 2.0f) * dt, hn::Set (d, 0.5f));
            const V x = hn::Set (d, 0.6f) * p0 + hn::Set (d, 0.25f) * p1;
            const V y = Tick (d, r.ic1[0], r.ic2[0], squareCoef, x).lp;
            const V count = r.quantCount + one;
            const M hold = hn::Ge (count, hn::Set (d, 3.0f));
            const V held = RoundHalfAway (d, hn::Set (d, 24.0f) * y) / hn::Set (d, 24.0f);
            r.quantHeld = hn::IfThenElse (hold, held, r.quantHeld);
            r.quantCount = hn::IfThenElse (hold, zero, count);
            out = y + hn::Set (d, 0.5f) * (r.quantHeld - y);
        }
        else if constexpr (Mode == RaveStab)
        {
            const V w = Dt * hn::Set (d, 0.012f) + one;
            const V s1 = Saw (d, ph1, dt * w);
            const V s0 = Saw (d, ph0, dt);
            const V s2 = Saw (d, ph2, dt / w);
            const V s3 = Saw (d, ph3, hn::Set (d, 2.0f) * dt);
            const V x = hn::Set (d, 0.3f) * (s1 + s0 + s2 + hn::Set (d, 0.4f) * s3);
            // The envelope's corners are sharp enough that a ramp across them
            // is heard: this filter follows it every sample.
            const V cutoff = B * hn::Set (d, 5000.0f) * (m + hn::Set (d, 0.3f)) + hn::Set (d, 500.0f);
            const Coefs c = LowPassCoefs (d, cutoff, hn::Set (d, 1.0f / 1.2f), r.sampleRate);
            out = Tick (d, r.ic1[0], r.ic2[0], c, x).lp;
        }
        else if constexpr (Mode == GlassBell)
        {
            const V mod = Sine (d, ph1, hn::Set (d, 3.5f) * dt);
            Advance (d, ph0, dt * (mod * m * (B * hn::Set (d, 3.0f) + one)));
            out = hn::Set (d, 0.8f) * Sine (d, ph0, dt);
        }

        r.ratio = r.ratio + r.ratioStep;
        r.wobble = r.wobble + r.wobbleStep;
        constexpr int ramped = Mode == VoxFormant ? 3 : (Mode == AnalogHaze ? 1 : 0);
        for (int f = 0; f < ramped; ++f)
            for (int c = 0; c < 3; ++c)
                r.coef[f][c] = r.coef[f][c] + r.coefStep[f][c];

        out = hn::IfThenElseZero (active, out * level * r.velocity);
        sum[i] += hn::GetLane (hn::SumOfLanes (d, out));

        const M stillActive = hn::Ne (stage, idle);
        const M ended = hn::AndNot (stillActive, active);
        if (! hn::AllFalse (d, ended))
        {
            StoreRows (r, L, b, ended);
            active = hn::And (active, stillActive);
            if (hn::AllFalse (d, active))
                return;
        }
    }
    StoreRows (r, L, b, active);
}

template <int Mode>
HWY_NOINLINE void RenderMode (LeadLanes& L, float* HWY_RESTRICT sum, int numSamples)
{
    const D d;
    for (size_t b = 0; b < LeadLanes::kLanes; b += hn::Lanes (d))
        RenderBlock<Mode> (L, b, sum, numSamples);
}

void RenderLeadLanes (LeadLanes& L, int32_t mode, float* HWY_RESTRICT sum, int numSamples)
{
    switch (mode)
    {
        case VelvetEp:    RenderMode<VelvetEp> (L, sum, numSamples); break;
        case AnalogHaze:  RenderMode<AnalogHaze> (L, sum, numSamples); break;
        case VoxFormant:  RenderMode<VoxFormant> (L, sum, numSamples); break;
        case MusicBox:    RenderMode<MusicBox> (L, sum, numSamples); break;
        case BrainSquare: RenderMode<BrainSquare> (L, sum, numSamples); break;
        case RaveStab:    RenderMode<RaveStab> (L, sum, numSamples); break;
        case GlassBell:   RenderMode<GlassBell> (L, sum, numSamples); break;
        default:          RenderMode<-1> (L, sum, numSamples); break;
    }
}

} // namespace HWY_NAMESPACE
} // namespace korvelle
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace korvelle
{
// Lanes no note has used yet: silent, with ordinary values, so that working
// them out beside the sounding lanes meets nothing but plain numbers.
LeadLanes::LeadLanes() noexcept
{
    std::fill (std::begin (velocity), std::end (velocity), 1.0f);
    std::fill (std::begin (sampleRate), std::end (sampleRate), 48000.0f);
    std::fill (std::begin (targetFreq), std::end (targetFreq), 440.0f);
    std::fill (std::begin (freq), std::end (freq), 440.0f);
    std::fill (std::begin (sustain), std::end (sustain), 0.7f);
    std::fill (std::begin (decayFactor), std::end (decayFactor), 1.0f);
    std::fill (std::begin (releaseFactor), std::end (releaseFactor), 1.0f);
    std::fill (std::begin (modPeak), std::end (modPeak), 1.0f);
    std::fill (std::begin (modDecayFactor), std::end (modDecayFactor), 1.0f);
    std::fill (std::begin (ratio), std::end (ratio), 1.0f);
    std::fill (std::begin (noise), std::end (noise), 77u); // every voice's noise starts from the same seed
}

HWY_EXPORT (RenderLeadLanes);

void renderLeadLanes (LeadLanes& lanes, int32_t mode, float* sum, int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (RenderLeadLanes) (lanes, mode, sum, numSamples);
}
} // namespace korvelle
#endif
