// The drive's soft clipper divides twice a sample: side by side in vector
// registers the divisions overlap, where one at a time they queue. Compiled
// once per instruction set by Highway and chosen at run time.
#include "dsp/DriveShaper.h"

#include <algorithm>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/DriveShaper.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace korvelle
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Each lane as the scalar formulas take one sample: the same operations in
// the same order, so any number of lanes gives the same bits.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V Shaped (D d, V x, const DriveShape& s)
{
    if (s.bitCrush)
    {
        // roundHalfAway: halves away from zero; whole numbers, infinities and
        // NaN pass through (their fraction is 0 or NaN, neither reaches a half).
        const V scaled = x * hn::Set (d, s.levels);
        const V t = hn::Trunc (scaled);
        const V fraction = scaled - t;
        const V up = hn::IfThenElseZero (hn::Ge (fraction, hn::Set (d, 0.5f)), hn::Set (d, 1.0f));
        const V down = hn::IfThenElseZero (hn::Le (fraction, hn::Set (d, -0.5f)), hn::Set (d, 1.0f));
        x = hn::CopySign (t + up - down, scaled) * hn::Set (d, s.step);
    }
    // softClip: std::max then std::min, NaN kept as they keep it.
    const V limit = hn::Set (d, 3.0f), negLimit = hn::Set (d, -3.0f);
    const V pushed = hn::Set (d, s.push) * x;
    const V above = hn::IfThenElse (hn::Lt (pushed, negLimit), negLimit, pushed);
    const V c = hn::IfThenElse (hn::Lt (limit, above), limit, above);
    const V k = hn::Set (d, 27.0f);
    const V num = c * (c * c + k);
    const V den = hn::Set (d, 9.0f) * c * c + k;
    return num / den * hn::Set (d, s.gain);
}

void ShapeDrive (float* HWY_RESTRICT left, float* HWY_RESTRICT right, int numSamples, const DriveShape& s)
{
    const hn::ScalableTag<float> d;
    const int lanes = static_cast<int> (hn::Lanes (d));
    int i = 0;
    for (; i + lanes <= numSamples; i += lanes)
    {
        hn::StoreU (Shaped (d, hn::LoadU (d, left + i), s), d, left + i);
        hn::StoreU (Shaped (d, hn::LoadU (d, right + i), s), d, right + i);
    }
    if (i < numSamples)
    {
        // The last few through one padded vector, the same lanes' arithmetic.
        HWY_ALIGN float l[hn::MaxLanes (d)] = {}, r[hn::MaxLanes (d)] = {};
        const int rest = numSamples - i;
        std::copy (left + i, left + numSamples, l);
        std::copy (right + i, right + numSamples, r);
        hn::Store (Shaped (d, hn::Load (d, l), s), d, l);
        hn::Store (Shaped (d, hn::Load (d, r), s), d, r);
        std::copy (l, l + rest, left + i);
        std::copy (r, r + rest, right + i);
    }
}

} // namespace HWY_NAMESPACE
} // namespace korvelle
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace korvelle
{
HWY_EXPORT (ShapeDrive);

void shapeDrive (float* left, float* right, int numSamples, const DriveShape& shape) noexcept
{
    HWY_DYNAMIC_DISPATCH (ShapeDrive) (left, right, numSamples, shape);
}
} // namespace korvelle
#endif
