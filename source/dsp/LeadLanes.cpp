// The lead voices' per-sample work, eight voices at a time. Compiled once per
// instruction set by Highway and chosen at run time, so the plug-in runs on
// any x86-64 processor and uses the wide registers where they exist.
#include "dsp/LeadLanes.h"

#include "dsp/FastExp2.h"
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

HWY_INLINE V Sine (D d, V& phase, V increment)
{
    const V out = SineOfPhase (d, phase);
    Advance (d, phase, increment);
    return out;
}

// The oscillators take the increment's reciprocal, which several of them can
// share.
HWY_INLINE V Saw (D d, V& phase, V dt, V invDt)
{
    const V out = hn::Set (d, 2.0f) * phase - hn::Set (d, 1.0f) - BlepResidual (d, phase, dt, invDt);
    Advance (d, phase, dt);
    return out;
}

HWY_INLINE V Pulse (D d, V& phase, V dt, V invDt, V width)
{
    const V shifted = phase + hn::Set (d, 1.0f) - width;
    const V wrapped = shifted - hn::Trunc (shifted); // fmod (x, 1), exactly
    const V out = hn::IfThenElse (hn::Lt (phase, width), hn::Set (d, 1.0f), hn::Set (d, -1.0f))
                  + BlepResidual (d, phase, dt, invDt) - BlepResidual (d, wrapped, dt, invDt);
    Advance (d, phase, dt);
    return out;
}

struct Coefs
{
    V a1, a2, a3;
};

// tan (angle) for an angle in [0, pi/2), as fastTan makes it. The reflection
// divides only when some lane needs it.
HWY_INLINE V Tangent (D d, V angle)
{
    const M reflect = hn::Gt (angle, hn::Set (d, 0.78539816339744830962f));
    const bool anyReflected = ! hn::AllFalse (d, reflect);
    const V y = anyReflected ? hn::IfThenElse (reflect, hn::Set (d, 1.57079632679489661923f) - angle, angle) : angle;
    const V z = y * y;
    V t = hn::Set (d, kTanTerms[0]);
    for (int i = 1; i < 6; ++i)
        t = t * z + hn::Set (d, kTanTerms[i]);
    t = t * z * y + y;
    return anyReflected ? hn::IfThenElse (reflect, hn::Set (d, 1.0f) / t, t) : t;
}

// The tick's coefficients for a cut-off whose frequency, limited as
// Svf::tangentFor limits it, times piOverRate is the tangent's angle.
HWY_INLINE Coefs LowPassCoefsOver (D d, V frequency, V damping, V sampleRate, V piOverRate)
{
    const V f = hn::Min (hn::Max (frequency, hn::Set (d, 10.0f)), hn::Set (d, 0.45f) * sampleRate);
    const V g = Tangent (d, f * piOverRate);
    const V b1 = hn::Set (d, 1.0f) / (hn::Set (d, 1.0f) + g * (g + damping));
    const V b2 = g * b1;
    return { b1, b2, g * b2 };
}

// The filter's coefficients for a cut-off, as Svf::coefficientsFor makes them.
HWY_INLINE Coefs LowPassCoefs (D d, V frequency, V damping, V sampleRate)
{
    const V f = hn::Min (hn::Max (frequency, hn::Set (d, 10.0f)), hn::Set (d, 0.45f) * sampleRate);
    const V g = Tangent (d, hn::Set (d, 3.14159265358979323846f) * f / sampleRate);
    const V b1 = hn::Set (d, 1.0f) / (hn::Set (d, 1.0f) + g * (g + damping));
    const V b2 = g * b1;
    return { b1, b2, g * b2 };
}

// 2^x as fastExp2 makes it, for the small powers of a pitch ratio.
HWY_INLINE V Exp2 (D d, V x)
{
    x = hn::Min (hn::Max (x, hn::Set (d, -125.0f)), hn::Set (d, 126.0f));
    const V round = hn::Set (d, 12582912.0f); // 1.5 x 2^23: adding it rounds to a whole number
    const V whole = (x + round) - round;
    const V r = x - whole;
    V p = hn::Set (d, kExp2Terms[0]);
    for (int i = 1; i < 8; ++i)
        p = p * r + hn::Set (d, kExp2Terms[i]);
    const DI di;
    const auto bits = hn::ShiftLeft<23> (hn::ConvertTo (di, whole) + hn::Set (di, 127));
    return p * hn::BitCast (d, bits);
}

