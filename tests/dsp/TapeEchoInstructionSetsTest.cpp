// The tape echo's saturating writes run on whichever instruction set the
// processor has: forced one by one, every set compiled in must write the
// very floats that softClip gives sample by sample, up to the clipper's
// knees, past them, and for samples that are no number.
#include "dsp/SoftClip.h"
#include "dsp/TapeWrites.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace korvelle;

namespace
{
    bool sameFloat (float a, float b)
    {
        return std::memcmp (&a, &b, sizeof a) == 0 || (std::isnan (a) && std::isnan (b));
    }
}

TEST (TapeEchoInstructionSets, EverySetWritesWhatSoftClipGives)
{
    constexpr int kLength = 203;
    std::vector<float> toneA (kLength), toneB (kLength), send (kLength);
    for (int j = 0; j < kLength; ++j)
    {
        toneA[j] = 4.0f * std::sin (0.7f * static_cast<float> (j));
        toneB[j] = -3.5f * std::cos (0.3f * static_cast<float> (j));
        send[j] = 0.9f * std::sin (1.3f * static_cast<float> (j));
    }
    send[3] = std::numeric_limits<float>::quiet_NaN();
    toneA[5] = std::numeric_limits<float>::infinity();
    toneB[6] = -std::numeric_limits<float>::infinity();
    toneB[8] = 3.0f / 0.9f; // exactly at a knee after the feedback

    const float feedback = 0.9f, drive = 1.6f, inverseDrive = 1.0f / drive;
    for (const int64_t target : hwy::SupportedAndGeneratedTargets())
    {
        hwy::SetSupportedTargetsForTest (target);
        // Lengths with every kind of remainder after whole vectors.
        for (const int n : { kLength, 1, 7, 8, 16, 31, 32 })
        {
            std::vector<float> writtenA (kLength), writtenB (kLength);
            saturateTapeWrites (toneA.data(), toneB.data(), send.data(), feedback, drive, inverseDrive, writtenA.data(),
                                writtenB.data(), n);
            for (int j = 0; j < n; ++j)
            {
                const float a = softClip ((toneB[j] * feedback + send[j]) * drive) * inverseDrive;
                const float b = softClip ((toneA[j] * feedback + send[j]) * drive) * inverseDrive;
                EXPECT_TRUE (sameFloat (a, writtenA[j])) << hwy::TargetName (target) << ", sample " << j << " of " << n;
                EXPECT_TRUE (sameFloat (b, writtenB[j])) << hwy::TargetName (target) << ", sample " << j << " of " << n;
            }
        }
    }
    hwy::SetSupportedTargetsForTest (0);
}
