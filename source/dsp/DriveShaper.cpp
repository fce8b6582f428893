// The drive's soft clipper divides twice a sample: side by side in vector
// registers the divisions overlap, where one at a time they queue. Compiled
// once per instruction set by Highway and chosen at run time.
#include "dsp/DriveShaper.h"

#include <algorithm>

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/DriveShaper.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "dsp/SoftClipLanes-inl.h"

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
    return SoftClipLanes (d, hn::Set (d, s.push) * x) * hn::Set (d, s.gain);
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

// The DC blocker's four sums of a group, lane j holding the sum over i <= j
// of (1 - c)^(j - i) c x_i: two steps of neighbours shifted in, each lane
// from lanes below it only, so the lanes of a group not yet heard (zeros)
// change nothing of those before them. The same operations lane for lane
// wherever a group is worked out, so a group finished in two runs comes out
// the same.
#if HWY_TARGET == HWY_SCALAR
struct Group
{
    float lane[4];
};

// One group of one side: the blocked samples, and the dc after the group.
HWY_INLINE Group BlockGroup (const Group& x, float& dc, const float* powers, float c, float a, float a2)
{
    Group cx, q, p, out;
    for (int j = 0; j < 4; ++j)
        cx.lane[j] = c * x.lane[j];
    for (int j = 0; j < 4; ++j)
        q.lane[j] = cx.lane[j] + a * (j >= 1 ? cx.lane[j - 1] : 0.0f);
    for (int j = 0; j < 4; ++j)
        p.lane[j] = q.lane[j] + a2 * (j >= 2 ? q.lane[j - 2] : 0.0f);
    for (int j = 0; j < 4; ++j)
        out.lane[j] = x.lane[j] - (p.lane[j] + powers[j] * dc);
    dc = p.lane[3] + powers[3] * dc;
    return out;
}
#endif

void BlockDc (float* HWY_RESTRICT left, float* HWY_RESTRICT right, int numSamples, DcBlocker& b)
{
    const float c = b.coef, a = 1.0f - c;
    const float a2 = a * a, a3 = a2 * a, a4 = a2 * a2;
    HWY_ALIGN const float powers[4] = { a, a2, a3, a4 };
    float* const sides[2] = { left, right };
    int i = 0;
#if HWY_TARGET == HWY_SCALAR
    while (i < numSamples)
    {
        const int from = b.phase & 3;
        const int k = std::min (4 - from, numSamples - i);
        for (int side = 0; side < 2; ++side)
        {
            Group in {};
            for (int j = 0; j < from; ++j)
                in.lane[j] = b.group[side][j];
            for (int j = 0; j < k; ++j)
                in.lane[from + j] = sides[side][i + j];
            float dc = b.dc[side];
            const Group out = BlockGroup (in, dc, powers, c, a, a2);
            for (int j = 0; j < k; ++j)
                sides[side][i + j] = out.lane[from + j];
            if (from + k == 4)
                b.dc[side] = dc;
            else
                for (int j = 0; j < from + k; ++j)
                    b.group[side][j] = in.lane[j];
        }
        b.phase = (from + k) & 3;
        i += k;
    }
#else
    const hn::FixedTag<float, 4> d;
    using V = hn::Vec<decltype (d)>;
    const V cv = hn::Set (d, c), av = hn::Set (d, a), a2v = hn::Set (d, a2), a4v = hn::Set (d, a4);
    const V pow = hn::Load (d, powers);
    // The blocked samples of a group, given the dc before it (in every
    // lane), which becomes the dc after it.
    const auto block = [&] (V x, V& dc) {
        const V cx = cv * x;
        const V q = cx + av * hn::ShiftLeftLanes<1> (d, cx);
        const V p = q + a2v * hn::ShiftLeftLanes<2> (d, q);
        const V out = x - (p + pow * dc);
        dc = hn::Broadcast<3> (p) + a4v * dc;
        return out;
    };
    V dcL = hn::Set (d, b.dc[0]), dcR = hn::Set (d, b.dc[1]);
    // A group begun in an earlier run, or cut by the end of this one: its
    // inputs so far, padded with zeros, through the same sums.
    const auto partial = [&] (int k) {
        const int from = b.phase & 3; // as it always is: said for the compiler's bounds
        k = std::min (k, 4 - from);
        HWY_ALIGN float in[2][4] {}, out[2][4];
        for (int side = 0; side < 2; ++side)
        {
            for (int j = 0; j < from; ++j)
                in[side][j] = b.group[side][j];
            for (int j = 0; j < k; ++j)
                in[side][from + j] = sides[side][i + j];
        }
        V dcAfterL = dcL, dcAfterR = dcR;
        hn::Store (block (hn::Load (d, in[0]), dcAfterL), d, out[0]);
        hn::Store (block (hn::Load (d, in[1]), dcAfterR), d, out[1]);
        for (int side = 0; side < 2; ++side)
            for (int j = 0; j < k; ++j)
                sides[side][i + j] = out[side][from + j];
        if (from + k == 4)
        {
            dcL = dcAfterL;
            dcR = dcAfterR;
        }
        else
        {
            for (int side = 0; side < 2; ++side)
                for (int j = 0; j < from + k; ++j)
                    b.group[side][j] = in[side][j];
        }
        b.phase = (from + k) & 3;
        i += k;
    };
    if (b.phase != 0 && numSamples > 0)
        partial (std::min (4 - b.phase, numSamples));
    for (; i + 4 <= numSamples; i += 4)
    {
        hn::StoreU (block (hn::LoadU (d, left + i), dcL), d, left + i);
        hn::StoreU (block (hn::LoadU (d, right + i), dcR), d, right + i);
    }
    if (i < numSamples)
        partial (numSamples - i);
    b.dc[0] = hn::GetLane (dcL);
    b.dc[1] = hn::GetLane (dcR);
#endif
}

} // namespace HWY_NAMESPACE
} // namespace korvelle
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace korvelle
{
HWY_EXPORT (ShapeDrive);
HWY_EXPORT (BlockDc);

void shapeDrive (float* left, float* right, int numSamples, const DriveShape& shape) noexcept
{
    HWY_DYNAMIC_DISPATCH (ShapeDrive) (left, right, numSamples, shape);
}

void blockDc (float* left, float* right, int numSamples, DcBlocker& blocker) noexcept
{
    HWY_DYNAMIC_DISPATCH (BlockDc) (left, right, numSamples, blocker);
}
} // namespace korvelle
#endif