// A lane's slowly moving values: see planLeadLanes.
struct Control
{
    V ratio, wobble;
    Coefs filters[3];
};

// Every lane's slowly moving values n samples after its next one, worked out
// by the formulas themselves from the lane's clocks as they stand before that
// sample (its time step taken, its vibrato not moved).
HWY_INLINE Control ControlAt (D d, const LeadLanes& L, size_t b, const LeadSettings& s, float n)
{
    const V one = hn::Set (d, 1.0f), zero = hn::Zero (d);
    const V sr = hn::Load (d, L.sampleRate + b);
    const V steps = hn::Set (d, n);
    const V t = hn::Load (d, L.time + b) + one / sr + steps / sr;
    const V vibTurns = hn::Load (d, L.vibPhase + b) + steps * (hn::Set (d, 5.2f) / sr);
    const V vib = SineOfTurns (d, vibTurns);
    const V fade = hn::Min (one, t * hn::Set (d, 4.0f));
    Control c { Exp2 (d, (hn::Set (d, s.pitchBend * 2.0f) + vib * hn::Set (d, s.leadVib) * fade * hn::Set (d, 0.6f)) / hn::Set (d, 12.0f)),
                zero,
                { { zero, zero, zero }, { zero, zero, zero }, { zero, zero, zero } } };
    const V B = hn::Set (d, s.leadBright);
    switch (s.leadMode)
    {
        case VelvetEp:
            c.wobble = SineOfTurns (d, hn::Set (d, 4.5f) * t);
            break;
        case AnalogHaze:
        {
            const V drift = SineOfTurns (d, hn::Set (d, 0.7f / 6.2831853071795864769f) * t);
            c.filters[0] = LowPassCoefs (d, B * hn::Set (d, 4000.0f) + hn::Set (d, 300.0f) + hn::Set (d, 600.0f) * drift,
                                         hn::Set (d, 1.0f / 0.8f), sr);
            break;
        }
        case VoxFormant:
        {
            // The vowel opens from further along during the first 120 ms.
            const V lfo = SineOfTurns (d, hn::Set (d, 0.8f) * t);
            const V early = hn::Set (d, 0.12f);
            const V opening = hn::IfThenElseZero (hn::Lt (t, early), hn::Set (d, 2.0f) * (early - t));
            V pos = hn::Set (d, 0.18f) * lfo + hn::Set (d, s.leadVowel) + opening;
            pos = hn::Min (hn::Max (pos, zero), hn::Set (d, 0.999f)) * hn::Set (d, 4.0f);
            const V row = hn::Trunc (pos); // 0 .. 3, and the next row is 1 .. 4
            const V frac = pos - row;
            const M past[3] = { hn::Ge (row, one), hn::Ge (row, hn::Set (d, 2.0f)), hn::Ge (row, hn::Set (d, 3.0f)) };
            const float q[3] = { 9.0f, 11.0f, 13.0f };
            for (int i = 0; i < 3; ++i)
            {
                V from = hn::Set (d, kVowelTable[0][i]), to = hn::Set (d, kVowelTable[1][i]);
                for (int k = 0; k < 3; ++k)
                {
                    from = hn::IfThenElse (past[k], hn::Set (d, kVowelTable[k + 1][i]), from);
                    to = hn::IfThenElse (past[k], hn::Set (d, kVowelTable[k + 2][i]), to);
                }
                c.filters[i] = LowPassCoefs (d, from + (to - from) * frac, hn::Set (d, 1.0f / q[i]), sr);
            }
            break;
        }
        case BrainSquare:
            c.wobble = hn::Set (d, 0.35f) * SineOfTurns (d, hn::Set (d, s.leadVib * 6.0f + 0.5f) * t) + hn::Set (d, 0.5f);
            break;
        default:
            break;
    }
    return c;
}

