#include "dsp/MasterSection.h"
#include "dsp/ReverbNet.h"
#include "dsp/TapeEcho.h"
#include "model/EngineSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace korvelle;

namespace
{
    // Sample index of the first output whose magnitude exceeds the threshold.
    template <typename Process>
    long firstArrival (Process&& process, long limit, float threshold = 1e-6f)
    {
        for (long i = 0; i < limit; ++i)
            if (std::abs (process (i == 0 ? 1.0f : 0.0f)) > threshold)
                return i;
        return -1;
    }

    float sineGain (MasterSection& m, const EngineSettings& s, float dj, float freq, float rate)
    {
        const float amp = 0.01f;
        float peak = 0.0f;
        const int n = (int) rate; // one second; measure the second half
        for (int i = 0; i < n; ++i)
        {
            float l = amp * std::sin (6.2831853f * freq * (float) i / rate), r = l;
            m.process (l, r, dj, s);
            if (i > n / 2)
                peak = std::max (peak, std::abs (l));
        }
        return peak / amp;
    }
}

TEST (Effects, EchoBaseDelayFromTempoAndTime)
{
    struct Case { float rate, tempo, echoTime; double delay; };
    const Case cases[] = {
        { 48000.0f, 120.0f, 0.375f, 9000.0 },
        { 44100.0f, 300.0f, 0.125f, 1102.5 },
        { 48000.0f, 30.0f, 0.125f, 12000.0 },
        { 22050.0f, 400.0f, 0.125f, 413.4 },  // tempo only limited below 30
        { 192000.0f, 2000.0f, 0.125f, 720.0 },
        { 48000.0f, 1.0f, 1.0f, 96000.0 },    // the longest: tempo held at 30, a whole beat
    };
    for (const auto& c : cases)
    {
        TapeEcho echo;
        echo.prepare (c.rate);
        EngineSettings s;
        s.echoHeads = 0; // DIGITAL: head 1, no wow
        s.echoTime = c.echoTime;
        s.echoFb = 0.0f;
        float l = 0.0f, r = 0.0f;
        const long arrival = firstArrival ([&] (float x) { echo.process (x, c.tempo, s, l, r); return l; }, 400000);
        // The interpolated head first touches the impulse at the whole part of the delay.
        EXPECT_EQ ((long) std::floor (c.delay), arrival) << c.rate << " " << c.tempo;
    }
}

TEST (Effects, EchoMinimumDelayIs64Samples)
{
    TapeEcho echo;
    echo.prepare (22050.0f);
    EngineSettings s;
    s.echoHeads = 0;
    s.echoTime = 0.125f;
    float l, r;
    EXPECT_EQ (64, firstArrival ([&] (float x) { echo.process (x, 4000.0f, s, l, r); return l; }, 1000));
}

TEST (Effects, EchoInChunksSoundsAsSampleBySample)
{
    // The shortest delays with the deepest wow, where the heads read closest
    // behind what is being written, and a tape barely longer than its delays.
    struct Case { float rate, tempo, echoTime, wow; int heads; };
    const Case cases[] = {
        { 48000.0f, 10000.0f, 0.125f, 1.0f, 7 }, // 64 samples, swinging by 20
        { 48000.0f, 120.0f, 0.125f, 1.0f, 1 },
        { 22050.0f, 3000.0f, 0.25f, 0.7f, 5 },
        { 200.0f, 30.0f, 1.0f, 1.0f, 7 },       // a tape of 2048 samples, heads up to 3 x 640 back
        { 96000.0f, 20000.0f, 0.125f, 2.5f, 7 }, // wow beyond its knob: the head swings to 13 samples behind
    };
    for (const auto& c : cases)
    {
        EngineSettings s;
        s.echoHeads = c.heads;
        s.echoTime = c.echoTime;
        s.echoWow = c.wow;
        s.echoFb = 0.7f;
        TapeEcho chunked, single;
        chunked.prepare (c.rate);
        single.prepare (c.rate);
        chunked.setUp (c.tempo, s);
        single.setUp (c.tempo, s);
        chunked.wowPhase = single.wowPhase = 0.75f; // the wow at its shortest

        std::vector<float> send (4096), left (4096), right (4096);
        for (size_t i = 0; i < send.size(); ++i)
            send[i] = i % 37 < 3 ? 0.8f : 0.0f;
        float worst = 0.0f;
        for (size_t from = 0; from < send.size(); from += 256)
        {
            chunked.process (send.data() + from, left.data() + from, right.data() + from, 256);
            for (size_t i = from; i < from + 256; ++i)
            {
                float l, r;
                single.process (send[i], l, r);
                worst = std::max ({ worst, std::abs (l - left[i]), std::abs (r - right[i]) });
            }
        }
        // Only the wow's straight-line stretches differ; a head reading what
        // its own chunk wrote would differ by a whole echo.
        EXPECT_LT (worst, 2.0e-3f) << c.rate << " Hz, " << c.tempo << " BPM";
    }
}

