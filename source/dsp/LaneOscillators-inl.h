// Oscillator pieces shared by the kernels that run voices or oscillators side
// by side. Included once per instruction set (Highway's per-target header):
// hence the toggled guard instead of #pragma once.
#if defined(KORVELLE_DSP_LANE_OSCILLATORS_INL_H_) == defined(HWY_TARGET_TOGGLE)
    #ifdef KORVELLE_DSP_LANE_OSCILLATORS_INL_H_
        #undef KORVELLE_DSP_LANE_OSCILLATORS_INL_H_
    #else
        #define KORVELLE_DSP_LANE_OSCILLATORS_INL_H_
    #endif

    #include "dsp/FastSine.h"

    #include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace korvelle
{
namespace HWY_NAMESPACE
{
namespace lanes
{
namespace hn = hwy::HWY_NAMESPACE;

// Eight lanes: the lead's voices, or a hat's six oscillators and two spare.
using D = hn::CappedTag<float, 8>;
using V = hn::Vec<D>;
using M = hn::Mask<D>;

// One step on, wrapped into [0, 1]: for an increment within (-1, 1) exactly
// the single wrap of advancePhase (x - floor x is x - 1, x or x + 1 there,
// rounded alike). A larger one, which a very high note's upper partial can
// reach, only sheds whole turns that advancePhase would keep.
HWY_INLINE void Advance (D /* d */, V& phase, V increment)
{
    phase = phase + increment;
    phase = phase - hn::Floor (phase);
}

// sin (2 pi p) for a phase in [0, 1], where Advance keeps every phase, as
// sineOfTurns makes it: folded onto a quarter turn, the same polynomial.
HWY_INLINE V SineOfPhase (D d, V p)
{
    const V half = hn::Set (d, 0.5f);
    const V x = hn::IfThenElse (hn::Lt (p, half), p, p - hn::Set (d, 1.0f));
    const V a = hn::Abs (x);
    const V b = hn::Min (a, half - a);
    const V z = b * b;
    V r = hn::Set (d, kSineTerms[0]);
    for (int i = 1; i < 6; ++i)
        r = r * z + hn::Set (d, kSineTerms[i]);
    return hn::CopySign (r * b, x);
}

// sin (2 pi p) for any number of turns, as sineOfTurnsAnywhere makes it.
HWY_INLINE V SineOfTurns (D d, V p) { return SineOfPhase (d, p - hn::Floor (p)); }

// Halves away from zero, bit for bit as roundHalfAway does (from 2^23 on a
// value is whole already, and Trunc keeps it).
HWY_INLINE V RoundHalfAway (D d, V x)
{
    const V t = hn::Trunc (x);
    const V diff = x - t;
    const V up = hn::IfThenElseZero (hn::Ge (diff, hn::Set (d, 0.5f)), hn::Set (d, 1.0f));
    const V down = hn::IfThenElseZero (hn::Le (diff, hn::Set (d, -0.5f)), hn::Set (d, 1.0f));
    return hn::CopySign (t + up - down, x);
}

// The correction that removes most of the aliasing of a jump at phase 0, with
// the increment's reciprocal given.
HWY_INLINE V BlepResidual (D d, V t, V dt, V invDt)
{
    const V one = hn::Set (d, 1.0f), two = hn::Set (d, 2.0f);
    const V u1 = t * invDt;
    const V u2 = (t - one) * invDt;
    const V rising = two * u1 - u1 * u1 - one;
    const V falling = u2 * u2 + two * u2 + one;
    return hn::IfThenElse (hn::Lt (t, dt), rising, hn::IfThenElseZero (hn::Gt (t, one - dt), falling));
}

// Adds to sum[i] the eight lanes of row i of rows (eight aligned floats a
// row), for n rows. Summing across the lanes of one sample is slow; summing
// a register's worth of rows at once, in pairs of neighbours, takes a few
// shuffles per row. Every row is summed in the same order wherever a run
// happens to start or end: the last rows are padded with zeros rather than
// summed another way.
HWY_INLINE void AddRowSums (const float* HWY_RESTRICT rows, float* HWY_RESTRICT sum, int n)
{
    constexpr int kLanes = 8;
    #if HWY_TARGET == HWY_SCALAR
    for (int i = 0; i < n; ++i)
        for (int l = 0; l < kLanes; ++l)
            sum[i] += rows[i * kLanes + l];
    #else
    const D d;
    const int N = static_cast<int> (hn::Lanes (d));
    for (int i = 0; i < n; i += N)
    {
        // Row i + r folded into one register, then neighbours added in pairs
        // until register 0 holds the N sums in order.
        V folded[8];
        for (int r = 0; r < N; ++r)
        {
            folded[r] = hn::Zero (d);
            if (i + r < n)
                for (int part = 0; part < kLanes; part += N)
                    folded[r] = folded[r] + hn::Load (d, rows + (i + r) * kLanes + part);
        }
        for (int count = N; count > 1; count /= 2)
            for (int r = 0; r < count / 2; ++r)
                folded[r] = hn::ConcatEven (d, folded[2 * r + 1], folded[2 * r]) + hn::ConcatOdd (d, folded[2 * r + 1], folded[2 * r]);
        if (i + N <= n)
            hn::StoreU (hn::LoadU (d, sum + i) + folded[0], d, sum + i);
        else
        {
            HWY_ALIGN float sums[kLanes];
            hn::Store (folded[0], d, sums);
            for (int r = 0; i + r < n; ++r)
                sum[i + r] += sums[r];
        }
    }
    #endif
}

} // namespace lanes
} // namespace HWY_NAMESPACE
} // namespace korvelle
HWY_AFTER_NAMESPACE();

#endif