void PlanLeadLanes (LeadLanes& L, const LeadSettings& s, int length, bool onlyUnplanned)
{
    const D d;
    const V idle = hn::Set (d, stageValue (LeadStage::Idle));
    const V mode = hn::Set (d, static_cast<float> (s.leadMode));
    const V per = hn::Set (d, 1.0f / static_cast<float> (length));
    for (size_t b = 0; b < LeadLanes::kLanes; b += hn::Lanes (d))
    {
        const M fresh = hn::Ne (hn::Load (d, L.plannedMode + b), mode);
        M which = hn::Ne (hn::Load (d, L.stage + b), idle);
        if (onlyUnplanned)
            which = hn::And (which, fresh);
        if (hn::AllFalse (d, which))
            continue;

        Control from { hn::Load (d, L.plannedRatio + b), hn::Load (d, L.plannedWobble + b), {} };
        for (int f = 0; f < 3; ++f)
            from.filters[f] = { hn::Load (d, L.plannedCoef[f][0] + b), hn::Load (d, L.plannedCoef[f][1] + b),
                                hn::Load (d, L.plannedCoef[f][2] + b) };
        if (! hn::AllFalse (d, hn::And (which, fresh)))
        {
            const Control now = ControlAt (d, L, b, s, 0.0f);
            from.ratio = hn::IfThenElse (fresh, now.ratio, from.ratio);
            from.wobble = hn::IfThenElse (fresh, now.wobble, from.wobble);
            for (int f = 0; f < 3; ++f)
            {
                from.filters[f].a1 = hn::IfThenElse (fresh, now.filters[f].a1, from.filters[f].a1);
                from.filters[f].a2 = hn::IfThenElse (fresh, now.filters[f].a2, from.filters[f].a2);
                from.filters[f].a3 = hn::IfThenElse (fresh, now.filters[f].a3, from.filters[f].a3);
            }
        }
        const Control to = ControlAt (d, L, b, s, static_cast<float> (length));

        // A value's ramp: it starts from `start` and moves by its step each sample.
        const auto ramp = [&] (V start, V end, float* value, float* step, float* planned) {
            hn::BlendedStore (start, which, d, value + b);
            hn::BlendedStore ((end - start) * per, which, d, step + b);
            hn::BlendedStore (end, which, d, planned + b);
        };
        ramp (from.ratio, to.ratio, L.ratio, L.ratioStep, L.plannedRatio);
        ramp (from.wobble, to.wobble, L.wobble, L.wobbleStep, L.plannedWobble);
        for (int f = 0; f < 3; ++f)
        {
            ramp (from.filters[f].a1, to.filters[f].a1, L.coef[f][0], L.coefStep[f][0], L.plannedCoef[f][0]);
            ramp (from.filters[f].a2, to.filters[f].a2, L.coef[f][1], L.coefStep[f][1], L.plannedCoef[f][1]);
            ramp (from.filters[f].a3, to.filters[f].a3, L.coef[f][2], L.coefStep[f][2], L.plannedCoef[f][2]);
        }
        hn::BlendedStore (mode, which, d, L.plannedMode + b);
    }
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

// One block of lanes in registers, every row of LeadLanes in one of two
// parts: the rows a run only reads (fixed for a note, or for the ramps'
// length), held const so that no run can move them, and the rows it moves,
// kept at its end.
struct Fixed
{
    V velocity, sampleRate, targetFreq;
    V attackStep, decayFactor, sustain, releaseFactor;
    V modPeak, modAttackStep, modDecayFactor;
    V ratioStep, wobbleStep, coefStep[3][3];
};
struct Moving
{
    V freq, time, vibPhase, phase[4];
    V level, stage, modLevel, modStage;
    V ic1[4], ic2[4];
    VU noise;
    V quantHeld, quantCount;
    V ratio, wobble, coef[3][3];
};
static_assert ((sizeof (Fixed) + sizeof (Moving)) / sizeof (V) == offsetof (LeadLanes, glideKeep) / sizeof (LeadLanes::Row),
               "a register for every row of the lanes");

template <typename F>
HWY_INLINE void ForEachFixedRow (Fixed& r, const LeadLanes& L, size_t b, F&& f)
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
    f (r.ratioStep, L.ratioStep + b);
    f (r.wobbleStep, L.wobbleStep + b);
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c)
            f (r.coefStep[k][c], L.coefStep[k][c] + b);
}

// Each moving row with its register: the one list that loading and storing
// both follow, so no row can be moved without being kept.
template <typename F>
HWY_INLINE void ForEachMovingRow (Moving& r, LeadLanes& L, size_t b, F&& f)
{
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
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c)
            f (r.coef[k][c], L.coef[k][c] + b);
}

