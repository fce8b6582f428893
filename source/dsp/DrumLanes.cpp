// The drum voices' shaping passes, compiled once per instruction set by
// Highway and chosen at run time.
#include "dsp/DrumLanes.h"

#include <cstddef>

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this path again for each instruction set, so it has to name this very
// file. Everything up to HWY_AFTER_NAMESPACE is then compiled once per set, each time in a
// namespace of its own.
#define HWY_TARGET_INCLUDE "dsp/DrumLanes.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "dsp/LaneOscillators-inl.h"
#include "dsp/SoftClipLanes-inl.h"

// Turns on the current target's instructions for the functions below, until HWY_AFTER_NAMESPACE
// ends it.
HWY_BEFORE_NAMESPACE();
namespace korvelle
{
namespace HWY_NAMESPACE
{
using namespace lanes;

// blepResidual, dividing by the increment as it does.
HWY_INLINE V DividedBlepResidual (D d, V t, V dt)
{
    // t is in [0, 1). Dividing rounds once where a product with the reciprocal rounds twice, so
    // BlepResidual could differ in the last bit.
    const V one = hn::Set (d, 1.0f), two = hn::Set (d, 2.0f);
    const V u1 = t / dt;
    const V u2 = (t - one) / dt;
    const V rising = two * u1 - u1 * u1 - one;
    const V falling = u2 * u2 + two * u2 + one;
    // Both parabolas are worked out in every lane and one is picked. With dt = 0.1, t = 0.05 gives
    // u1 = 0.5 and -0.25. With dt = 0 neither test passes, so the result is 0 whatever the
    // divisions gave.
    return hn::IfThenElse (hn::Lt (t, dt), rising, hn::IfThenElseZero (hn::Gt (t, one - dt), falling));
}

// oscPulse's level at a phase in [0, 1), width one half.
HWY_INLINE V HalfPulse (D d, V phase, V dt)
{
    const V one = hn::Set (d, 1.0f), half = hn::Set (d, 0.5f);
    // The fall at one half becomes a jump at phase 0: phase 0.7 gives 1.2, wrapped to 0.2.
    const V shifted = phase + one - half;
    const V wrapped = hn::IfThenElse (hn::Ge (shifted, one), shifted - one, shifted); // wrapUnit
    const V square = hn::IfThenElse (hn::Lt (phase, half), one, hn::Set (d, -1.0f));
    // The rise's correction is added and the fall's taken away, as the jumps go opposite ways.
    return square + DividedBlepResidual (d, phase, dt) - DividedBlepResidual (d, wrapped, dt);
}

// Works in whole vectors, so the last may run past n: with 8 lanes, n = 13 touches 16 floats. D is
// capped at 8 lanes, which kDrumLaneRound covers. n must not be negative, since the cast would
// make it huge; 0 does nothing.
template <typename Shape>
HWY_INLINE void EachVector (int n, const Shape& shape)
{
    const D d;
    const size_t N = hn::Lanes (d);
    for (size_t i = 0; i < static_cast<size_t> (n); i += N)
        shape (d, i);
}

void ShapeKick (const float* HWY_RESTRICT phase, const float* HWY_RESTRICT click, const float* HWY_RESTRICT noise,
                const float* HWY_RESTRICT env, float drive, float* HWY_RESTRICT out, int n)
{
    EachVector (n, [&] (D d, size_t i) {
        const V c = hn::Load (d, click + i) * (hn::Load (d, noise + i) * hn::Set (d, 2.0f) - hn::Set (d, 1.0f));
        // SineOfTurns takes off whole turns, so this phase need not be wrapped.
        const V s = SineOfTurns (d, hn::Load (d, phase + i));
        const V x = (hn::Set (d, 1.6f) * s + c) * hn::Set (d, drive);
        // The envelope comes after the clip, so the decay lowers the level without changing how
        // hard the drive saturates.
        hn::Store (SoftClipLanes (d, x) * hn::Load (d, env + i), d, out + i);
    });
}

void ShapeSnare (const float* HWY_RESTRICT phase, const float* HWY_RESTRICT trianglePhase, const float* HWY_RESTRICT noise,
                 const float* HWY_RESTRICT env, bool clipped, float* HWY_RESTRICT out, int n)
{
    EachVector (n, [&] (D d, size_t i) {
        const V one = hn::Set (d, 1.0f);
        // Phase 0 gives 1, 0.25 gives 0 and 0.5 gives -1; the phase must already lie within one
        // turn.
        const V triangle = hn::Set (d, 4.0f) * hn::Abs (hn::Load (d, trianglePhase + i) - hn::Set (d, 0.5f)) - one;
        const V body = hn::Set (d, 0.6f) * SineOfTurns (d, hn::Load (d, phase + i)) + hn::Set (d, 0.25f) * triangle;
        // env scales the body alone; the noise must arrive with its own level applied.
        const V sum = hn::Load (d, noise + i) + body * hn::Load (d, env + i);
        hn::Store (clipped ? SoftClipLanes (d, hn::Set (d, 2.2f) * sum) : sum, d, out + i);
    });
}

void ShapeTom (const float* HWY_RESTRICT phase, const float* HWY_RESTRICT env, float* HWY_RESTRICT out, int n)
{
    EachVector (n, [&] (D d, size_t i) {
        hn::Store (SineOfTurns (d, hn::Load (d, phase + i)) * hn::Load (d, env + i), d, out + i);
    });
}

void ShapeRimInput (const float* HWY_RESTRICT phase, const float* HWY_RESTRICT noise, float increment,
                    float* HWY_RESTRICT out, int n)
{
    EachVector (n, [&] (D d, size_t i) {
        const V bipolar = hn::Load (d, noise + i) * hn::Set (d, 2.0f) - hn::Set (d, 1.0f);
        // HalfPulse does not wrap, so phases must be in [0, 1).
        const V pulse = HalfPulse (d, hn::Load (d, phase + i), hn::Set (d, increment));
        hn::Store (pulse + hn::Set (d, 0.4f) * bipolar, d, out + i);
    });
}

void ShapeCowbellInput (const float* HWY_RESTRICT phase1, const float* HWY_RESTRICT phase2, float increment1,
                        float increment2, float* HWY_RESTRICT out, int n)
{
    EachVector (n, [&] (D d, size_t i) {
        const V half = hn::Set (d, 0.5f);
        const V upper = HalfPulse (d, hn::Load (d, phase2 + i), hn::Set (d, increment2));
        const V lower = HalfPulse (d, hn::Load (d, phase1 + i), hn::Set (d, increment1));
        // At half level each, two agreeing pulses reach 1 and opposed ones cancel.
        hn::Store (half * upper + half * lower, d, out + i);
    });
}

void CrushEach (float* HWY_RESTRICT x, float step, float inverse, int n)
{
    EachVector (n, [&] (D d, size_t i) {
        // With step 4 and inverse 0.25, 0.375 becomes 1.5, rounds to 2 and returns as 0.5. The
        // inverse must match the step, or the level shifts. Works in place, padding included.
        hn::Store (RoundHalfAway (d, hn::Load (d, x + i) * hn::Set (d, step)) * hn::Set (d, inverse), d, x + i);
    });
}

} // namespace HWY_NAMESPACE
} // namespace korvelle
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace korvelle
{
// Each export builds a table of one kernel's versions, which HWY_DYNAMIC_DISPATCH indexes by the
// processor's abilities. HWY_ONCE keeps the tables and wrappers from being defined once per
// target.
HWY_EXPORT (ShapeKick);
HWY_EXPORT (ShapeSnare);
HWY_EXPORT (ShapeTom);
HWY_EXPORT (ShapeRimInput);
HWY_EXPORT (ShapeCowbellInput);
HWY_EXPORT (CrushEach);

// The kernels use aligned loads and restrict pointers, so out must not overlap an input.
void shapeKick (const float* phase, const float* click, const float* noise, const float* env, float drive, float* out,
                int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (ShapeKick) (phase, click, noise, env, drive, out, n);
}

void shapeSnare (const float* phase, const float* trianglePhase, const float* noise, const float* env, bool clipped,
                 float* out, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (ShapeSnare) (phase, trianglePhase, noise, env, clipped, out, n);
}

void shapeTom (const float* phase, const float* env, float* out, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (ShapeTom) (phase, env, out, n);
}

void shapeRimInput (const float* phase, const float* noise, float increment, float* out, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (ShapeRimInput) (phase, noise, increment, out, n);
}

void shapeCowbellInput (const float* phase1, const float* phase2, float increment1, float increment2, float* out,
                        int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (ShapeCowbellInput) (phase1, phase2, increment1, increment2, out, n);
}

void crushEach (float* x, float step, float inverse, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (CrushEach) (x, step, inverse, n);
}
} // namespace korvelle
#endif
