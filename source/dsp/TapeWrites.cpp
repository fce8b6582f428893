// The tape echo's saturating writes, many samples a step: two divisions a
// sample are most of their cost, and only lanes do them side by side.
// Compiled once per instruction set by Highway and chosen at run time.
#include "dsp/TapeWrites.h"

#include "dsp/SoftClip.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "dsp/TapeWrites.cpp"
#include <hwy/foreach_target.h> // IWYU pragma: keep
#include <hwy/highway.h>

#include "dsp/SoftClipLanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace korvelle
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

void SaturateTapeWrites (const float* HWY_RESTRICT toneA, const float* HWY_RESTRICT toneB, const float* HWY_RESTRICT send,
                         float feedback, float drive, float inverseDrive, float* HWY_RESTRICT writtenA,
                         float* HWY_RESTRICT writtenB, int n)
{
    const hn::ScalableTag<float> d;
    const int lanes = static_cast<int> (hn::Lanes (d));
    const auto fb = hn::Set (d, feedback), dr = hn::Set (d, drive), inverse = hn::Set (d, inverseDrive);
    int j = 0;
    for (; j + lanes <= n; j += lanes)
    {
        const auto in = hn::LoadU (d, send + j);
        hn::StoreU (SoftClipLanes (d, (hn::LoadU (d, toneB + j) * fb + in) * dr) * inverse, d, writtenA + j);
        hn::StoreU (SoftClipLanes (d, (hn::LoadU (d, toneA + j) * fb + in) * dr) * inverse, d, writtenB + j);
    }
    for (; j < n; ++j)
    {
        writtenA[j] = softClip ((toneB[j] * feedback + send[j]) * drive) * inverseDrive;
        writtenB[j] = softClip ((toneA[j] * feedback + send[j]) * drive) * inverseDrive;
    }
}

} // namespace HWY_NAMESPACE
} // namespace korvelle
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace korvelle
{
HWY_EXPORT (SaturateTapeWrites);

void saturateTapeWrites (const float* toneA, const float* toneB, const float* send, float feedback, float drive,
                         float inverseDrive, float* writtenA, float* writtenB, int n) noexcept
{
    HWY_DYNAMIC_DISPATCH (SaturateTapeWrites) (toneA, toneB, send, feedback, drive, inverseDrive, writtenA, writtenB, n);
}
} // namespace korvelle
#endif
