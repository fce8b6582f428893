// Oscillator pieces shared by the kernels that run voices or oscillators side
// by side. Included once per instruction set (Highway's per-target header):
// hence the toggled guard instead of #pragma once.
#if defined(KORVELLE_DSP_LANE_OSCILLATORS_INL_H_) == defined(HWY_TARGET_TOGGLE)
    #ifdef KORVELLE_DSP_LANE_OSCILLATORS_INL_H_
        #undef KORVELLE_DSP_LANE_OSCILLATORS_INL_H_
    #else
        #define KORVELLE_DSP_LANE_OSCILLATORS_INL_H_
    #endif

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

} // namespace lanes
} // namespace HWY_NAMESPACE
} // namespace korvelle
HWY_AFTER_NAMESPACE();

#endif
