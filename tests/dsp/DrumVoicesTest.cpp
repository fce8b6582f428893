/*
 * Hits the drums of a DrumBank and checks pitch, choking, crusher, kit table and block rendering.
 * Drums pairs a bank with its settings; a test changes the settings, calls triggerDrum and then
 * renders the summed bus, or reads the fields of one voice in bank.voices, indexed by drum type.
 * Settings that shape a hit have to be in place before its trigger. The last test plays one fixed
 * score in blocks of many sizes and wants the same samples from each.
 */
#include "dsp/DrumBank.h"
#include "dsp/DrumKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace korvelle;

namespace
{
    // One bank and its settings, fresh for each case so that no hit rings into the next.
    struct Drums
    {
        DrumBank bank;
        EngineSettings settings;

        // Goes through the bus a sample at a time and moves the bank on, so render(1) repeated
        // steps through a sound.
        std::vector<float> render (int n)
        {
            std::vector<float> out ((size_t) n);
            for (auto& x : out)
                x = renderDrumBus (bank, settings);
            return out;
        }
    };

    // Average frequency from the upward zero crossings in [from, to).
    double crossingFrequency (const std::vector<float>& x, size_t from, size_t to, double rate)
    {
        // N crossings enclose N - 1 periods, so the span from first to last is divided by one less
        // than their count: two crossings 1200 samples apart at 48 kHz are 40 Hz. With fewer than
        // two there is no period, and the result is 0.
        std::vector<size_t> ups;
        for (size_t i = from + 1; i < to; ++i)
            if (x[i - 1] < 0.0f && x[i] >= 0.0f)
                ups.push_back (i);
        if (ups.size() < 2)
            return 0.0;
        return rate * (double) (ups.size() - 1) / (double) (ups.back() - ups.front());
    }
}

TEST (DrumVoices, KickSweepsDownToItsBase)
{
    Drums d;
    d.settings.drums.kit = 1; // DEEP 808: long body, 40 Hz base
    triggerDrum (d.bank, Kick, 1.0f, d.settings, 0.0f);
    // The factor comes to 1 here, so the base is the kit's 40 Hz.
    const double base = (0.5 * 0.6 + 0.7) * 40.0;
    const auto out = d.render (48000);
    // The first 10 ms, against the second half of the second below. At 40 Hz no whole period would
    // fit in the early window, so too low a start returns 0 and fails the test.
    const double early = crossingFrequency (out, 0, 480, 48000.0);
    const double late = crossingFrequency (out, 24000, 48000, 48000.0);
    EXPECT_GT (early, 2.5 * base) << "starts high: near (1 + depth) x base";
    EXPECT_NEAR (base, late, base * 0.05) << "settles on the base";
}

TEST (DrumVoices, ClosedHatChokesTheOpenHatAtOnce)
{
    Drums d;
    triggerDrum (d.bank, OpenHat, 1.0f, d.settings, 0.0f);
    d.render (100);
    ASSERT_TRUE (d.bank.voices[OpenHat].active);
    triggerDrum (d.bank, ClosedHat, 1.0f, d.settings, 0.0f);
    // Nothing is rendered between the trigger and this check: the choke happens inside triggerDrum
    // and does not wait for the next block.
    EXPECT_FALSE (d.bank.voices[OpenHat].active);

    triggerDrum (d.bank, OpenHat, 1.0f, d.settings, 0.0f);
    EXPECT_TRUE (d.bank.voices[ClosedHat].active) << "an open hat does not cut a closed one";
}

TEST (DrumVoices, PitchUpAnOctaveDoublesDerivedFrequencies)
{
    struct Case { int type; bool filterFollows; };
    for (const auto& c : { Case { Kick, false }, Case { Clap, true }, Case { ClosedHat, false }, Case { Tom, false },
                           Case { Rim, true }, Case { Cowbell, true }, Case { Snare, false } })
    {
        Drums flat, up;
        up.settings.drums.drumPitch = 12.0f;
        triggerDrum (flat.bank, c.type, 1.0f, flat.settings, 0.0f);
        triggerDrum (up.bank, c.type, 1.0f, up.settings, 0.0f);
        // The clap is left out of the base frequency check; its pitch is followed through the
        // filter below.
        if (c.type != Clap)
            EXPECT_FLOAT_EQ (2.0f * flat.bank.voices[c.type].baseFreq, up.bank.voices[c.type].baseFreq) << c.type;
        const float gFlat = flat.bank.voices[c.type].filter1.g, gUp = up.bank.voices[c.type].filter1.g;
        // g is the tangent of pi x frequency / rate, so an octave up doubles the angle and not g
        // itself: 0.1 becomes 0.202. Kick and tom fall in neither branch and are checked by base
        // frequency alone.
        if (c.filterFollows)
            EXPECT_FLOAT_EQ (std::tan (2.0f * std::atan (gFlat)), gUp) << c.type;
        else if (c.type == Snare || c.type == ClosedHat)
            EXPECT_FLOAT_EQ (gFlat, gUp) << "fixed corners stay: " << c.type;
    }
}

