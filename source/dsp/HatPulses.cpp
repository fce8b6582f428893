// The six square oscillators of a hat side by side: compiled once per
// instruction set by Highway and chosen at run time.
#include "dsp/HatPulses.h"

#include <algorithm>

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
    const V one = hn::Set (d, 1.0f), half = hn::Set (d, 0.5f);
    constexpr int kRows = 8; // floats in a row: the six oscillators and two lanes at 0
    constexpr int kRun = 64;
    HWY_ALIGN float rows[kRun * kRows];
    for (int i = 0; i < numSamples; ++i)
        out[i] = 0.0f;
    for (int from = 0; from < numSamples; from += kRun)
    {
        const int n = std::min (kRun, numSamples - from);
        for (size_t b = 0; b < static_cast<size_t> (kRows); b += hn::Lanes (d))
        {
            const M used = hn::Lt (hn::Iota (d, static_cast<float> (b)), hn::Set (d, static_cast<float> (HatPulses::kOscillators)));
            const V dt = hn::Load (d, h.steps + b);
            const V invDt = hn::Load (d, h.inverseSteps + b);
            const V beforeHalf = half - dt;
            V phase = hn::Load (d, h.phases + b);
            for (int i = 0; i < n; ++i)
            {
                // Width one half: +1 then -1, each half turn's jump at its
                // start. q is the place within the half turn; x is how far
                // into a jump's correction it lies (0 away from the jumps):
                // the corrections of both jumps come to -x^2 on the level.
                const M upper = hn::Ge (phase, half);
                const V q = phase - hn::IfThenElseZero (upper, half);
                const M afterJump = hn::Lt (q, dt);
                const V x = hn::IfThenElse (afterJump, q - dt, hn::IfThenElseZero (hn::Gt (q, beforeHalf), q - beforeHalf)) * invDt;
                const V level = one - x * x;
                hn::Store (hn::IfThenElseZero (used, hn::IfThenElse (upper, hn::Neg (level), level)), d, rows + i * kRows + b);
                Advance (d, phase, dt);
            }
            hn::Store (phase, d, h.phases + b);
        }
        AddRowSums (rows, out + from, n);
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