HWY_INLINE Fixed LoadFixed (const LeadLanes& L, size_t b)
{
    Fixed r;
    ForEachFixedRow (r, L, b, [] (V& v, const float* row) { v = hn::Load (D(), row); });
    return r;
}

HWY_INLINE Moving LoadMoving (LeadLanes& L, size_t b)
{
    Moving r;
    ForEachMovingRow (r, L, b, [] (auto& v, const auto* row) {
        const hn::DFromV<std::decay_t<decltype (v)>> dv;
        v = hn::Load (dv, row);
    });
    return r;
}

// Keeps the lanes in `which`; every other lane stays as it was.
HWY_INLINE void StoreMoving (Moving& r, LeadLanes& L, size_t b, M which)
{
    ForEachMovingRow (r, L, b, [which] (auto& v, auto* row) {
        const hn::DFromV<std::decay_t<decltype (v)>> dv;
        hn::BlendedStore (v, hn::RebindMask (dv, which), dv, row);
    });
}

// An envelope's stage as one step that serves every stage:
//   next = level * keep + (goal - level) * approach + rise,
// which is the stage's own formula exactly, the other terms being exact ones
// and zeros. The stage has run its course once next >= high or next < low;
// that rare sample goes through the stages' own rules (Settle).
struct Segment
{
    V keep, approach, goal, rise, high, low;
};

HWY_INLINE V Step (const Segment& g, V level) { return level * g.keep + (g.goal - level) * g.approach + g.rise; }
HWY_INLINE M Ends (const Segment& g, V next) { return hn::Or (hn::Ge (next, g.high), hn::Lt (next, g.low)); }

HWY_INLINE V StageIs (D d, V stage, LeadStage s) { return hn::VecFromMask (d, hn::Eq (stage, hn::Set (d, stageValue (s)))); }

// The amplitude envelope: attack up to 1, decay towards the sustain level
// (settled within 0.0001 of it), sustain, release down to 0.00001.
HWY_INLINE Segment AmpSegment (D d, V stage, const Fixed& k)
{
    const V zero = hn::Zero (d), one = hn::Set (d, 1.0f), inf = hn::Inf (d);
    const M attacking = hn::MaskFromVec (StageIs (d, stage, LeadStage::Attack));
    const M decaying = hn::MaskFromVec (StageIs (d, stage, LeadStage::Decay));
    const M sustaining = hn::MaskFromVec (StageIs (d, stage, LeadStage::Sustain));
    const M releasing = hn::MaskFromVec (StageIs (d, stage, LeadStage::Release));
    Segment g { one, hn::IfThenElseZero (decaying, k.decayFactor), k.sustain, hn::IfThenElseZero (attacking, k.attackStep),
                hn::IfThenElse (attacking, one, inf), hn::Neg (inf) };
    // From above: the decay starts at the peak, 1, and the sustain lies below.
    g.low = hn::IfThenElse (decaying, k.sustain + hn::Set (d, 0.0001f), g.low);
    g.keep = hn::IfThenElse (sustaining, zero, g.keep);
    g.rise = hn::IfThenElse (sustaining, k.sustain, g.rise);
    g.keep = hn::IfThenElse (releasing, k.releaseFactor, g.keep);
    g.low = hn::IfThenElse (releasing, hn::Set (d, 0.00001f), g.low);
    return g;
}

// The timbre envelope: attack up to its peak, decay down to 0.00001.
HWY_INLINE Segment ModSegment (D d, V stage, const Fixed& k)
{
    const V zero = hn::Zero (d), one = hn::Set (d, 1.0f), inf = hn::Inf (d);
    const M attacking = hn::MaskFromVec (StageIs (d, stage, LeadStage::Attack));
    const M decaying = hn::MaskFromVec (StageIs (d, stage, LeadStage::Decay));
    return { hn::IfThenElse (decaying, k.modDecayFactor, one),
             zero,
             zero,
             hn::IfThenElseZero (attacking, k.modAttackStep),
             hn::IfThenElse (attacking, k.modPeak, inf),
             hn::IfThenElse (decaying, hn::Set (d, 0.00001f), hn::Neg (inf)) };
}

