// Lanes whose envelopes have come to rest (a sustain, a decay too close to
// its sustain to move the float, a level of 0) take a shorter way through a
// run. It must make exactly what the full way makes: the same samples and
// the same state in every row, filters and noise included, as a note taken
// again later starts from them.
#include "dsp/LeadPool.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

using namespace korvelle;

namespace
{
    constexpr int kHeld = LeadPool::kVoices - 1;

    struct Played
    {
        LeadPool pool;
        std::vector<float> sound;
    };

    // Seven notes held for 3.4 s in one mode (long enough for every envelope
    // to rest, GLASS BELL's last), then 0.5 s in another. With
    // `keepMoving`, the eighth lane plays a silent note (velocity 0) whose
    // attack never ends: its lane block never rests, so every lane takes the
    // full way. Runs of `block` samples.
    Played play (int mode, int nextMode, bool keepMoving, int block)
    {
        Played p;
        p.pool.sampleRate = 48000.0f;
        LeadSettings s;
        s.leadMode = mode;
        s.leadVib = 0.4f;
        s.leadBright = 0.6f;
        s.leadRel = 0.2f;
        for (int k = 0; k < kHeld; ++k)
            triggerLead (p.pool, 48.0f + 4.0f * (float) k, 0.5f + 0.05f * (float) k, s);
        if (keepMoving)
        {
            triggerLead (p.pool, 90.0f, 0.0f, s);
            p.pool.lanes.attackStep[kHeld] = 1.0e-9f;
        }
        const int change = 163200, total = 187200; // 3.4 s, then 0.5 s
        p.sound.assign ((size_t) total, 0.0f);
        for (int at = 0; at < total;)
        {
            if (at == change)
                s.leadMode = nextMode;
            const int n = std::min (block, (at < change ? change : total) - at);
            addLeadInto (p.pool, s, p.sound.data() + at, n);
            at += n;
        }
        return p;
    }

    // Every row of the lanes, lane by lane, for the held lanes.
    bool sameHeldLanes (const LeadLanes& a, const LeadLanes& b)
    {
        constexpr size_t rows = offsetof (LeadLanes, glideKeep) / sizeof (LeadLanes::Row);
        const auto* ra = reinterpret_cast<const LeadLanes::Row*> (&a);
        const auto* rb = reinterpret_cast<const LeadLanes::Row*> (&b);
        for (size_t r = 0; r < rows; ++r)
            if (std::memcmp (ra[r], rb[r], kHeld * sizeof (float)) != 0)
                return false;
        return true;
    }
}

TEST (LeadRest, RestingLanesMakeWhatTheFullWayMakes)
{
    // On every instruction set compiled in: they group the lanes differently.
    for (const int64_t target : hwy::SupportedAndGeneratedTargets())
    {
        hwy::SetSupportedTargetsForTest (target);
        for (int mode = 0; mode < 7; ++mode)
            {
                const int nextMode = (mode + 2) % 7;
                const Played resting = play (mode, nextMode, false, 1000);
                const Played moving = play (mode, nextMode, true, 37);
                const std::string where = std::string (hwy::TargetName (target)) + ", mode " + std::to_string (mode) + " then "
                                          + std::to_string (nextMode);
                ASSERT_EQ (0.0f, moving.pool.lanes.velocity[kHeld]) << "the eighth lane is silent";
                ASSERT_TRUE (moving.pool.sounding (moving.pool.voices[kHeld])) << "and never ends";
                size_t differing = 0;
                for (size_t i = 0; i < resting.sound.size(); ++i)
                    differing += resting.sound[i] == moving.sound[i] ? 0 : 1;
                EXPECT_EQ (0u, differing) << where;
                EXPECT_TRUE (sameHeldLanes (resting.pool.lanes, moving.pool.lanes)) << where;
            }
    }
    hwy::SetSupportedTargetsForTest (0);
}
