/*
 * Checks the small building blocks the voices are made of, each by itself: oscillators, filter
 * setup, envelope, soft clipper, random generator and the fast tangent and power of two. Expected
 * values are either worked out by hand in a table or taken from the standard library in double
 * precision. Tolerances tell the two kinds of promise apart: a bound where a result is
 * approximated, exact equality where a limit, a hold or a fallback must be met to the bit.
 */
#include "dsp/AdEnvelope.h"
#include "dsp/FastExp2.h"
#include "dsp/FastTan.h"
#include "dsp/Oscillators.h"
#include "dsp/SoftClip.h"
#include "dsp/Svf.h"
#include "model/Xorshift32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace korvelle;

TEST (DspBlocks, OscillatorEdges)
{
    // The output belongs to the phase before the step, and phaseAfter to the one after it: from
    // 0.995 the sine gives sin(2 pi x 0.995), and the phase goes on to 1.005, wrapped to 0.005.
    struct Case { const char* what; float phase, increment, expected, phaseAfter; int shape; };
    // shape: 0 saw, 1 pulse 0.5, 2 sine, 3 triangle
    const Case cases[] = {
        { "saw at phase 0: the residual cancels the jump", 0.0f, 0.01f, 0.0f, 0.01f, 0 },
        { "saw mid-cycle", 0.5f, 0.01f, 0.0f, 0.51f, 0 },
        { "pulse first half", 0.25f, 0.01f, 1.0f, 0.26f, 1 },
        { "pulse second half", 0.75f, 0.01f, -1.0f, 0.76f, 1 },
        { "negative increment wraps below 1", 0.0f, -0.01f, 0.0f, 0.99f, 2 },
        { "triangle starts at +1", 0.0f, 0.01f, 1.0f, 0.01f, 3 },
        { "triangle at half period", 0.5f, 0.01f, -1.0f, 0.51f, 3 },
        { "phase wraps once above 1", 0.995f, 0.01f, std::sin (6.2831853f * 0.995f), 0.005f, 2 },
    };
    for (const auto& c : cases)
    {
        // A local copy, because the oscillators advance the phase they are given.
        float phase = c.phase;
        float out = 0.0f;
        switch (c.shape)
        {
            case 0: out = oscSaw (phase, c.increment); break;
            case 1: out = oscPulse (phase, c.increment, 0.5f); break;
            case 2: out = oscSine (phase, c.increment); break;
            default: out = oscTriangle (phase, c.increment); break;
        }
        EXPECT_NEAR (c.expected, out, 1e-5f) << c.what;
        EXPECT_NEAR (c.phaseAfter, phase, 1e-6f) << c.what;
    }
}

TEST (DspBlocks, SvfSetupClampsFrequencyAndResonance)
{
    struct Case { float f, q, sr, usedF, k; };
    // Frequency is held between 10 Hz and 0.45 of the rate, 21600 Hz at 48 kHz. k is 1 / q with q
    // held from below at 0.05, which is why q = 0 gives 20 and not a division by zero.
    const Case cases[] = {
        { 5.0f, 1.0f, 48000.0f, 10.0f, 1.0f },
        { 30000.0f, 1.0f, 48000.0f, 21600.0f, 1.0f },
        { 1000.0f, 0.0f, 48000.0f, 1000.0f, 20.0f },
        { 1000.0f, 2.0f, 44100.0f, 1000.0f, 0.5f },
    };
    for (const auto& c : cases)
    {
        Svf svf;
        // A value that setup would have to touch to change. Keeping it lets a filter be retuned
        // while it sounds.
        svf.ic1 = 0.3f;
        const float g = svf.setup (c.f, c.q, c.sr);
        EXPECT_FLOAT_EQ (std::tan (3.14159265f * c.usedF / c.sr), g) << c.f;
        EXPECT_FLOAT_EQ (c.k, svf.k) << c.q;
        EXPECT_EQ (0.3f, svf.ic1) << "setup leaves the states alone";
    }
}

TEST (DspBlocks, EnvelopeRetriggerRampsFromTheCurrentLevel)
{
    AdEnvelope env;
    env.level = 0.5f;
    env.start (1.0f, 0.002f, 0.2f, 48000.0f);
    int samples = 0;
    // The count limit ends the loop if the attack should fail to arrive. A full attack is 0.002 x
    // 48000 = 96 samples, so from level 0.5 it takes 48.
    while (env.stage == AdStage::Attack && samples < 1000)
    {
        env.next();
        ++samples;
    }
    EXPECT_NEAR (48, samples, 1) << "half the way takes half the attack time";
    EXPECT_EQ (1.0f, env.level);

    // Decay: -40 dB over the decay time, then idle.
    int decaySamples = 0;
    while (env.stage == AdStage::Decay)
    {
        env.next();
        ++decaySamples;
    }
    // 40 dB in 0.2 s is 9600 samples, so the 100 dB down to idle take 24000, give or take 1200.
    EXPECT_NEAR (2.5 * 0.2 * 48000.0, decaySamples, 0.05 * 2.5 * 0.2 * 48000.0) << "-100 dB is 2.5 decay times";
    EXPECT_EQ (0.0f, env.level);
}

