// The lead voices' per-sample work, eight voices at a time. Compiled once per
// instruction set by Highway and chosen at run time, so the plug-in runs on
// any x86-64 processor and uses the wide registers where they exist.
#include "dsp/LeadLanes.h"

#include "dsp/FastSine.h"
#include "dsp/FastTan.h"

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

struct Filter
{
    V ic1, ic2;
};

struct Coefs
{
    V a1, a2, a3;
};

// The filter's coefficients for a cut-off, as Svf::coefficientsFor makes them.
HWY_INLINE Coefs LowPassCoefs (D d, V frequency, V damping, float sampleRate)
{
    const V f = hn::Min (hn::Max (frequency, hn::Set (d, 10.0f)), hn::Set (d, 0.45f * sampleRate));
    const V angle = hn::Set (d, 3.14159265358979323846f) * f / hn::Set (d, sampleRate);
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

HWY_INLINE FilterOut Tick (D d, Filter& f, const Coefs& c, V x)
{
    const V two = hn::Set (d, 2.0f);
    const V diff = x - f.ic2;
    const V bp = c.a1 * f.ic1 + c.a2 * diff;
    const V lp = f.ic2 + c.a2 * f.ic1 + c.a3 * diff;
    f.ic1 = two * bp - f.ic1;
    f.ic2 = two * lp - f.ic2;
    return { bp, lp };
}

template <int Mode>
HWY_INLINE void RenderBlock (LeadLanes& L, size_t b, float* HWY_RESTRICT sum, int numSamples)
{
    const D d;
    const DU du;
    const DI di;
    const V zero = hn::Zero (d), one = hn::Set (d, 1.0f);

    M active = hn::Gt (hn::Load (d, L.active + b), zero);
    if (hn::AllFalse (d, active))
        return;

    const V velocity = hn::Load (d, L.velocity + b);
    const V spp = hn::Load (d, L.secondsPerSample + b);
    const V targetFreq = hn::Load (d, L.targetFreq + b);
    V freq = hn::Load (d, L.freq + b);
    V time = hn::Load (d, L.time + b), vibPhase = hn::Load (d, L.vibPhase + b);
    const V vibStep = hn::Load (d, L.vibStep + b);
    V ph0 = hn::Load (d, L.phase[0] + b), ph1 = hn::Load (d, L.phase[1] + b);
    V ph2 = hn::Load (d, L.phase[2] + b), ph3 = hn::Load (d, L.phase[3] + b);
    V level = hn::Load (d, L.level + b), stage = hn::Load (d, L.stage + b);
    const V attackStep = hn::Load (d, L.attackStep + b), decayFactor = hn::Load (d, L.decayFactor + b);
    const V sustain = hn::Load (d, L.sustain + b), releaseFactor = hn::Load (d, L.releaseFactor + b);
    V modLevel = hn::Load (d, L.modLevel + b), modStage = hn::Load (d, L.modStage + b);
    const V modPeak = hn::Load (d, L.modPeak + b), modAttack = hn::Load (d, L.modAttackStep + b);
    const V modDecay = hn::Load (d, L.modDecayFactor + b);
    Filter filters[4];
    for (int f = 0; f < 4; ++f)
        filters[f] = { hn::Load (d, L.ic1[f] + b), hn::Load (d, L.ic2[f] + b) };
    auto noise = hn::Load (du, L.noise + b);
    V quantHeld = hn::Load (d, L.quantHeld + b), quantCount = hn::Load (d, L.quantCount + b);
    V ratio = hn::Load (d, L.ratio + b), wobble = hn::Load (d, L.wobble + b);
    const V ratioStep = hn::Load (d, L.ratioStep + b), wobbleStep = hn::Load (d, L.wobbleStep + b);
    Coefs coef[3], coefStep[3];
    for (int f = 0; f < 3; ++f)
    {
        coef[f] = { hn::Load (d, L.coef[f][0] + b), hn::Load (d, L.coef[f][1] + b), hn::Load (d, L.coef[f][2] + b) };
        coefStep[f] = { hn::Load (d, L.coefStep[f][0] + b), hn::Load (d, L.coefStep[f][1] + b),
                        hn::Load (d, L.coefStep[f][2] + b) };
    }

    const V glideKeep = hn::Set (d, L.glideKeep);
    const V B = hn::Set (d, L.bright), Dt = hn::Set (d, L.detune), vib = hn::Set (d, L.vibrato);
    const Coefs squareCoef { hn::Set (d, L.squareCoef[0]), hn::Set (d, L.squareCoef[1]), hn::Set (d, L.squareCoef[2]) };

    for (int i = 0; i < numSamples; ++i)
    {
        time = time + spp;
        Advance (d, vibPhase, vibStep);
        freq = glideKeep * (targetFreq - freq) + freq;

        // The envelope: every stage's next value, then the one this stage takes.
        {
            const M attacking = hn::Eq (stage, one);
            const M decaying = hn::Eq (stage, hn::Set (d, 2.0f));
            const M sustaining = hn::Eq (stage, hn::Set (d, 3.0f));
            const M releasing = hn::Eq (stage, hn::Set (d, 4.0f));
            const V risen = level + attackStep;
            const M peaked = hn::And (attacking, hn::Ge (risen, one));
            const V decayed = level + decayFactor * (sustain - level);
            const M settled = hn::And (decaying, hn::Lt (hn::Abs (decayed - sustain), hn::Set (d, 0.0001f)));
            const V released = level * releaseFactor;
            const M ended = hn::And (releasing, hn::Lt (released, hn::Set (d, 0.00001f)));
            level = hn::IfThenElse (attacking, hn::IfThenElse (peaked, one, risen), level);
            level = hn::IfThenElse (decaying, decayed, level);
            level = hn::IfThenElse (sustaining, sustain, level);
            level = hn::IfThenElse (releasing, hn::IfThenElseZero (hn::Not (ended), released), level);
            stage = hn::IfThenElse (peaked, hn::Set (d, 2.0f), stage);
            stage = hn::IfThenElse (settled, hn::Set (d, 3.0f), stage);
            stage = hn::IfThenElse (ended, zero, stage);
        }

        const V dt = ratio * freq * spp;
        V out = zero;
        V m = modLevel;
        if constexpr (Mode == 0 || Mode == 3 || Mode == 5 || Mode == 6)
        {
            const M attacking = hn::Eq (modStage, one);
            const M decaying = hn::Eq (modStage, hn::Set (d, 2.0f));
            const V risen = modLevel + modAttack;
            const M peaked = hn::And (attacking, hn::Ge (risen, modPeak));
            const V decayed = modLevel * modDecay;
            const M ended = hn::And (decaying, hn::Lt (decayed, hn::Set (d, 0.00001f)));
            m = hn::IfThenElse (attacking, hn::IfThenElse (peaked, modPeak, risen), modLevel);
            m = hn::IfThenElse (decaying, hn::IfThenElseZero (hn::Not (ended), decayed), m);
            V nextStage = hn::IfThenElse (peaked, hn::Set (d, 2.0f), modStage);
            nextStage = hn::IfThenElse (ended, zero, nextStage);
            modLevel = hn::IfThenElse (active, m, modLevel);
            modStage = hn::IfThenElse (active, nextStage, modStage);
        }

        if constexpr (Mode == 0) // VELVET EP
        {
            const V mod = Sine (d, ph1, dt);
            const V tine = Sine (d, ph2, hn::Set (d, 14.0f) * dt);
            Advance (d, ph0, dt * mod * (B * hn::Set (d, 2.5f) + hn::Set (d, 0.8f)) * (m + hn::Set (d, 0.3f)) * hn::Set (d, 0.5f));
            const V body = Sine (d, ph0, dt);
            out = (hn::Set (d, 0.25f) * vib * wobble + one) * (hn::Set (d, 0.8f) * body + hn::Set (d, 0.15f) * tine * m * B);
        }
        else if constexpr (Mode == 1) // ANALOG HAZE
        {
            const V sub = Saw (d, ph2, dt / hn::Set (d, 2.0f));
            const V w = Dt * hn::Set (d, 0.01f) + one;
            const V s1 = Saw (d, ph1, dt / w);
            const V s0 = Saw (d, ph0, dt * w);
            const V x = hn::Set (d, 0.4f) * (s1 + s0 + hn::Set (d, 0.5f) * sub);
            Filter f = filters[0];
            out = Tick (d, f, coef[0], x).lp;
            filters[0].ic1 = hn::IfThenElse (active, f.ic1, filters[0].ic1);
            filters[0].ic2 = hn::IfThenElse (active, f.ic2, filters[0].ic2);
        }
        else if constexpr (Mode == 2) // VOX FORMANT
        {
            auto next = noise;
            next = hn::Xor (next, hn::ShiftLeft<13> (next));
            next = hn::Xor (next, hn::ShiftRight<17> (next));
            next = hn::Xor (next, hn::ShiftLeft<5> (next));
            noise = hn::IfThenElse (hn::RebindMask (du, active), next, noise);
            const V unit = hn::ConvertTo (d, hn::BitCast (di, hn::ShiftRight<8> (next))) * hn::Set (d, 1.0f / 16777216.0f);
            const V n = unit * hn::Set (d, 2.0f) - one;
            const V saw = Saw (d, ph0, dt);
            const V pulse = Pulse (d, ph1, dt, hn::Set (d, 0.15f));
            const V source = hn::Set (d, 0.4f) * pulse + hn::Set (d, 0.6f) * saw + hn::Set (d, 0.04f) * n;
            V bands[3];
            for (int f = 0; f < 3; ++f)
            {
                Filter g = filters[f + 1];
                bands[f] = Tick (d, g, coef[f], source).bp;
                filters[f + 1].ic1 = hn::IfThenElse (active, g.ic1, filters[f + 1].ic1);
                filters[f + 1].ic2 = hn::IfThenElse (active, g.ic2, filters[f + 1].ic2);
            }
            out = hn::Set (d, 1.6f) * ((B * hn::Set (d, 0.6f) + hn::Set (d, 0.4f)) * bands[2] + hn::Set (d, 1.4f) * bands[0] + bands[1]);
        }
        else if constexpr (Mode == 3) // MUSIC BOX
        {
            const V mod = Sine (d, ph1, hn::Set (d, 3.5f) * dt);
            Advance (d, ph0, dt * (hn::Set (d, 1.2f) * mod * m));
            const V upper = Sine (d, ph2, (Dt * hn::Set (d, 0.003f) + one) * hn::Set (d, 4.0f) * dt);
            out = hn::Set (d, 0.2f) * upper * m + hn::Set (d, 0.8f) * Sine (d, ph0, dt);
        }
        else if constexpr (Mode == 4) // BRAIN SQUARE
        {
            const V p0 = Pulse (d, ph0, dt, wobble);
            const V p1 = Pulse (d, ph1, (Dt * hn::Set (d, 0.004f) + one) * hn::Set (d, 2.0f) * dt, hn::Set (d, 0.5f));
            const V x = hn::Set (d, 0.6f) * p0 + hn::Set (d, 0.25f) * p1;
            Filter f = filters[0];
            const V y = Tick (d, f, squareCoef, x).lp;
            filters[0].ic1 = hn::IfThenElse (active, f.ic1, filters[0].ic1);
            filters[0].ic2 = hn::IfThenElse (active, f.ic2, filters[0].ic2);
            const V count = quantCount + one;
            const M hold = hn::Ge (count, hn::Set (d, 3.0f));
            const V held = RoundHalfAway (d, hn::Set (d, 24.0f) * y) / hn::Set (d, 24.0f);
            quantHeld = hn::IfThenElse (hn::And (active, hold), held, quantHeld);
            quantCount = hn::IfThenElse (active, hn::IfThenElse (hold, zero, count), quantCount);
            out = y + hn::Set (d, 0.5f) * (quantHeld - y);
        }
        else if constexpr (Mode == 5) // RAVE STAB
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
            const Coefs c = LowPassCoefs (d, cutoff, hn::Set (d, 1.0f / 1.2f), L.sampleRate);
            Filter f = filters[0];
            out = Tick (d, f, c, x).lp;
            filters[0].ic1 = hn::IfThenElse (active, f.ic1, filters[0].ic1);
            filters[0].ic2 = hn::IfThenElse (active, f.ic2, filters[0].ic2);
        }
        else if constexpr (Mode == 6) // GLASS BELL
        {
            const V mod = Sine (d, ph1, hn::Set (d, 3.5f) * dt);
            Advance (d, ph0, dt * (mod * m * (B * hn::Set (d, 3.0f) + one)));
            out = hn::Set (d, 0.8f) * Sine (d, ph0, dt);
        }

        ratio = ratio + ratioStep;
        wobble = wobble + wobbleStep;
        constexpr int ramped = Mode == 2 ? 3 : (Mode == 1 ? 1 : 0);
        for (int f = 0; f < ramped; ++f)
        {
            coef[f].a1 = coef[f].a1 + coefStep[f].a1;
            coef[f].a2 = coef[f].a2 + coefStep[f].a2;
            coef[f].a3 = coef[f].a3 + coefStep[f].a3;
        }

        out = hn::IfThenElseZero (active, out * level * velocity);
        sum[i] += hn::GetLane (hn::SumOfLanes (d, out));
        active = hn::And (active, hn::Ne (stage, zero));
        if (hn::AllFalse (d, active))
            break;
    }

    hn::Store (hn::IfThenElseZero (active, one), d, L.active + b);
    hn::Store (freq, d, L.freq + b);
    hn::Store (time, d, L.time + b);
    hn::Store (vibPhase, d, L.vibPhase + b);
    hn::Store (ph0, d, L.phase[0] + b);
    hn::Store (ph1, d, L.phase[1] + b);
    hn::Store (ph2, d, L.phase[2] + b);
    hn::Store (ph3, d, L.phase[3] + b);
    hn::Store (level, d, L.level + b);
    hn::Store (stage, d, L.stage + b);
    hn::Store (modLevel, d, L.modLevel + b);
    hn::Store (modStage, d, L.modStage + b);
    for (int f = 0; f < 4; ++f)
    {
        hn::Store (filters[f].ic1, d, L.ic1[f] + b);
        hn::Store (filters[f].ic2, d, L.ic2[f] + b);
    }
    hn::Store (noise, du, L.noise + b);
    hn::Store (quantHeld, d, L.quantHeld + b);
    hn::Store (quantCount, d, L.quantCount + b);
    hn::Store (ratio, d, L.ratio + b);
    hn::Store (wobble, d, L.wobble + b);
    for (int f = 0; f < 3; ++f)
    {
        hn::Store (coef[f].a1, d, L.coef[f][0] + b);
        hn::Store (coef[f].a2, d, L.coef[f][1] + b);
        hn::Store (coef[f].a3, d, L.coef[f][2] + b);
    }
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
        case 0: RenderMode<0> (L, sum, numSamples); break;
        case 1: RenderMode<1> (L, sum, numSamples); break;
        case 2: RenderMode<2> (L, sum, numSamples); break;
        case 3: RenderMode<3> (L, sum, numSamples); break;
        case 4: RenderMode<4> (L, sum, numSamples); break;
        case 5: RenderMode<5> (L, sum, numSamples); break;
        case 6: RenderMode<6> (L, sum, numSamples); break;
        default: RenderMode<-1> (L, sum, numSamples); break;
    }
}

} // namespace HWY_NAMESPACE
} // namespace korvelle
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace korvelle
{
HWY_EXPORT (RenderLeadLanes);

void renderLeadLanes (LeadLanes& lanes, int32_t mode, float* sum, int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (RenderLeadLanes) (lanes, mode, sum, numSamples);
}
} // namespace korvelle
#endif
