// A leap of many steps lands on the very float that the steps one by one
// reach: the tape's wow and flutter, and the sound, depend on it.
#include "dsp/PhaseLeap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace korvelle;

namespace
{
    uint32_t bitsOf (float x)
    {
        uint32_t b;
        std::memcpy (&b, &x, sizeof b);
        return b;
    }
}

TEST (PhaseLeap, ManyStepsAtOnceLandWhereStepsOneByOneDo)
{
    const float tie = std::ldexp (1.0f, -25);  // half the spacing in [0.5, 1): every sum a tie
    const float tieAndAHalf = std::ldexp (3.0f, -25);
    const float steps[] = { 0.55f / 48000.0f, 5.8f / 48000.0f, 5.8f / 44100.0f, 0.55f / 8000.0f, 5.8f / 200.0f,
                            0.3f, 0.999f, tie, tieAndAHalf, 1.0e-9f, std::ldexp (1.0f, -20) };
    const float starts[] = { 0.0f, 0.75f, 0.99999994f, 1.0f, 1.0e-30f, 0.5f, 0.2500001f };
    const int32_t counts[] = { 0, 1, 31, 32, 1000, 200000 };
    for (const float step : steps)
        for (const float start : starts)
            for (const int32_t n : counts)
            {
                float oneByOne = start;
                for (int32_t i = 0; i < n; ++i)
                    oneByOne = stepPhase (oneByOne, step);
                EXPECT_EQ (bitsOf (oneByOne), bitsOf (leapPhase (start, step, n)))
                    << "step " << step << " from " << start << ", " << n << " steps";
            }
}

TEST (PhaseLeap, LeapsInPiecesLandWhereOneLeapDoes)
{
    const float step = 5.8f / 48000.0f;
    float pieces = 0.1f;
    for (const int32_t n : { 7, 32, 1, 4096, 333, 32, 32, 9000 })
        pieces = leapPhase (pieces, step, n);
    EXPECT_EQ (bitsOf (leapPhase (0.1f, step, 7 + 32 + 1 + 4096 + 333 + 32 + 32 + 9000)), bitsOf (pieces));
}

TEST (PhaseLeap, APhaseThatIsNoNumberStaysSo)
{
    EXPECT_TRUE (std::isnan (leapPhase (std::numeric_limits<float>::quiet_NaN(), 0.01f, 1000)));
    EXPECT_TRUE (std::isinf (leapPhase (std::numeric_limits<float>::infinity(), 0.01f, 1000)));
}
