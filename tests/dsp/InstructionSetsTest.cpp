// The lead voices and the drums run on whichever instruction set the processor
// has. Every set compiled in must give the same sound: forced one by one, each
// renders the same notes, and all are compared with the first.
#include "dsp/DriveShaper.h"
#include "dsp/DrumBank.h"
#include "dsp/ExactRound.h"
#include "dsp/LeadPool.h"
#include "dsp/SoftClip.h"

#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace korvelle;
using namespace korvelle::testing;

namespace
{
    // Eight lead notes starting on different samples in every mode, some
    // released early, then hats of both kinds and every drum: one rendering,
    // 0.6 s per mode.
    std::vector<float> renderVoices()
    {
        std::vector<float> out;
        for (int mode = 0; mode < 7; ++mode)
        {
            LeadSettings s;
            s.leadMode = mode;
            s.leadVib = 0.5f;
            s.leadBright = 0.7f;
            s.leadDetune = 0.4f;
            LeadPool pool;
            pool.sampleRate = kTestRate;
            std::vector<float> part (28800, 0.0f);
            int at = 0;
            for (int k = 0; k < LeadPool::kVoices; ++k)
            {
                const int next = 37 * k + 11 * k * k;
                addLeadInto (pool, s, part.data() + at, next - at);
                at = next;
                triggerLead (pool, 48.0f + 5.0f * (float) k, 0.5f + 0.06f * (float) k, s);
            }
            addLeadInto (pool, s, part.data() + at, 9000 - at);
            releaseLead (pool, 48.0f);
            releaseLead (pool, 63.0f);
            addLeadInto (pool, s, part.data() + 9000, 28800 - 9000);
            out.insert (out.end(), part.begin(), part.end());
        }

        EngineSettings settings;
        DrumBank bank;
        bank.sampleRate = kTestRate;
        std::vector<float> hats (9600, 0.0f);
        triggerDrum (bank, OpenHat, 1.0f, settings, 0.0f);
        renderDrumBusInto (bank, settings, hats.data(), 300);
        triggerDrum (bank, ClosedHat, 0.8f, settings, 0.1f);
        renderDrumBusInto (bank, settings, hats.data() + 300, 9300);
        out.insert (out.end(), hats.begin(), hats.end());

        // Every drum, plain, through the crusher taking every sample, and
        // with the snare clipped.
        for (const float crush : { 0.0f, 0.15f })
            for (const int kit : { 0, 2 })
            {
                settings.drums.kit = kit;
                settings.drums.drumCrush = crush;
                std::vector<float> kitOut (4800, 0.0f);
                for (int type = 0; type < 8; ++type)
                    triggerDrum (bank, type, 0.9f, settings, 0.0f);
                renderDrumBusInto (bank, settings, kitOut.data(), 4800);
                out.insert (out.end(), kitOut.begin(), kitOut.end());
            }
        return out;
    }
}

TEST (InstructionSets, EverySetCompiledInSoundsTheSame)
{
    const std::vector<int64_t> targets = hwy::SupportedAndGeneratedTargets();
    ASSERT_FALSE (targets.empty());
    std::vector<float> first;
    std::string firstName;
    for (const int64_t target : targets)
    {
        hwy::SetSupportedTargetsForTest (target);
        const auto sound = renderVoices();
        if (first.empty())
        {
            first = sound;
            firstName = hwy::TargetName (target);
            ASSERT_GT (rms (first), 0.01) << "the notes sound";
            continue;
        }
        std::vector<float> difference (sound.size());
        for (size_t i = 0; i < sound.size(); ++i)
            difference[i] = sound[i] - first[i];
        const double db = 20.0 * std::log10 (rms (difference) / rms (first) + 1e-30);
        // Only the order in which the lanes are summed may differ.
        EXPECT_LT (db, -100.0) << hwy::TargetName (target) << " against " << firstName;
    }
    hwy::SetSupportedTargetsForTest (0);
    const bool portable = std::find_if (targets.begin(), targets.end(), [] (int64_t t) {
                              return t == HWY_SCALAR || t == HWY_EMU128;
                          }) != targets.end();
    EXPECT_TRUE (portable) << "the set for processors without vector instructions was among them";
}

// The master's drive works lane by lane: every set gives the bits of the
// scalar formulas, the run's last few samples included. Its DC blocker too
// gives the same bits on every set.
TEST (InstructionSets, TheMasterShapesAlikeOnEverySet)
{
    std::vector<float> in (1001);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = 3.0f * std::sin (0.0123f * (float) (i * i)); // past the clipper's knee
    // Halves of the crusher's step either side of zero, and a huge value.
    in[0] = 0.5f / 64.0f;
    in[1] = -2.5f / 64.0f;
    in[2] = -0.0f;
    in[3] = 1e30f;
    DriveShape shape;
    shape.bitCrush = true;
    shape.levels = 64.0f;
    shape.step = 1.0f / 64.0f;
    shape.push = 2.2f;
    shape.gain = 0.67f;
    std::vector<float> expected, firstBlocked;
    for (const float x : in)
        expected.push_back (softClip (shape.push * (roundHalfAway (x * shape.levels) * shape.step)) * shape.gain);
    for (auto x = in.rbegin(); x != in.rend(); ++x)
        expected.push_back (softClip (shape.push * (roundHalfAway (*x * shape.levels) * shape.step)) * shape.gain);
    for (const int64_t target : hwy::SupportedAndGeneratedTargets())
    {
        hwy::SetSupportedTargetsForTest (target);
        std::vector<float> left = in, right (in.rbegin(), in.rend());
        shapeDrive (left.data(), right.data(), (int) in.size(), shape);
        left.insert (left.end(), right.begin(), right.end());
        EXPECT_EQ (left, expected) << hwy::TargetName (target);

        // The DC blocker behind it, in runs that cut its groups of four.
        DcBlocker blocker;
        blocker.coef = 0.002f;
        std::vector<float> blockedLeft = in, blockedRight (in.rbegin(), in.rend());
        for (int at = 0, run = 1; at < (int) in.size(); at += run, run = run % 7 + 2)
            blockDc (blockedLeft.data() + at, blockedRight.data() + at, std::min (run, (int) in.size() - at), blocker);
        blockedLeft.insert (blockedLeft.end(), blockedRight.begin(), blockedRight.end());
        if (firstBlocked.empty())
            firstBlocked = blockedLeft;
        EXPECT_EQ (blockedLeft, firstBlocked) << hwy::TargetName (target);
    }
    hwy::SetSupportedTargetsForTest (0);
}
