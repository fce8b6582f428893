// The six square oscillators of a hat side by side: compiled once per
// instruction set by Highway and chosen at run time.
#include "dsp/HatPulses.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/HatPulses.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "dsp/LaneOscillators-inl.h"

HWY_BEFORE_NAMESPACE();
namespace korvelle
{
namespace HWY_NAMESPACE
{
using namespace lanes;

void RenderHatPulses (HatPulses& h, float* HWY_RESTRICT out, int numSamples)
{
    const D d;
    const size_t N = hn::Lanes (d);
    const V one = hn::Set (d, 1.0f), half = hn::Set (d, 0.5f);
    for (int i = 0; i < numSamples; ++i)
        out[i] = 0.0f;
    for (size_t b = 0; b < static_cast<size_t> (HatPulses::kOscillators); b += N)
    {
        const M used = hn::FirstN (d, static_cast<size_t> (HatPulses::kOscillators) - b);
        const V dt = hn::Load (d, h.steps + b);
        const V invDt = hn::Load (d, h.inverseSteps + b);
        V phase = hn::Load (d, h.phases + b);
        for (int i = 0; i < numSamples; ++i)
        {
            // Width one half: the second jump sits half a turn on.
            const V shifted = phase + half;
            const V wrapped = shifted - hn::Trunc (shifted);
            const V square = hn::IfThenElse (hn::Lt (phase, half), one, hn::Neg (one)) + BlepResidual (d, phase, dt, invDt)
                             - BlepResidual (d, wrapped, dt, invDt);
            out[i] += hn::GetLane (hn::SumOfLanes (d, hn::IfThenElseZero (used, square)));
            Advance (d, phase, dt);
        }
        hn::Store (phase, d, h.phases + b);
    }
}

} // namespace HWY_NAMESPACE
} // namespace korvelle
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace korvelle
{
HWY_EXPORT (RenderHatPulses);

void renderHatPulses (HatPulses& pulses, float* out, int numSamples) noexcept
{
    HWY_DYNAMIC_DISPATCH (RenderHatPulses) (pulses, out, numSamples);
}
} // namespace korvelle
#endif
