// softClip (dsp/SoftClip.h) side by side in vector lanes, for the kernels that
// clip many samples at once. Included once per instruction set (Highway's
// per-target header): hence the toggled guard instead of #pragma once.
#if defined(KORVELLE_DSP_SOFT_CLIP_LANES_INL_H_) == defined(HWY_TARGET_TOGGLE)
    #ifdef KORVELLE_DSP_SOFT_CLIP_LANES_INL_H_
        #undef KORVELLE_DSP_SOFT_CLIP_LANES_INL_H_
    #else
        #define KORVELLE_DSP_SOFT_CLIP_LANES_INL_H_
    #endif

    #include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace korvelle
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Each lane as softClip takes one sample, so a lane gives its bits exactly:
// the holds written as std::max then std::min make them (a lane with no
// number stays one), and 9 c c multiplied as (9 c) c.
template <class D, class V = hn::Vec<D>>
HWY_INLINE V SoftClipLanes (D d, V x)
{
    const V three = hn::Set (d, 3.0f), minusThree = hn::Set (d, -3.0f);
    const V low = hn::IfThenElse (hn::Lt (x, minusThree), minusThree, x);
    const V c = hn::IfThenElse (hn::Lt (three, low), three, low);
    const V twentySeven = hn::Set (d, 27.0f);
    return c * (c * c + twentySeven) / (hn::Set (d, 9.0f) * c * c + twentySeven);
}

} // namespace HWY_NAMESPACE
} // namespace korvelle
HWY_AFTER_NAMESPACE();

#endif
