// The loudest of a run of samples, many lanes a step: compiled once per
// instruction set by Highway and chosen at run time. Integer lanes give
// the same answer on every set.
#include "dsp/Quiet.h"

#include <cstddef>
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

int32_t PeakBits (const float* HWY_RESTRICT x, int rows, int stride, int n)
{
    const hn::ScalableTag<float> d;
    const hn::RebindToSigned<decltype (d)> di;
    const int lanes = static_cast<int> (hn::Lanes (d));
    const auto magnitude = hn::Set (di, 0x7fffffff), infinity = hn::Set (di, 0x7f800000);
    auto peak = hn::Zero (di);
    int32_t peakBits = 0;
    for (int r = 0; r < rows; ++r)
    {
        const float* const row = x + static_cast<ptrdiff_t> (r) * stride;
        int j = 0;
        for (; j + lanes <= n; j += lanes)
        {
            const auto bits = hn::And (hn::BitCast (di, hn::LoadU (d, row + j)), magnitude);
            peak = hn::Max (peak, hn::IfThenZeroElse (hn::Gt (bits, infinity), bits));
        }
        for (; j < n; ++j)
        {
            int32_t bits;
            std::memcpy (&bits, row + j, sizeof bits);
            bits &= 0x7fffffff;
            bits = bits > 0x7f800000 ? 0 : bits;
            peakBits = peakBits < bits ? bits : peakBits;
        }
    }
    const int32_t lanePeak = hn::GetLane (hn::MaxOfLanes (di, peak));
    return lanePeak < peakBits ? peakBits : lanePeak;
}

} // namespace HWY_NAMESPACE
} // namespace korvelle
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace korvelle
{
HWY_EXPORT (PeakBits);

float peakOfRows (const float* x, int rows, int stride, int n) noexcept
{
    const int32_t bits = HWY_DYNAMIC_DISPATCH (PeakBits) (x, rows, stride, n);
    float peak;
    std::memcpy (&peak, &bits, sizeof peak);
    return peak;
}
} // namespace korvelle
#endif
