#include "dsp/BassVoice.h"
#include "dsp/DenormalGuard.h"

#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using namespace korvelle;
using namespace korvelle::testing;

namespace
{
    constexpr float kRate = kTestRate;

    std::vector<float> render (BassVoice& v, const BassSettings& s, int n)
    {
        return collect (n, [&] { return renderBass (v, s); });
    }

    // A held note of a mode, after its attack, rendered for `seconds`.
    std::vector<float> heldNote (int mode, float note, float seconds, BassSettings s = {})
    {
        s.bassMode = mode;
        s.bassDrive = 0.0f;
        BassVoice v;
        v.sampleRate = kRate;
        triggerBass (v, note, 1.0f, false, s);
        render (v, s, 2400);
        return render (v, s, (int) (seconds * kRate));
    }
}

TEST (BassVoice, LegatoOverAClosedGateDoesNotGlide)
{
    BassSettings s;
    s.bassGlide = 1.0f;
    BassVoice v;
    triggerBass (v, 40.0f, 0.8f, false, s);
    render (v, s, 1000);
    releaseBass (v);
    render (v, s, 1000);
    triggerBass (v, 47.0f, 0.8f, true, s);
    EXPECT_FLOAT_EQ (noteHz (47.0f), v.freq);
    EXPECT_EQ (AdStage::Attack, v.velEnv.stage) << "a normal note restarts the timbre envelope";
}

TEST (BassVoice, GlideTimeConstants)
{
    struct Case { float glide; double tau; };
    for (const auto& c : { Case { 0.0f, 0.002 }, Case { 1.0f, 0.152 }, Case { 0.5f, 0.077 } })
    {
        BassSettings s;
        s.bassGlide = c.glide;
        BassVoice v;
        triggerBass (v, 36.0f, 1.0f, false, s);
        render (v, s, 100);
        triggerBass (v, 48.0f, 1.0f, true, s);
        EXPECT_EQ (AdStage::Decay, v.velEnv.stage) << "legato over a held gate keeps the envelopes running";
        const double from = noteHz (36.0f), to = noteHz (48.0f);
        const int n = (int) (c.tau * kRate); // one time constant
        render (v, s, n);
        EXPECT_NEAR (to + (from - to) * std::exp (-1.0), v.freq, 0.01 * to) << c.glide;
    }
}

TEST (BassVoice, ReeseDetuneMakesTwoPeaks)
{
    BassSettings s;
    s.bassDetune = 1.0f;
    s.bassCut = 0.5f;
    const auto x = heldNote (1, 45.0f, 2.0f, s); // 110 Hz
    const double up = 110.0 * 1.012, down = 110.0 / 1.012;
    const double between = magnitudeAt (x, 110.0, kRate);
    EXPECT_GT (magnitudeAt (x, up, kRate), 4.0 * between);
    EXPECT_GT (magnitudeAt (x, down, kRate), 4.0 * between);
    EXPECT_NEAR (up, peakFrequency (x, 110.3, 113.0, kRate, 0.1), 0.15);
    EXPECT_NEAR (down, peakFrequency (x, 107.0, 109.7, kRate, 0.1), 0.15);
}

TEST (BassVoice, ReleaseFallsToAThirdInSixtyMilliseconds)
{
    BassSettings s;
    BassVoice v;
    triggerBass (v, 40.0f, 1.0f, false, s);
    render (v, s, 2000);
    releaseBass (v);
    render (v, s, (int) (0.06f * kRate));
    EXPECT_NEAR (std::exp (-1.0f), v.ampHold, 0.005f);
    render (v, s, (int) (0.216f * kRate));
    EXPECT_NEAR (0.01f, v.ampHold, 0.001f) << "about 1 % after 276 ms";

    triggerBass (v, 40.0f, 1.0f, false, s);
    EXPECT_EQ (1.0f, v.ampHold) << "a new note jumps back to full level";
}

TEST (BassVoice, ModesHaveTheirSpectra)
{
    // 55 Hz: the SUB is nearly a pure sine (its quiet triangle an octave up
    // is the only partial worth naming); the others are rich.
    const double f = 55.0;
    const double sub = harmonicRichness (heldNote (0, 33.0f, 1.0f), f, kRate);
    const double reese = harmonicRichness (heldNote (1, 33.0f, 1.0f), f, kRate);
    const double wah = harmonicRichness (heldNote (2, 33.0f, 1.0f), f, kRate);
    const double slap = harmonicRichness (heldNote (3, 33.0f, 1.0f), f, kRate);
    BassSettings bright;
    bright.bassWah = 1.0f;
    const double fm = harmonicRichness (heldNote (4, 33.0f, 1.0f, bright), f, kRate);
    BassSettings plain;
    plain.bassWah = 0.0f;
    const double fmPlain = harmonicRichness (heldNote (4, 33.0f, 1.0f, plain), f, kRate);

    EXPECT_LT (sub, 0.25);
    EXPECT_GT (reese, 0.5);
    EXPECT_GT (wah, 0.4);
    EXPECT_GT (slap, 0.4);
    EXPECT_GT (fm, sub);
    EXPECT_GT (fm, fmPlain) << "more modulation, more partials";
    std::vector<float> none = heldNote (9, 33.0f, 0.1f);
    for (float x : none)
        EXPECT_EQ (0.0f, x) << "an unknown mode is silent";
}

