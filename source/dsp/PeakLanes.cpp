// The loudest of a run of samples, many lanes a step: compiled once per
// instruction set by Highway and chosen at run time. Integer lanes give
// the same answer on every set.
#include "dsp/Quiet.h"

#include <cstring>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/PeakLanes.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace korvelle
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

int32_t PeakBits (const float* HWY_RESTRICT x, int n)
{
    const hn::ScalableTag<float> d;
    const hn::RebindToSigned<decltype (d)> di;
    const int lanes = static_cast<int> (hn::Lanes (d));
    const auto magnitude = hn::Set (di, 0x7fffffff), infinity = hn::Set (di, 0x7f800000);
    auto peak = hn::Zero (di);
    int j = 0;
    for (; j + lanes <= n; j += lanes)
    {
        const auto bits = hn::And (hn::BitCast (di, hn::LoadU (d, x + j)), magnitude);
        peak = hn::Max (peak, hn::IfThenZeroElse (hn::Gt (bits, infinity), bits));
    }
    int32_t peakBits = j > 0 ? hn::GetLane (hn::MaxOfLanes (di, peak)) : 0;
    for (; j < n; ++j)
    {
        int32_t bits;
        std::memcpy (&bits, x + j, sizeof bits);
        bits &= 0x7fffffff;
        bits = bits > 0x7f800000 ? 0 : bits;
        peakBits = peakBits < bits ? bits : peakBits;
    }
    return peakBits;
}

} // namespace HWY_NAMESPACE
} // namespace korvelle
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace korvelle
{
HWY_EXPORT (PeakBits);

float peakOfSamples (const float* x, int n) noexcept
{
    const int32_t bits = HWY_DYNAMIC_DISPATCH (PeakBits) (x, n);
    float peak;
    std::memcpy (&peak, &bits, sizeof peak);
    return peak;
}
} // namespace korvelle
#endif
