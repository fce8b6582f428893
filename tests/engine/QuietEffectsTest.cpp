// An effect that has fallen quiet, fed quiet input, leaves its samples out
// while the instrument plays on. What it leaves out lies below the quiet
// level, it wakes on the sample its input grows loud again, and where it
// begins to skip must not depend on the host's blocks.
#include "EngineHarness.h"
#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace korvelle::testing
{

namespace
{
    struct Played
    {
        std::vector<float> left, right;
        bool echoSkipped = false, reverbSkipped = false;
    };

    // The acid line alone, sixteenths at 130 BPM: sent into the echo and the
    // reverb for a second, then not for seven (their tails die away and they
    // rest), then again for a second, while its notes go on throughout.
    Played play (int block, bool skip, double rate = 48000.0)
    {
        EngineHarness h (rate);
        Engine& e = *h.engine;
        e.mix.echo.watch.enabled = e.mix.reverb.watch.enabled = skip;
        e.pattern.tempo = 130.0f;
        for (int k = 0; k < 16; ++k)
        {
            Step& s = e.pattern.tracks[AcidTrack].steps[k];
            s.gate = Note;
            s.noteCount = 1;
            s.notes[0] = (uint8_t) (36 + (k * 7) % 24);
            s.accent = (uint8_t) (k % 4 == 2);
            s.slide = (uint8_t) (k % 8 == 5);
        }
        e.settings.echoFb = 0.3f;
        e.settings.revSize = 0.2f;
        h.post (CommandKind::PlayStop);

        const long total = std::lround (9.0 * rate);
        const long sendsOff = std::lround (1.0 * rate), sendsOn = std::lround (8.0 * rate) + 17;
        Played p;
        p.left.assign ((size_t) total, 0.0f);
        p.right.assign ((size_t) total, 0.0f);
        for (long at = 0; at < total;)
        {
            long end = std::min (total, at + block);
            for (long cut : { sendsOff, sendsOn })
                if (at < cut && cut < end)
                    end = cut;
            if (at == sendsOff)
                e.settings.acidEcho = e.settings.acidRev = 0.0f;
            if (at == sendsOn)
                e.settings.acidEcho = e.settings.acidRev = 0.6f;
            e.render (p.left.data() + at, p.right.data() + at, (int) (end - at), false, 0.0, 0.0);
            at = end;
            p.echoSkipped = p.echoSkipped || e.mix.echo.watch.skipping;
            p.reverbSkipped = p.reverbSkipped || e.mix.reverb.watch.skipping;
        }
        return p;
    }

    long firstDifference (const Played& a, const Played& b)
    {
        for (size_t i = 0; i < a.left.size(); ++i)
            if (a.left[i] != b.left[i] || a.right[i] != b.right[i])
                return (long) i;
        return -1;
    }
}

TEST (QuietEffects, SkippingTheQuietEffectsIsNotHeard)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        const Played computed = play (512, false, rate);
        EXPECT_FALSE (computed.echoSkipped || computed.reverbSkipped);
        const Played skipping = play (512, true, rate);
        EXPECT_TRUE (skipping.echoSkipped) << rate;
        EXPECT_TRUE (skipping.reverbSkipped) << rate;

        const auto d = Difference {}.add (skipping.left, computed.left).add (skipping.right, computed.right);
        ASSERT_GT (d.signal, 1e-6);
        showMargin ("quiet effects  %7.1f dB at %.0f Hz\n", d.db(), rate);
        // What is left out lies below the quiet level: far below the -60 dB bound.
        EXPECT_LT (d.db(), -100.0) << rate;

        // The sends open again on a sample of their own: the effects wake on it.
        const size_t woken = (size_t) std::lround (8.0 * rate) + 17;
        std::vector<float> after (computed.left.begin() + (long) woken, computed.left.end());
        std::vector<float> afterSkipping (skipping.left.begin() + (long) woken, skipping.left.end());
        EXPECT_LT (Difference {}.add (afterSkipping, after).db(), -100.0) << rate;

        for (int block : { 1, 37, 256, 1000, 4096 })
            EXPECT_EQ (-1, firstDifference (skipping, play (block, true, rate))) << rate << " Hz, blocks of " << block;
    }
}

} // namespace korvelle::testing