TEST (BassVoice, DriveAtOrBelowOneHundredthIsBypassed)
{
    auto renderWith = [] (float drive) {
        BassSettings s;
        s.bassMode = 3;
        s.bassDrive = drive;
        BassVoice v;
        triggerBass (v, 40.0f, 1.0f, false, s);
        return render (v, s, 2000);
    };
    EXPECT_EQ (renderWith (0.0f), renderWith (0.01f));
    EXPECT_NE (renderWith (0.0f), renderWith (0.02f));
}

TEST (BassVoice, ModeChangesReachASoundingNote)
{
    BassSettings s;
    s.bassDrive = 0.0f;
    BassVoice v;
    triggerBass (v, 40.0f, 1.0f, false, s);
    render (v, s, 2400);
    const auto sub = render (v, s, 4800);
    s.bassMode = 1;
    const auto reese = render (v, s, 4800);
    EXPECT_LT (harmonicRichness (sub, noteHz (40.0f), kRate), 0.25);
    EXPECT_GT (harmonicRichness (reese, noteHz (40.0f), kRate), 0.4) << "the held note turns into a reese at once";
}

TEST (BassVoice, ASilentVoiceSkipsOnlyWhatNobodyHears)
{
    // A released voice whose release has run down to exactly 0 (as it does
    // in the engine, which flushes denormals) leaves out its signal. Rendered
    // in one run it computes every sample in full; in short runs it leaves
    // the signal out once it is silent. Both must give the same samples, and
    // leave the voice where the next note starts from the same phases.
    const DenormalGuard noDenormals;
    for (int mode = 0; mode < 5; ++mode)
        for (bool gliding : { false, true })
        {
            BassSettings s;
            s.bassMode = mode;
            s.bassGlide = 0.6f;
            s.bassWah = 0.7f;
            const auto play = [&s, gliding] (int run) {
                BassVoice v;
                v.sampleRate = kRate;
                std::vector<float> out (7 * (int) kRate);
                triggerBass (v, 40.0f, 0.9f, false, s);
                renderBassInto (v, s, out.data(), 2000);
                // Gliding into the release, which may leave the pitch a hair from
                // its target for good; or a fresh note that is there at once.
                if (gliding)
                    triggerBass (v, 47.0f, 0.9f, true, s);
                releaseBass (v);
                if (! gliding)
                    triggerBass (v, 47.0f, 0.9f, true, s);
                releaseBass (v);
                for (int at = 2000; at < (int) out.size() - 4000; at += run)
                    renderBassInto (v, s, out.data() + at, std::min (run, (int) out.size() - 4000 - at));
                const bool silent = v.ampHold == 0.0f;
                triggerBass (v, 33.0f, 0.8f, false, s);
                renderBassInto (v, s, out.data() + out.size() - 4000, 4000);
                return std::make_pair (out, silent);
            };
            const auto [full, silentOnce] = play (1 << 30);
            const auto [skipping, silentToo] = play (64);
            ASSERT_TRUE (silentOnce && silentToo) << "the release ran down to 0 in mode " << mode;
            ASSERT_EQ (full.size(), skipping.size());
            for (size_t i = 0; i < full.size(); ++i)
                ASSERT_EQ (full[i], skipping[i]) << "mode " << mode << (gliding ? ", gliding" : "") << ", sample " << i;
        }
}

TEST (BassVoice, RunsOfAnyLengthGiveTheSameSamples)
{
    // The voice works through a run in pieces and takes short cuts where a
    // piece allows (a glide that has arrived, phases that stay within a
    // turn, a filter exponent the fast power of two covers): a run's length
    // must not change a sample. Notes, ties and releases land on the same
    // samples whatever the runs; the last two cases drive the phases past a
    // whole turn a sample and the cut-off's exponent out of range.
    struct Case { float rate, lowest, cut; };
    const DenormalGuard noDenormals;
    for (const auto& c : { Case { kRate, 28.0f, 0.5f }, Case { 8000.0f, 110.0f, 0.5f }, Case { kRate, 40.0f, 50.0f } })
        for (int mode = 0; mode < 5; ++mode)
        {
            BassSettings s;
            s.bassMode = mode;
            s.bassGlide = 0.3f;
            s.bassWah = 0.8f;
            s.bassCut = c.cut;
            const auto play = [&] (int run) {
                BassVoice v;
                v.sampleRate = c.rate;
                std::vector<float> out (30000);
                for (int at = 0; at < (int) out.size();)
                {
                    if (at % 2500 == 0)
                    {
                        const int k = at / 2500;
                        if (k % 3 == 2)
                            releaseBass (v);
                        else
                            triggerBass (v, c.lowest + (float) (k * 7 % 19), 0.5f + 0.1f * (float) (k % 5), k % 4 == 1, s);
                    }
                    const int n = std::min ({ run, (int) out.size() - at, 2500 - at % 2500 });
                    renderBassInto (v, s, out.data() + at, n);
                    at += n;
                }
                return out;
            };
            const auto whole = play (1 << 30);
            for (int run : { 1, 37, 256, 1000, 4096 })
            {
                const auto pieces = play (run);
                for (size_t i = 0; i < whole.size(); ++i)
                    ASSERT_EQ (whole[i], pieces[i]) << "mode " << mode << ", rate " << c.rate << ", cut " << c.cut
                                                    << ", runs of " << run << ", sample " << i;
            }
        }
}
