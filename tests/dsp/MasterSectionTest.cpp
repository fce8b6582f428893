// The master section runs in passes over a run of samples, its clipper in
// vector registers and its DC blocker in groups of four. Whatever the host's
// blocks, it must give the same samples, and those must be what the formulas
// give one sample at a time.
#include "dsp/ExactRound.h"
#include "dsp/MasterSection.h"
#include "dsp/SoftClip.h"
#include "model/EngineSettings.h"

#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace korvelle;
using namespace korvelle::testing;

namespace
{
    constexpr int kFrames = 12000;

    struct Scene
    {
        std::string name;
        std::function<void (EngineSettings&)> set;
        // The DJ filter's value at sample i.
        std::function<float (int)> dj;
        float level; // of the input
    };

    // A DJ filter held, then swept the way BUILD pushes it, then held again.
    float heldSweptHeld (int i)
    {
        if (i < 3000)
            return -0.5f;
        if (i < 7000)
            return -0.5f + 1.25f * static_cast<float> (i - 3000) / 4000.0f;
        return 0.6f;
    }

    std::vector<Scene> scenes()
    {
        const auto off = [] (int) { return 0.0f; };
        return {
            { "drive", [] (EngineSettings& s) { s.drive = 0.6f; }, off, 1.5f },
            { "crushers", [] (EngineSettings& s) { s.crushBits = 0.5f; s.crushRate = 0.3f; }, off, 0.8f },
            { "djLowHeld", [] (EngineSettings& s) { s.filter = -0.5f; }, [] (int) { return -0.5f; }, 0.8f },
            { "djHighHeld", [] (EngineSettings& s) { s.filter = 0.4f; }, [] (int) { return 0.4f; }, 0.8f },
            { "djSwept", [] (EngineSettings&) {}, heldSweptHeld, 0.8f },
            // No drive to speak of and the master all the way up: the limiter
            // holds the loud half down and recovers in the quiet one.
            { "limiter", [] (EngineSettings& s) { s.drive = 0.0f; s.master = 1.0f; }, off, 2.5f },
            { "everything", [] (EngineSettings& s) { s.drive = 0.3f; s.crushBits = 0.3f; s.crushRate = 0.2f; s.master = 1.0f; },
              heldSweptHeld, 2.0f },
        };
    }

    // A chord with an offset, loud in the first half and quiet in the second.
    void input (const Scene& scene, std::vector<float>& left, std::vector<float>& right)
    {
        left.resize (kFrames);
        right.resize (kFrames);
        for (int i = 0; i < kFrames; ++i)
        {
            const float t = static_cast<float> (i) / kTestRate;
            const float level = scene.level * (i < kFrames / 2 ? 1.0f : 0.2f);
            left[i] = level * (0.6f * std::sin (6.2831853f * 110.0f * t) + 0.3f * std::sin (6.2831853f * 1234.5f * t) + 0.1f);
            right[i] = level * (0.5f * std::sin (6.2831853f * 82.0f * t + 1.0f) + 0.4f * std::sin (6.2831853f * 3001.0f * t));
        }
    }

    struct Output
    {
        std::vector<float> left, right;
    };

    Output inBlocks (const Scene& scene, int block)
    {
        EngineSettings s;
        scene.set (s);
        Output out;
        input (scene, out.left, out.right);
        std::vector<float> dj (kFrames);
        for (int i = 0; i < kFrames; ++i)
            dj[i] = scene.dj (i);
        MasterSection master;
        master.prepare (kTestRate);
        for (int at = 0; at < kFrames; at += block)
        {
            const int n = std::min (block, kFrames - at);
            master.process (out.left.data() + at, out.right.data() + at, dj.data() + at, n, s);
        }
        return out;
    }

