// A mixer in the host takes the parts apart: each part may leave the main mix
// for a stereo pair of its own, while its sends still feed the main effects.
#include "support/SignalAnalysis.h"

#include "engine/Engine.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace korvelle::testing
{

namespace
{
    constexpr int kBlock = 512;
    constexpr int kFrames = kBlock * 188; // about two seconds

    struct Take
    {
        std::vector<float> left, right;
        std::array<std::vector<float>, kNumTracks> partLeft, partRight;
    };

    // The first generated pattern (every part busy), played for two seconds
    // with the parts whose bit is set in `separate` on pairs of their own.
    Take play (unsigned separate, void (*adjust) (EngineSettings&) = nullptr, bool keepInMix = false)
    {
        auto engine = std::make_unique<Engine>();
        if (adjust != nullptr)
            adjust (engine->settings);
        engine->prepare (48000.0);
        engine->postCommand (CommandKind::PlayStop);

        Take take;
        take.left.resize (kFrames);
        take.right.resize (kFrames);
        PartOutputs parts;
        parts.keepInMix = keepInMix;
        for (int t = 0; t < kNumTracks; ++t)
        {
            // Filled with junk: the render must write every sample of a pair.
            take.partLeft[t].assign (kFrames, 7.0f);
            take.partRight[t].assign (kFrames, 7.0f);
            if (separate & (1u << t))
            {
                parts.left[t] = take.partLeft[t].data();
                parts.right[t] = take.partRight[t].data();
            }
        }
        for (int done = 0; done < kFrames; done += kBlock)
            engine->render (take.left.data() + done, take.right.data() + done, kBlock, false, 0.0, 0.0, parts.from (done));
        return take;
    }

    void noSends (EngineSettings& s)
    {
        s.drumEcho = s.acidEcho = s.bassEcho = s.leadEcho = 0.0f;
        s.drumRev = s.acidRev = s.bassRev = s.leadRev = 0.0f;
    }

    void noEffects (EngineSettings& s)
    {
        noSends (s);
        s.filter = 0.0f;
        s.crushRate = 0.0f;
        s.crushBits = 0.0f;
        s.drive = 0.0f;
    }

    void silence (EngineSettings& s, int track)
    {
        float* levels[kNumTracks] = { &s.drumVol, &s.acidVol, &s.bassVol, &s.leadVol };
        *levels[track] = 0.0f;
    }
}

TEST (PartOutputs, WithNoPartSeparateTheMixIsUntouched)
{
    const Take plain = play (0);
    auto engine = std::make_unique<Engine>();
    engine->prepare (48000.0);
    engine->postCommand (CommandKind::PlayStop);
    std::vector<float> l (kFrames), r (kFrames);
    for (int done = 0; done < kFrames; done += kBlock)
        engine->render (l.data() + done, r.data() + done, kBlock, false, 0.0, 0.0);
    EXPECT_EQ (plain.left, l);
    EXPECT_EQ (plain.right, r);
    EXPECT_GT (rms (l), 0.01);
}

// Each part alone on its pair: the pair holds that part (the same whichever
// other parts are separate too), on both sides; the main output is exactly
// what it is with that part silent; no other pair is touched.
TEST (PartOutputs, EachPartAloneOnItsPair)
{
    const Take everySeparate = play (0xf, noSends);
    for (int t = 0; t < kNumTracks; ++t)
    {
        SCOPED_TRACE (t);
        const Take take = play (1u << t, noSends);
        EXPECT_GT (rms (take.partLeft[t]), 1e-3);
        EXPECT_EQ (take.partLeft[t], take.partRight[t]);
        EXPECT_EQ (everySeparate.partLeft[t], take.partLeft[t]);

        static int silenced;
        silenced = t;
        const Take without = play (0, [] (EngineSettings& s) {
            noSends (s);
            silence (s, silenced);
        });
        EXPECT_EQ (without.left, take.left);
        EXPECT_EQ (without.right, take.right);

        for (int other = 0; other < kNumTracks; ++other)
            if (other != t)
                EXPECT_EQ (std::vector<float> (kFrames, 7.0f), take.partLeft[other]) << "pair " << other;
    }
}

// Copies for a host that cannot say which outputs it takes: the pairs are
// those of parts taken apart, the main output that of the whole mix.
TEST (PartOutputs, CopiesLeaveTheMixWhole)
{
    const Take whole = play (0);
    const Take apart = play (0xf);
    const Take copies = play (0xf, nullptr, true);
    EXPECT_EQ (whole.left, copies.left);
    EXPECT_EQ (whole.right, copies.right);
    for (int t = 0; t < kNumTracks; ++t)
    {
        EXPECT_EQ (apart.partLeft[t], copies.partLeft[t]) << t;
        EXPECT_EQ (apart.partRight[t], copies.partRight[t]) << t;
    }
}

// The sends still feed the main effects: with every part separate the main
// output carries the echo and the reverb of all of them, and nothing else.
TEST (PartOutputs, SeparatePartsStillFeedTheMainEffects)
{
    const Take withSends = play (0xf);
    const Take withoutSends = play (0xf, noSends);
    EXPECT_GT (rms (withSends.left), 1e-3);
    EXPECT_LT (rms (withoutSends.left), 1e-6);
    EXPECT_LT (rms (withoutSends.right), 1e-6);
}

// With the effects off the main output is silent, and the four pairs add up
// to the whole mix before its master section: through a master section of
// their own they give exactly the main output of the mix taken whole.
TEST (PartOutputs, PairsAddUpToTheWholeMix)
{
    const Take whole = play (0, noEffects);
    const Take apart = play (0xf, noEffects);
    EXPECT_EQ (std::vector<float> (kFrames, 0.0f), apart.left);
    EXPECT_EQ (std::vector<float> (kFrames, 0.0f), apart.right);

    std::vector<float> left (kFrames), right (kFrames);
    for (int i = 0; i < kFrames; ++i)
    {
        left[i] = apart.left[i];
        right[i] = apart.right[i];
        for (int t = 0; t < kNumTracks; ++t)
        {
            left[i] += apart.partLeft[t][i];
            right[i] += apart.partRight[t][i];
        }
    }
    EngineSettings settings;
    noEffects (settings);
    MasterSection master;
    master.prepare (48000.0f);
    const std::vector<float> dj (kFrames, settings.filter);
    master.process (left.data(), right.data(), dj.data(), kFrames, settings);
    EXPECT_EQ (whole.left, left);
    EXPECT_EQ (whole.right, right);
    EXPECT_GT (rms (left), 1e-3);
}

} // namespace korvelle::testing