// The sample on which a stage ran its course, by the stages' own rules: the
// lanes in `amp` have just left their amplitude stage, those in `mod` their
// timbre stage.
HWY_INLINE void Settle (D d, Moving& r, const Fixed& k, M amp, M mod)
{
    const V zero = hn::Zero (d), one = hn::Set (d, 1.0f);
    const V decay = hn::Set (d, stageValue (LeadStage::Decay));
    const V idle = hn::Set (d, stageValue (LeadStage::Idle));
    const M peaked = hn::And (amp, hn::MaskFromVec (StageIs (d, r.stage, LeadStage::Attack)));
    const M settled = hn::And (amp, hn::MaskFromVec (StageIs (d, r.stage, LeadStage::Decay)));
    const M ended = hn::And (amp, hn::MaskFromVec (StageIs (d, r.stage, LeadStage::Release)));
    r.level = hn::IfThenElse (peaked, one, r.level);
    r.level = hn::IfThenElse (ended, zero, r.level);
    r.stage = hn::IfThenElse (peaked, decay, r.stage);
    r.stage = hn::IfThenElse (settled, hn::Set (d, stageValue (LeadStage::Sustain)), r.stage);
    r.stage = hn::IfThenElse (ended, idle, r.stage);

    const M modPeaked = hn::And (mod, hn::MaskFromVec (StageIs (d, r.modStage, LeadStage::Attack)));
    const M modEnded = hn::And (mod, hn::MaskFromVec (StageIs (d, r.modStage, LeadStage::Decay)));
    r.modLevel = hn::IfThenElse (modPeaked, k.modPeak, r.modLevel);
    r.modLevel = hn::IfThenElse (modEnded, zero, r.modLevel);
    r.modStage = hn::IfThenElse (modPeaked, decay, r.modStage);
    r.modStage = hn::IfThenElse (modEnded, idle, r.modStage);
}

// How much of a run its lanes need, decided once at the run's start. Every
// shortcut drops only terms that are exact zeros or values that stay put,
// so each variant makes the very samples and states the full one makes.
enum class Quiet
{
    // Some envelope moves.
    None,
    // Every sounding lane is held: its level stands still (see StandsStill)
    // and, in a mode with a timbre envelope, that envelope stands still at 0.
    // Nothing rises, falls or ends during the run, and the terms the timbre
    // envelope scales vanish.
    Held,
    // Held at a level of 0: the lanes are silent, but their oscillators and
    // filters run on, as a note taken again starts from the filters' states
    // (the phases start afresh).
    Silent,
};

// The modes with a timbre envelope.
constexpr bool hasTimbre (int mode) { return mode == VelvetEp || mode == MusicBox || mode == RaveStab || mode == GlassBell; }

// A lane's envelope stands still when its next step gives its level again
// without ending the stage: a sustain, or a decay that has come so close to
// its sustain that a step no longer moves the float (it then never settles).
HWY_INLINE M StandsStill (const Segment& g, V level)
{
    const V next = Step (g, level);
    return hn::AndNot (Ends (g, next), hn::Eq (next, level));
}

template <int Mode>
HWY_INLINE Quiet QuietOf (D d, const Moving& r, const Fixed& k, M active)
{
    const V zero = hn::Zero (d);
    M held = StandsStill (AmpSegment (d, r.stage, k), r.level);
    if constexpr (hasTimbre (Mode))
        held = hn::And (held, hn::And (StandsStill (ModSegment (d, r.modStage, k), r.modLevel), hn::Eq (r.modLevel, zero)));
    if (! hn::AllFalse (d, hn::AndNot (held, active)))
        return Quiet::None;
    return hn::AllFalse (d, hn::AndNot (hn::Eq (r.level, zero), active)) ? Quiet::Silent : Quiet::Held;
}