    // The section's formulas one sample at a time, with the DC blocker in
    // its plain form.
    Output sampleBySample (const Scene& scene)
    {
        EngineSettings s;
        scene.set (s);
        Output out;
        input (scene, out.left, out.right);
        Svf djL, djR;
        const float dcCoef = 1.0f - std::exp (-6.2831853071795864769f * 15.0f / kTestRate);
        float dcL = 0.0f, dcR = 0.0f, heldL = 0.0f, heldR = 0.0f, limiter = 1.0f;
        int count = 0;
        const int holdFor = 1 + static_cast<int> (30.0f * s.crushRate * s.crushRate);
        const float levels = std::pow (2.0f, 14.0f - 11.0f * s.crushBits);
        const float drive = 4.0f * s.drive + 1.0f;
        for (int i = 0; i < kFrames; ++i)
        {
            float L = out.left[i], R = out.right[i];
            const float dj = scene.dj (i);
            if (std::abs (dj) > 0.02f)
            {
                const float f = std::pow (2.0f, 9.0f * dj);
                const bool low = dj < 0.0f;
                djL.setup ((low ? 20000.0f : 20.0f) * f, std::abs (dj) + 0.9f, kTestRate);
                djR.setup ((low ? 20000.0f : 20.0f) * f, std::abs (dj) + 0.9f, kTestRate);
                L = low ? djL.lowPass (L) : djL.highPass (L);
                R = low ? djR.lowPass (R) : djR.highPass (R);
            }
            if (s.crushRate > 0.01f && ++count >= holdFor)
            {
                heldL = L;
                heldR = R;
                count = 0;
            }
            if (s.crushRate > 0.01f)
            {
                L = heldL;
                R = heldR;
            }
            if (s.crushBits > 0.01f)
            {
                L = roundHalfAway (L * levels) / levels;
                R = roundHalfAway (R * levels) / levels;
            }
            L = softClip (drive * L) / std::sqrt (drive);
            R = softClip (drive * R) / std::sqrt (drive);
            dcL += (L - dcL) * dcCoef;
            dcR += (R - dcR) * dcCoef;
            L -= dcL;
            R -= dcR;
            const float peak = std::max (std::abs (L), std::abs (R)) * s.master;
            const float target = peak > 0.89f ? 0.89f / peak : 1.0f;
            limiter = limiter > target ? target : limiter + (1.0f - limiter) * 0.0005f;
            out.left[i] = L * s.master * limiter;
            out.right[i] = R * s.master * limiter;
        }
        return out;
    }

    double errorDb (const std::vector<float>& got, const std::vector<float>& want)
    {
        std::vector<float> difference (got.size());
        for (size_t i = 0; i < got.size(); ++i)
            difference[i] = got[i] - want[i];
        return 20.0 * std::log10 (rms (difference) / rms (want) + 1e-30);
    }
}

TEST (MasterSection, AnyBlocksGiveTheSamplesOfOneRun)
{
    for (const auto& scene : scenes())
    {
        const Output whole = inBlocks (scene, kFrames);
        ASSERT_GT (rms (whole.left), 0.01) << scene.name;
        for (const int block : { 1, 3, 37, 256, 1000, 4096 })
        {
            const Output cut = inBlocks (scene, block);
            EXPECT_EQ (cut.left, whole.left) << scene.name << ", blocks of " << block;
            EXPECT_EQ (cut.right, whole.right) << scene.name << ", blocks of " << block;
        }
    }
}

TEST (MasterSection, FollowsTheFormulasSampleBySample)
{
    for (const auto& scene : scenes())
    {
        const Output got = inBlocks (scene, 256);
        const Output want = sampleBySample (scene);
        // Only the DC blocker's grouping and the crusher's and drive's
        // reciprocals round differently.
        EXPECT_LT (errorDb (got.left, want.left), -90.0) << scene.name;
        EXPECT_LT (errorDb (got.right, want.right), -90.0) << scene.name;
    }
}

TEST (MasterSection, TheLimiterHoldsTheLoudHalfDown)
{
    const auto all = scenes();
    const auto limiter = std::find_if (all.begin(), all.end(), [] (const Scene& s) { return s.name == "limiter"; });
    ASSERT_NE (limiter, all.end());
    const Output out = inBlocks (*limiter, 256);
    float loudest = 0.0f;
    for (int i = 0; i < kFrames; ++i)
        loudest = std::max ({ loudest, std::abs (out.left[i]), std::abs (out.right[i]) });
    // Held at 0.89: the scene is there to make the limiter work.
    EXPECT_LE (loudest, 0.8901f);
    EXPECT_GT (loudest, 0.85f);
}
