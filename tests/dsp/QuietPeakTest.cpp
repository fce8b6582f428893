// The loudest of a run of samples decides when an effect may fall quiet, and
// so the sound: every instruction set compiled in must find the same peak
// as std::max does sample by sample, passing over samples that are no number.
#include "dsp/Quiet.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace korvelle;

TEST (QuietPeak, EverySetFindsTheLoudestAsStdMaxDoes)
{
    std::vector<float> x (67);
    for (size_t j = 0; j < x.size(); ++j)
        x[j] = 0.3f * std::sin (0.37f * static_cast<float> (j)) * static_cast<float> (j % 5);
    x[9] = -0.9f;
    x[20] = std::numeric_limits<float>::quiet_NaN();
    x[33] = -std::numeric_limits<float>::quiet_NaN();
    x[41] = 1.0e-40f; // below the smallest normal float
    x[58] = -std::numeric_limits<float>::infinity();
    x[66] = 0.95f;
    for (const int64_t target : hwy::SupportedAndGeneratedTargets())
    {
        hwy::SetSupportedTargetsForTest (target);
        // Every start and length, so that the loudest falls in whole vectors
        // and in the samples after them.
        for (int from = 0; from < 12; ++from)
            for (int n = 0; from + n <= static_cast<int> (x.size()); ++n)
            {
                float expected = 0.0f;
                for (int j = from; j < from + n; ++j)
                    expected = std::max (expected, std::abs (x[j]));
                EXPECT_EQ (expected, peakOfSamples (x.data() + from, n))
                    << hwy::TargetName (target) << ", " << n << " samples from " << from;
            }
    }
    hwy::SetSupportedTargetsForTest (0);
}