TEST (Effects, DigitalEchoHasNoWowAndLessDriveThanTape)
{
    EngineSettings s;
    s.echoWow = 1.0f;
    s.echoFb = 0.0f;
    s.echoTime = 0.25f;

    // A steady tone written into the tape comes back unmodulated in DIGITAL:
    // equal inputs give equal taps long after the delay.
    for (int heads : { 0, 1 })
    {
        TapeEcho echo;
        echo.prepare (48000.0f);
        s.echoHeads = heads;
        float l = 0.0f, r = 0.0f, minTap = 1e9f, maxTap = -1e9f;
        for (int i = 0; i < 48000; ++i)
        {
            echo.process (0.25f, 120.0f, s, l, r);
            if (i > 20000)
            {
                minTap = std::min (minTap, l);
                maxTap = std::max (maxTap, l);
            }
        }
        if (heads == 0)
        {
            EXPECT_FLOAT_EQ (minTap, maxTap) << "no wobble";
            EXPECT_NEAR (0.25f * 27.0625f / 27.5625f, l, 1e-6f) << "the plain soft clip of the send";
        }
        else
        {
            const float drive = 3.0f;
            const float x = 0.25f * drive;
            EXPECT_NEAR (x * (x * x + 27.0f) / (9.0f * x * x + 27.0f) / drive, l, 1e-4f) << "tape drive 1 + 2 x wow";
        }
    }
}

TEST (Effects, ReverbReadDistancesAtSmallestSize)
{
    struct Case { float rate; long left, right; };
    // The diffusers pass an impulse at once; the lines answer after their read distance.
    for (const auto& c : { Case { 48000.0f, 1140, 1424 }, Case { 44100.0f, 1047, 1308 } })
    {
        ReverbNet reverb;
        reverb.prepare (c.rate);
        EngineSettings s;
        s.revSize = 0.0f;
        std::vector<float> L, R;
        for (long i = 0; i < 5000; ++i)
        {
            float l, r;
            reverb.process (i == 0 ? 1.0f : 0.0f, s, l, r);
            L.push_back (l);
            R.push_back (r);
        }
        auto first = [] (const std::vector<float>& x) {
            for (size_t i = 0; i < x.size(); ++i)
                if (std::abs (x[i]) > 1e-7f)
                    return (long) i;
            return -1L;
        };
        EXPECT_EQ (c.left, first (L)) << c.rate;
        EXPECT_EQ (c.right, first (R)) << c.rate;
    }
}

TEST (Effects, DjFilterCorners)
{
    EngineSettings s;
    s.drive = 0.0f;
    s.master = 1.0f;
    struct Case { float dj, freq, gain, tolerance; };
    const Case cases[] = {
        { -0.5f, 884.0f, 1.4f, 0.15f },   // low-pass resonance peak sits on the corner with gain q
        { -0.5f, 100.0f, 1.0f, 0.05f },
        { -0.5f, 8000.0f, 0.0f, 0.03f },
        { 0.5f, 453.0f, 1.4f, 0.15f },    // high-pass
        { 0.5f, 5000.0f, 1.0f, 0.05f },
        { 0.5f, 50.0f, 0.0f, 0.03f },
        { 0.75f, 2153.0f, 1.65f, 0.15f }, // the riser's full push
    };
    for (const auto& c : cases)
    {
        MasterSection m;
        m.prepare (48000.0f);
        EXPECT_NEAR (c.gain, sineGain (m, s, c.dj, c.freq, 48000.0f), c.tolerance) << c.dj << " @ " << c.freq;
    }
}