TEST (DspBlocks, SoftClipValues)
{
    struct Case { float x, y; };
    // The values fit x(27 + x^2) / (27 + 9x^2): 28/36 at 1, and 108/108 = 1 at 3, where the hold
    // begins.
    for (const auto& c : { Case { 3.0f, 1.0f }, Case { -4.0f, -1.0f }, Case { 1.0f, 28.0f / 36.0f },
                           Case { 0.0f, 0.0f }, Case { 100.0f, 1.0f }, Case { -3.0f, -1.0f } })
        EXPECT_FLOAT_EQ (c.y, softClip (c.x)) << c.x;
    EXPECT_NEAR (0.001f, softClip (0.001f), 1e-7f) << "slope 1 at 0";
    // Held to exactly +-1 from +-3 on: the curve meets the hold without a step.
    for (const float x : { 3.0f, 3.0001f, 1.0e30f, INFINITY })
    {
        // Large inputs have to be caught before any such quotient is formed: the square of 1e30
        // overflows a float, and infinity over infinity is NaN.
        EXPECT_EQ (1.0f, softClip (x)) << x;
        EXPECT_EQ (-1.0f, softClip (-x)) << -x;
    }
    EXPECT_TRUE (std::isnan (softClip (NAN)));
}

TEST (DspBlocks, XorshiftZeroStateStaysZero)
{
    // Shifts and exclusive-ors of 0 give 0, so a generator seeded with 0 is stuck there. A seed
    // has to be non-zero to make noise.
    Xorshift32 zero { 0 };
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (0.0f, zero.next());
    EXPECT_EQ (0u, zero.state);

    Xorshift32 r { 1234 };
    for (int i = 0; i < 1000; ++i)
    {
        const float u = r.next();
        ASSERT_GE (u, 0.0f);
        ASSERT_LT (u, 1.0f);
    }
    uint32_t s = 1;
    // From 1, the shift by 13 gives 8193, the one by 17 adds nothing, and the one by 5 gives 8193
    // ^ 262176 = 270369.
    EXPECT_EQ (270369u, xorshiftStep (s)) << "shifts 13, 17, 5";
}

TEST (DspBlocks, FastTangentStaysWithinItsBound)
{
    // Every argument a filter can ask for, from 10 Hz to 0.45 of the sample rate.
    double worst = 0.0;
    // Starts at 1 because the error is relative and tan(0) would be the divisor. The top,
    // 1.41371669, is 0.45 pi, the highest angle that the filter's own frequency limit lets
    // through.
    for (int i = 1; i <= 200000; ++i)
    {
        const float x = 1.41371669f * (float) i / 200000.0f;
        const double truth = std::tan ((double) x);
        worst = std::max (worst, std::abs ((double) korvelle::fastTan (x) - truth) / truth);
    }
    EXPECT_LT (worst, 4.0e-7);
}

TEST (DspBlocks, FastPowerOfTwoStaysWithinItsBoundAndHandsTheRestToTheLibrary)
{
    // Far wider than any cut-off asks for: whole and half powers, both signs.
    double worst = 0.0;
    // Steps of 0.0001 from -40 to 40. The error is relative, so tiny and huge powers count alike.
    for (int i = -400000; i <= 400000; ++i)
    {
        const float x = 40.0f * (float) i / 400000.0f;
        const double truth = std::exp2 ((double) x);
        worst = std::max (worst, std::abs ((double) korvelle::fastExp2 (x) - truth) / truth);
    }
    EXPECT_LT (worst, 2.0e-7);

    // Out here the result must equal the library's exactly, including 0 for -200 and infinity for
    // 200, which a float cannot hold as ordinary numbers.
    for (const float x : { -200.0f, -126.0f, 127.0f, 200.0f, INFINITY, -INFINITY })
        EXPECT_EQ (std::exp2 (x), korvelle::fastExp2 (x)) << x;
    // NaN compares unequal to itself, so it needs a check of its own.
    EXPECT_TRUE (std::isnan (korvelle::fastExp2 (NAN)));
}