TEST (DrumVoices, CrushHoldsByKitAndAmount)
{
    struct Case { int kit; float crush; int hold; };
    for (const auto& c : { Case { 2, 0.0f, 3 }, Case { 4, 1.0f, 38 }, Case { 0, 0.5f, 7 } })
    {
        Drums d;
        d.settings.drums.kit = c.kit;
        d.settings.drums.drumCrush = c.crush;
        triggerDrum (d.bank, Snare, 1.0f, d.settings, 0.0f);
        // The crusher takes a new sample every `hold` samples and holds it in between.
        std::vector<int> takes;
        for (int i = 0; i < 200; ++i)
        {
            // Rendering one sample at a time lets the counter be read after each: 0 marks a sample
            // just taken, and with any other count the held value must be what it was before.
            const float before = d.bank.voices[Snare].crushHeld;
            d.render (1);
            if (d.bank.voices[Snare].crushCount == 0)
                takes.push_back (i);
            if (d.bank.voices[Snare].crushCount != 0)
                EXPECT_EQ (before, d.bank.voices[Snare].crushHeld);
        }
        // Makes sure there are at least two gaps to measure. Even the longest hold, 38, gives five
        // takes in 200 samples.
        ASSERT_GT (takes.size(), 2u);
        for (size_t i = 1; i < takes.size(); ++i)
            EXPECT_EQ (c.hold, takes[i] - takes[i - 1]) << "kit " << c.kit << " crush " << c.crush;
    }
}

TEST (DrumVoices, EveryVoiceEndsByItself)
{
    Drums d;
    d.settings.drums.drumDecay = 1.0f;
    d.settings.drums.hatDecay = 1.0f;
    // Both decays are at 1, and one drum is hit with strength 0, since a hit without sound must
    // free its voice too.
    for (int type = 0; type < 8; ++type)
        triggerDrum (d.bank, type, type == 3 ? 0.0f : 1.0f, d.settings, 0.0f);
    d.render (48000 * 4);
    for (int type = 0; type < 8; ++type)
        EXPECT_FALSE (d.bank.voices[type].active) << type;
}

TEST (DrumVoices, KitTableRows)
{
    EXPECT_EQ (70.0f, kDrumKits[4].kickBase);
    EXPECT_EQ (7.0f, kDrumKits[2].kickSweepDepth);
    EXPECT_EQ (0.6f, kDrumKits[3].clickLevel);
    EXPECT_EQ (1320.0f, kDrumKits[4].cowbellBase);
    EXPECT_EQ (0.35f, kDrumKits[2].crushOffset);
    // Addresses are compared, not contents: drumKit must hand out a reference into the table, and
    // 99 must land on row 4.
    EXPECT_EQ (&kDrumKits[4], &drumKit (99)) << "out-of-range kits read the last row";
}

TEST (DrumVoices, EveryBlockSizeGivesTheSameSamples)
{
    // Every drum, hit on samples that fall inside blocks, through the crusher
    // off, taking every sample, and holding; the amount changes between hits.
    struct Case { int kit; float crush; float crushLater; };
    for (const auto& c : { Case { 0, 0.0f, 0.15f }, Case { 0, 0.15f, 0.6f }, Case { 2, 0.0f, 0.1f }, Case { 4, 1.0f, 0.0f } })
    {
        auto render = [&c] (int block) {
            Drums d;
            // Set before the first hit, like the kit, so that the whole score is played at one
            // rate.
            d.bank.sampleRate = 44100.0f;
            d.settings.drums.kit = c.kit;
            d.settings.drums.drumCrush = c.crush;
            std::vector<float> out (30000);
            int at = 0;
            for (int hit = 0; hit < 12; ++hit)
            {
                // Hits fall on samples 1777, 4110, 6443 and so on to 27440, which leaves a tail of
                // 2560 samples for the sounds to run on.
                const int end = 1777 + hit * 2333;
                while (at < end)
                {
                    // A block stops short at the next hit: with 512 the first stretch is three
                    // full blocks and one of 241. Without the cut the hit would move with the
                    // block size and the comparison would mean nothing.
                    const int n = std::min (block, end - at);
                    renderDrumBusInto (d.bank, d.settings, out.data() + at, n);
                    at += n;
                }
                // The amount changes at sample 15775 while earlier hits may still ring, and before
                // this hit's triggers, so old and new sounds are both covered.
                if (hit == 6)
                    d.settings.drums.drumCrush = c.crushLater;
                // Each hit leaves out about a third of the drums, the first one types 1, 4 and 7,
                // so voices get retriggered at different ages.
                for (int type = 0; type < 8; ++type)
                    if ((hit + type) % 3 != 1)
                        triggerDrum (d.bank, type, 0.4f + 0.07f * (float) type, d.settings, 0.02f * (float) hit);
            }
            while (at < (int) out.size())
            {
                const int n = std::min (block, (int) out.size() - at);
                renderDrumBusInto (d.bank, d.settings, out.data() + at, n);
                at += n;
            }
            return out;
        };
        const auto reference = render (512);
        double level = 0.0;
        for (float x : reference)
            level += (double) x * x;
        // Without this, a bank that renders silence would pass every comparison below.
        ASSERT_GT (level, 1.0) << "kit " << c.kit;
        for (int block : { 1, 37, 64, 256, 1000, 4096 })
        {
            const auto x = render (block);
            // Exact comparison, with the position kept for the message. Both vectors hold 30000
            // samples, which the three-iterator form of mismatch relies on.
            const auto first = std::mismatch (x.begin(), x.end(), reference.begin());
            EXPECT_TRUE (first.first == x.end()) << "kit " << c.kit << " crush " << c.crush << ", blocks of " << block
                                                 << ": first difference at " << (first.first - x.begin());
        }
    }
}