TEST (Effects, FilterBelowThresholdIsSkipped)
{
    EngineSettings s;
    MasterSection m;
    m.prepare (48000.0f);
    float l = 0.5f, r = 0.5f;
    m.process (l, r, 0.02f, s);
    EXPECT_EQ (0.0f, m.djL.ic1) << "at 0.02 the filter does not run";
    l = r = 0.5f;
    m.process (l, r, 0.03f, s);
    EXPECT_NE (0.0f, m.djL.ic1);
}

TEST (Effects, LimiterCatchesAFullScaleSampleAndRecovers)
{
    EngineSettings s;
    s.drive = 0.0f;
    s.master = 1.0f;
    MasterSection m;
    m.prepare (48000.0f);
    float l = 10.0f, r = 0.0f;
    m.process (l, r, 0.0f, s);
    EXPECT_NEAR (0.89f, l, 1e-5f) << "instant attack";
    const float gain = m.limiterGain;
    EXPECT_NEAR (0.89f, gain, 0.003f);
    l = r = 0.0f;
    m.process (l, r, 0.0f, s);
    EXPECT_NEAR (gain + (1.0f - gain) * 0.0005f, m.limiterGain, 1e-7f) << "release toward 1";
}

TEST (Effects, DriveAtFullOnAFullScaleInput)
{
    EngineSettings s;
    s.drive = 1.0f;
    s.master = 1.0f;
    MasterSection m;
    m.prepare (48000.0f);
    float l = 1.0f, r = 1.0f;
    m.process (l, r, 0.0f, s);
    const float expected = (1.0f / std::sqrt (5.0f)) * (1.0f - m.dcBlocker.coef);
    EXPECT_NEAR (expected, l, 1e-6f) << "softClip(5) / sqrt(5), less the DC blocker's first step";
}

TEST (Effects, CrushersThresholdsAndSteps)
{
    EngineSettings s;
    s.drive = 0.0f;
    s.crushRate = 0.01f;
    MasterSection m;
    m.prepare (48000.0f);
    float l = 0.1f, r = 0.1f;
    m.process (l, r, 0.0f, s);
    EXPECT_EQ (0, m.crushCount) << "0.01 exactly does not crush";
    s.crushRate = 1.0f;
    int takes = 0;
    for (int i = 0; i < 310; ++i)
    {
        l = r = 0.1f * (float) (i % 3);
        m.process (l, r, 0.0f, s);
        takes += m.crushCount == 0 ? 1 : 0;
    }
    EXPECT_EQ (10, takes) << "a hold of 31 samples";
}

TEST (Effects, ReverbInChunksSoundsAsSampleBySample)
{
    // Largest and smallest rooms, and rates so low that the diffusers are a
    // few samples long and the lines shorter than a chunk.
    struct Case { float rate, size; };
    for (const auto& c : { Case { 48000.0f, 1.0f }, Case { 44100.0f, 0.0f }, Case { 8000.0f, 0.3f }, Case { 600.0f, 1.0f } })
    {
        EngineSettings s;
        s.revSize = c.size;
        s.revDamp = 0.3f;
        ReverbNet chunked, single;
        chunked.prepare (c.rate);
        single.prepare (c.rate);
        std::vector<float> send (6000), left (6000), right (6000);
        for (size_t i = 0; i < send.size(); ++i)
            send[i] = i % 53 < 2 ? 0.9f : 0.0f;
        int differing = 0;
        for (size_t from = 0; from < send.size(); from += 250)
        {
            chunked.process (send.data() + from, s, left.data() + from, right.data() + from, 250);
            for (size_t i = from; i < from + 250; ++i)
            {
                float l, r;
                single.process (send[i], s, l, r);
                differing += (l != left[i] || r != right[i]) ? 1 : 0;
            }
        }
        EXPECT_EQ (0, differing) << c.rate << " Hz, size " << c.size;
    }
}