template <int Mode, Quiet Q>
HWY_INLINE void RenderRun (LeadLanes& L, size_t b, const Fixed& k, Moving& r, M active, float* HWY_RESTRICT outs, int numSamples)
{
    const D d;
    const DI di;
    const V zero = hn::Zero (d), one = hn::Set (d, 1.0f);
    const V idle = hn::Set (d, stageValue (LeadStage::Idle));
    constexpr bool moving = Q == Quiet::None;
    constexpr bool timbre = hasTimbre (Mode) && moving; // the timbre envelope may be above 0
    constexpr bool heard = Q != Quiet::Silent;

    const V spp = one / k.sampleRate;
    const V vibStep = hn::Set (d, 5.2f) * spp;
    const V glideKeep = hn::Set (d, L.glideKeep);
    const V B = hn::Set (d, L.bright), Dt = hn::Set (d, L.detune), vib = hn::Set (d, L.vibrato);
    const Coefs squareCoef { hn::Set (d, L.squareCoef[0]), hn::Set (d, L.squareCoef[1]), hn::Set (d, L.squareCoef[2]) };
    V& ph0 = r.phase[0];
    V& ph1 = r.phase[1];
    V& ph2 = r.phase[2];
    V& ph3 = r.phase[3];
    // The detuned saws' ratios and their reciprocals, and the angle of a
    // filter's tangent per hertz, fixed for the run.
    const V hazeDetune = Dt * hn::Set (d, 0.01f) + one, invHazeDetune = one / hazeDetune;
    const V stabDetune = Dt * hn::Set (d, 0.012f) + one, invStabDetune = one / stabDetune;
    const V piOverRate = hn::Set (d, 3.14159265358979323846f) / k.sampleRate;
    Segment ampSegment {}, modSegment {};
    if constexpr (moving)
    {
        ampSegment = AmpSegment (d, r.stage, k);
        modSegment = ModSegment (d, r.modStage, k);
    }
    // RAVE STAB's cut-off follows the timbre envelope: once that has ended,
    // it stands still, and so do its coefficients.
    Coefs stabCoef {};
    if constexpr (Mode == RaveStab && ! timbre)
        stabCoef = LowPassCoefsOver (d, B * hn::Set (d, 5000.0f) * hn::Set (d, 0.3f) + hn::Set (d, 500.0f), hn::Set (d, 1.0f / 1.2f),
                                     k.sampleRate, piOverRate);

    for (int i = 0; i < numSamples; ++i)
    {
        r.time = r.time + spp;
        Advance (d, r.vibPhase, vibStep);
        r.freq = glideKeep * (k.targetFreq - r.freq) + r.freq;

        bool stagesEnd = false;
        if constexpr (moving)
        {
            r.level = Step (ampSegment, r.level);
            const M ampEnds = Ends (ampSegment, r.level);
            M modEnds = hn::FirstN (d, 0);
            if constexpr (timbre)
            {
                r.modLevel = Step (modSegment, r.modLevel);
                modEnds = Ends (modSegment, r.modLevel);
            }
            stagesEnd = ! hn::AllFalse (d, hn::Or (ampEnds, modEnds));
            if (HWY_UNLIKELY (stagesEnd))
            {
                Settle (d, r, k, ampEnds, modEnds);
                ampSegment = AmpSegment (d, r.stage, k);
                modSegment = ModSegment (d, r.modStage, k);
            }
        }
        const V level = r.level;
        const V m = r.modLevel;

        const V dt = r.ratio * r.freq * spp;
        V out = zero;

        if constexpr (Mode == VelvetEp)
        {
            const V mod = Sine (d, ph1, dt);
            if constexpr (timbre)
            {
                const V tine = Sine (d, ph2, hn::Set (d, 14.0f) * dt);
                Advance (d, ph0, dt * mod * (B * hn::Set (d, 2.5f) + hn::Set (d, 0.8f)) * (m + hn::Set (d, 0.3f)) * hn::Set (d, 0.5f));
                const V body = Sine (d, ph0, dt);
                out = (hn::Set (d, 0.25f) * vib * r.wobble + one) * (hn::Set (d, 0.8f) * body + hn::Set (d, 0.15f) * tine * m * B);
            }
            else
            {
                // The tine is silent; only its phase moves on.
                Advance (d, ph2, hn::Set (d, 14.0f) * dt);
                Advance (d, ph0, dt * mod * (B * hn::Set (d, 2.5f) + hn::Set (d, 0.8f)) * hn::Set (d, 0.3f) * hn::Set (d, 0.5f));
                if constexpr (heard)
                    out = (hn::Set (d, 0.25f) * vib * r.wobble + one) * (hn::Set (d, 0.8f) * Sine (d, ph0, dt));
                else
                    Advance (d, ph0, dt);
            }
        }
        else if constexpr (Mode == AnalogHaze)
        {
            // One division for the three saws' reciprocals.
            const V invDt = one / dt;
            const V sub = Saw (d, ph2, dt / hn::Set (d, 2.0f), hn::Set (d, 2.0f) * invDt);
            const V s1 = Saw (d, ph1, dt * invHazeDetune, invDt * hazeDetune);
            const V s0 = Saw (d, ph0, dt * hazeDetune, invDt * invHazeDetune);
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
            const V invDt = one / dt;
            const V saw = Saw (d, ph0, dt, invDt);
            const V pulse = Pulse (d, ph1, dt, invDt, hn::Set (d, 0.15f));
            const V source = hn::Set (d, 0.4f) * pulse + hn::Set (d, 0.6f) * saw + hn::Set (d, 0.04f) * n;
            V bands[3];
            for (int f = 0; f < 3; ++f)
                bands[f] = Tick (d, r.ic1[f + 1], r.ic2[f + 1], CoefsOf (r.coef[f]), source).bp;
            out = hn::Set (d, 1.6f) * ((B * hn::Set (d, 0.6f) + hn::Set (d, 0.4f)) * bands[2] + hn::Set (d, 1.4f) * bands[0] + bands[1]);
        }
        else if constexpr (Mode == MusicBox)
        {
            const V upperStep = (Dt * hn::Set (d, 0.003f) + one) * hn::Set (d, 4.0f) * dt;
            if constexpr (timbre)
            {
                const V mod = Sine (d, ph1, hn::Set (d, 3.5f) * dt);
                Advance (d, ph0, dt * (hn::Set (d, 1.2f) * mod * m));
                const V upper = Sine (d, ph2, upperStep);
                out = hn::Set (d, 0.2f) * upper * m + hn::Set (d, 0.8f) * Sine (d, ph0, dt);
            }
            else
            {
                // No modulation and no upper partial: their phases move on.
                Advance (d, ph1, hn::Set (d, 3.5f) * dt);
                Advance (d, ph2, upperStep);
                if constexpr (heard)
                    out = hn::Set (d, 0.8f) * Sine (d, ph0, dt);
                else
                    Advance (d, ph0, dt);
            }
        }
        else if constexpr (Mode == BrainSquare)
        {
            // Each pulse divides for itself: its quantiser turns the smallest
            // change of an edge into a whole step now and then.
            const V dt1 = (Dt * hn::Set (d, 0.004f) + one) * hn::Set (d, 2.0f) * dt;
            const V p0 = Pulse (d, ph0, dt, one / dt, r.wobble);
            const V p1 = Pulse (d, ph1, dt1, one / dt1, hn::Set (d, 0.5f));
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
            // One division for the four saws' reciprocals.
            const V invDt = one / dt;
            const V s1 = Saw (d, ph1, dt * stabDetune, invDt * invStabDetune);
            const V s0 = Saw (d, ph0, dt, invDt);
            const V s2 = Saw (d, ph2, dt * invStabDetune, invDt * stabDetune);
            const V s3 = Saw (d, ph3, hn::Set (d, 2.0f) * dt, hn::Set (d, 0.5f) * invDt);
            const V x = hn::Set (d, 0.3f) * (s1 + s0 + s2 + hn::Set (d, 0.4f) * s3);
            if constexpr (timbre)
            {
                // The envelope's corners are sharp enough that a ramp across
                // them is heard: this filter follows it every sample.
                const V cutoff = B * hn::Set (d, 5000.0f) * (m + hn::Set (d, 0.3f)) + hn::Set (d, 500.0f);
                const Coefs c = LowPassCoefsOver (d, cutoff, hn::Set (d, 1.0f / 1.2f), k.sampleRate, piOverRate);
                out = Tick (d, r.ic1[0], r.ic2[0], c, x).lp;
            }
            else
                out = Tick (d, r.ic1[0], r.ic2[0], stabCoef, x).lp;
        }
        else if constexpr (Mode == GlassBell)
        {
            if constexpr (timbre)
            {
                const V mod = Sine (d, ph1, hn::Set (d, 3.5f) * dt);
                Advance (d, ph0, dt * (mod * m * (B * hn::Set (d, 3.0f) + one)));
                out = hn::Set (d, 0.8f) * Sine (d, ph0, dt);
            }
            else
            {
                // No modulation: its phase moves on.
                Advance (d, ph1, hn::Set (d, 3.5f) * dt);
                if constexpr (heard)
                    out = hn::Set (d, 0.8f) * Sine (d, ph0, dt);
                else
                    Advance (d, ph0, dt);
            }
        }

        r.ratio = r.ratio + k.ratioStep;
        r.wobble = r.wobble + k.wobbleStep;
        constexpr int ramped = Mode == VoxFormant ? 3 : (Mode == AnalogHaze ? 1 : 0);
        for (int f = 0; f < ramped; ++f)
            for (int c = 0; c < 3; ++c)
                r.coef[f][c] = r.coef[f][c] + k.coefStep[f][c];

        // A silent run leaves its rows at 0.
        if constexpr (heard)
            hn::Store (hn::IfThenElseZero (active, out * level * k.velocity), d, outs + i * LeadLanes::kLanes + b);

        if (HWY_UNLIKELY (stagesEnd))
        {
            const M stillActive = hn::Ne (r.stage, idle);
            const M ended = hn::AndNot (stillActive, active);
            if (! hn::AllFalse (d, ended))
            {
                StoreMoving (r, L, b, ended);
                active = hn::And (active, stillActive);
                if (hn::AllFalse (d, active))
                    return;
            }
        }
    }
    StoreMoving (r, L, b, active);
}

// The modes whose silence saves work beyond the envelopes': those without a
// filter, whose output is all a silent lane skips.
constexpr bool silenceSaves (int mode) { return mode == VelvetEp || mode == MusicBox || mode == GlassBell; }

template <int Mode>
HWY_INLINE void RenderBlock (LeadLanes& L, size_t b, float* HWY_RESTRICT outs, int numSamples)
{
    const D d;
    const Fixed k = LoadFixed (L, b);
    Moving r = LoadMoving (L, b);
    // The lanes that sound. Only they are kept at the end; a lane that falls
    // idle is kept at its last sample. Idle lanes are worked out along with
    // the others (it costs nothing extra) but never heard nor kept.
    const M active = hn::Ne (r.stage, hn::Set (d, stageValue (LeadStage::Idle)));
    if (hn::AllFalse (d, active))
        return;
    switch (QuietOf<Mode> (d, r, k, active))
    {
        case Quiet::None:   RenderRun<Mode, Quiet::None> (L, b, k, r, active, outs, numSamples); break;
        case Quiet::Held:   RenderRun<Mode, Quiet::Held> (L, b, k, r, active, outs, numSamples); break;
        case Quiet::Silent: RenderRun<Mode, silenceSaves (Mode) ? Quiet::Silent : Quiet::Held> (L, b, k, r, active, outs, numSamples); break;
    }
}

template <int Mode>
HWY_NOINLINE void RenderMode (LeadLanes& L, float* HWY_RESTRICT sum, int numSamples)
{
    const D d;
    constexpr int kRun = 32;
    HWY_ALIGN float outs[kRun * LeadLanes::kLanes];
    for (int from = 0; from < numSamples; from += kRun)
    {
        const int n = std::min (kRun, numSamples - from);
        // A lane block that falls silent leaves its rows at 0.
        for (int x = 0; x < n * LeadLanes::kLanes; x += static_cast<int> (hn::Lanes (d)))
            hn::Store (hn::Zero (d), d, outs + x);
        for (size_t b = 0; b < LeadLanes::kLanes; b += hn::Lanes (d))
            RenderBlock<Mode> (L, b, outs, n);
        AddRowSums (outs, sum + from, n);
    }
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
    std::fill (std::begin (plannedMode), std::end (plannedMode), -1.0f);
}

HWY_EXPORT (RenderLeadLanes);
HWY_EXPORT (PlanLeadLanes);

void planLeadLanes (LeadLanes& lanes, const LeadSettings& settings, int length, bool onlyUnplanned) noexcept
{
    HWY_DYNAMIC_DISPATCH (PlanLeadLanes) (lanes, settings, length, onlyUnplanned);
}

const float kVowelTable[5][3] = {
    { 730.0f, 1090.0f, 2440.0f },
    { 530.0f, 1840.0f, 2480.0f },
    { 270.0f, 2290.0f, 3010.0f },
    { 570.0f, 840.0f, 2410.0f },
    { 300.0f, 870.0f, 2240.0f },
};

void renderLeadLanes (LeadLanes& lanes, int32_t mode, float* sum, int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (RenderLeadLanes) (lanes, mode, sum, numSamples);
}
} // namespace korvelle
#endif
