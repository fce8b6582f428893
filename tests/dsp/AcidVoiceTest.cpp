/*
 * Plays single acid voices offline and checks them against numbers worked out by hand. A test
 * fills an AcidSettings, takes a voice from makeVoice, triggers it and pulls samples through
 * render, then looks either at the voice's own fields or at the sound. The voice carries all its
 * state between calls, so the order of trigger, render and release is the scenario being tested,
 * and a second render goes on where the first stopped. Comparisons of whole sample vectors are
 * exact, so a change in rounding alone can fail them.
 */
#include "dsp/AcidVoice.h"

#include "support/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace korvelle;
using namespace korvelle::testing;

namespace
{
    constexpr float kRate = kTestRate;

    // The rate goes in before the first trigger, so that whatever a trigger or a render derives
    // from it starts from the right value.
    AcidVoice makeVoice (float rate = kRate)
    {
        AcidVoice v;
        v.sampleRate = rate;
        return v;
    }

    // Takes the voice by reference: the call moves the note on by n samples, and a caller who
    // wants to keep the earlier state has to copy the voice first.
    std::vector<float> render (AcidVoice& v, const AcidSettings& s, int n)
    {
        return collect (n, [&] { return renderAcid (v, s); });
    }
}

TEST (AcidVoice, SlideOverAClosedGateIsAFreshNote)
{
    AcidSettings s;
    auto v = makeVoice();
    triggerAcid (v, 45.0f, false, false, s);
    render (v, s, 4000);
    releaseAcid (v);
    render (v, s, 4000);

    // The gate is closed here, so the slide flag has nothing to glide from. Pitch and both
    // envelopes are read before any further render, which shows that the trigger itself sets them.
    triggerAcid (v, 52.0f, false, true, s);
    EXPECT_EQ (0, v.sliding);
    EXPECT_FLOAT_EQ (noteHz (52.0f), v.freq) << "jumps straight to the new pitch";
    EXPECT_EQ (AdStage::Attack, v.ampEnv.stage) << "the amplitude restarts";
    EXPECT_EQ (AdStage::Attack, v.filterEnv.stage);
}

TEST (AcidVoice, SlideOverAnOpenGateGlidesWithoutRestarting)
{
    for (float slideTime : { 0.0f, 0.5f, 1.0f })
    {
        AcidSettings s;
        s.acidSlide = slideTime;
        auto v = makeVoice();
        triggerAcid (v, 45.0f, false, false, s);
        // Long enough for the attack to be over. Had the envelope still been in Attack, a wrongful
        // restart would look the same as an envelope that kept running.
        render (v, s, 2000);
        const AdStage ampStage = v.ampEnv.stage;
        ASSERT_EQ (AdStage::Decay, ampStage);

        triggerAcid (v, 57.0f, false, true, s);
        EXPECT_EQ (1, v.sliding);
        EXPECT_EQ (ampStage, v.ampEnv.stage) << "the amplitude envelope keeps running";

        const double from = noteHz (45.0f), to = noteHz (57.0f);
        // The glide's time constant in seconds: 20 ms at slide 0, 80 ms at 0.5 and 140 ms at 1, so
        // even the shortest slide is not a jump.
        const double tau = slideTime * 0.12 + 0.02;
        for (int n : { 480, 2400, 4800 })
        {
            // Each length starts from a copy of the voice as it was at the trigger, so n counts
            // from there and the three lengths do not add up.
            AcidVoice copy = v;
            render (copy, s, n);
            // With slide 0 and n = 480 at 48 kHz, 10 ms is half a time constant: 220 - 110 x
            // exp(-0.5) = 153.3 Hz on the way from 110 to 220 Hz.
            const double expected = to + (from - to) * std::exp (-n / (kRate * tau));
            EXPECT_NEAR (expected, copy.freq, 0.002 * to) << "slide " << slideTime << " after " << n;
        }
    }
}

TEST (AcidVoice, AccentsChargeUpAndDrain)
{
    AcidSettings s;
    auto v = makeVoice();
    // The charges fit 0.6 x old + 0.6 for an accent, held to 1, and 0.6 x old for a plain note:
    // 0.6, then 0.36 + 0.6 = 0.96, then 1.176 held to 1, then 0.6 and 0.36.
    const struct { bool accent; float charge; } sequence[] = {
        { true, 0.6f }, { true, 0.96f }, { true, 1.0f }, { false, 0.6f }, { false, 0.36f },
    };
    for (const auto& step : sequence)
    {
        triggerAcid (v, 45.0f, step.accent, false, s);
        EXPECT_NEAR (step.charge, v.accentCharge, 1e-6f);
        // The amount is the bare setting or zero, whatever the charge has reached.
        EXPECT_EQ (step.accent ? s.acidAcc : 0.0f, v.accentAmount);
        // Time passes between the notes without upsetting the sequence: the charge moves per
        // trigger, not per sample.
        render (v, s, 500);
    }
}

TEST (AcidVoice, CutoffIsHeldBetweenItsLimits)
{
    // Two settings whose cutoffs both lie beyond a limit render identically;
    // inside the limits they differ.
    auto renderWith = [] (float rate, float cut, float env) {
        AcidSettings s;
        s.acidCut = cut;
        s.acidEnv = env;
        s.acidDrive = 0.0f;
        auto v = makeVoice (rate);
        triggerAcid (v, 45.0f, env > 0.0f, false, s); // no accent sweep when the envelope is off
        return render (v, s, 3000);
    };

    // 0.42 x 8 kHz = 3360 Hz: both cutoffs are far above it.
    const auto a = renderWith (8000.0f, 1.0f, 1.0f);
    const auto b = renderWith (8000.0f, 0.9f, 1.0f);
    EXPECT_EQ (a, b);
    for (float x : a)
        ASSERT_TRUE (std::isfinite (x) && std::abs (x) < 4.0f);
    EXPECT_NE (renderWith (kRate, 0.9f, 0.0f), renderWith (kRate, 0.8f, 0.0f)) << "below 20160 Hz the cutoff moves";

    // Below the 25 Hz floor every setting sounds the same; 30 Hz does not.
    EXPECT_EQ (renderWith (kRate, -0.1f, 0.0f), renderWith (kRate, -0.3f, 0.0f));
    EXPECT_NE (renderWith (kRate, 0.0f, 0.0f), renderWith (kRate, -0.3f, 0.0f));
}

TEST (AcidVoice, FullResonanceOnFullAccentStaysBounded)
{
    AcidSettings s;
    s.acidRes = 1.0f;
    s.acidAcc = 1.0f;
    s.acidCut = 0.4f;
    s.acidEnv = 1.0f;
    s.acidDrive = 0.0f;
    auto v = makeVoice();
    float peak = 0.0f;
    for (int note = 0; note < 40; ++note)
    {
        // Notes run from 30 to 63 in steps of 3, and every third one asks for a slide. No release
        // comes in between, so the later slides glide with the filter already ringing, while the
        // first meets a fresh voice.
        triggerAcid (v, 30.0f + (float) (note % 12) * 3.0f, true, note % 3 == 0, s);
        for (float x : render (v, s, 2400))
        {
            ASSERT_TRUE (std::isfinite (x));
            peak = std::max (peak, std::abs (x));
        }
    }
    // The upper bound catches a filter that runs away, the lower one a voice that stays bounded
    // merely because it fell silent.
    EXPECT_LT (peak, 10.0f);
    EXPECT_GT (peak, 0.05f) << "and it still sounds";
}

TEST (AcidVoice, DriveAtOrBelowOneHundredthIsBypassed)
{
    auto renderWith = [] (float drive) {
        AcidSettings s;
        s.acidDrive = drive;
        auto v = makeVoice();
        triggerAcid (v, 40.0f, true, false, s);
        return render (v, s, 4000);
    };
    // Equal to the last bit at the threshold itself, and different just above it: 0.01 belongs to
    // the bypassed side.
    EXPECT_EQ (renderWith (0.0f), renderWith (0.01f));
    EXPECT_NE (renderWith (0.0f), renderWith (0.011f));
}

TEST (AcidVoice, FundamentalFollowsNoteAndTune)
{
    struct Case { float note; float tune; float wave; };
    for (const auto& c : { Case { 57.0f, 0.0f, 0.0f }, Case { 45.0f, 0.5f, 0.0f }, Case { 64.0f, -0.25f, 1.0f }, Case { 33.0f, 1.0f, 0.5f } })
    {
        AcidSettings s;
        s.acidTune = c.tune;
        s.acidWave = c.wave;
        s.acidCut = 0.8f;
        s.acidDec = 1.0f;
        auto v = makeVoice();
        triggerAcid (v, c.note, false, false, s);
        // The first 10 ms are thrown away so that the attack does not blur the spectrum measured
        // next.
        render (v, s, 480);
        const auto x = render (v, s, 9600);
        // Tune counts in octaves, 12 semitones for 1: note 45 with tune 0.5 sounds as note 51, 440
        // x 2^(-18/12) = 155.6 Hz. The search reaches 10 % to either side, which keeps the
        // harmonics out.
        const double expected = 440.0 * std::pow (2.0, (c.tune * 12.0 + c.note - 69.0) / 12.0);
        EXPECT_NEAR (expected, peakFrequency (x, expected * 0.9, expected * 1.1, kRate, 0.5), expected * 0.003)
            << c.note << " tune " << c.tune;
    }
}

TEST (AcidVoice, SquareSitsBelowTheSawAndWaveIsClamped)
{
    auto levelWith = [] (float wave) {
        AcidSettings s;
        s.acidWave = wave;
        s.acidCut = 1.0f;
        s.acidRes = 0.0f;
        s.acidDrive = 0.0f;
        s.acidDec = 1.0f;
        auto v = makeVoice();
        triggerAcid (v, 45.0f, false, false, s);
        return render (v, s, 4800);
    };
    // Wave values beyond 0 and 1 must give the very samples of the nearer end.
    EXPECT_EQ (levelWith (1.0f), levelWith (3.0f));
    EXPECT_EQ (levelWith (0.0f), levelWith (-1.0f));
    const double saw = rms (levelWith (0.0f), 480), square = rms (levelWith (1.0f), 480);
    // A saw's RMS is 1/sqrt(3) of its peak, a square's equals it: 0.8 x sqrt(3) = 1.39.
    EXPECT_NEAR (0.8 * std::sqrt (3.0), square / saw, 0.15);
}

TEST (AcidVoice, ClosedGateDiesAwayWithinFortyMilliseconds)
{
    AcidSettings s;
    s.acidDec = 1.0f;
    auto v = makeVoice();
    triggerAcid (v, 45.0f, false, false, s);
    render (v, s, 2400);
    const float held = v.ampHold;
    releaseAcid (v);
    render (v, s, 960); // 20 ms
    // The hold shrinks by a factor of 0.995 a sample: 0.995^960 is about 0.008, so 20 ms already
    // leave less than 1 % of the held level.
    EXPECT_NEAR (held * std::pow (0.995f, 960.0f), v.ampHold, 1e-4f);
    EXPECT_LT (v.ampHold, 0.01f * held * 1.2f);
}

TEST (AcidVoice, AnySplitOfARunGivesTheSameSamples)
{
    // Whatever the runs a stretch is rendered in, every sample is the same,
    // driven or not, through accents, slides and a closed gate; also where
    // the oscillator moves more than a quarter turn a sample (high notes at
    // a low rate), with slides across that line.
    struct Case { float rate; float lowest; float drive; };
    // The last case starts at note 84, 1047 Hz, and reaches note 105, 3520 Hz before any tune; a
    // quarter turn a sample at 8 kHz is 2000 Hz.
    for (const auto& c : { Case { kRate, 36.0f, 0.0f }, Case { kRate, 36.0f, 0.5f }, Case { kRate, 36.0f, 1.0f },
                           Case { 8000.0f, 84.0f, 0.5f } })
    {
        AcidSettings s;
        s.acidRes = 0.9f;
        s.acidEnv = 0.8f;
        s.acidDrive = c.drive;
        // Six stretches of 5000 samples each. The fifth is a release, so the slide asked for in
        // the sixth meets a closed gate.
        auto play = [&] (int runLength) {
            auto v = makeVoice (c.rate);
            std::vector<float> out;
            for (int note = 0; note < 6; ++note)
            {
                if (note == 4)
                    releaseAcid (v);
                else
                    triggerAcid (v, c.lowest + (float) (note * 7 % 24), note % 3 == 0, note % 2 == 1, s);
                for (int done = 0; done < 5000; done += runLength)
                {
                    // The last run of a stretch is cut short, for example to 5 samples after 135
                    // runs of 37, so that triggers land on the same samples for every run length.
                    std::vector<float> run ((size_t) std::min (runLength, 5000 - done));
                    renderAcidInto (v, s, run.data(), (int) run.size());
                    out.insert (out.end(), run.begin(), run.end());
                }
            }
            return out;
        };
        const auto oneByOne = play (1);
        for (float x : oneByOne)
            ASSERT_TRUE (std::isfinite (x) && std::abs (x) < 4.0f) << "rate " << c.rate;
        for (int runLength : { 37, 256, 1000, 4096 })
            EXPECT_EQ (oneByOne, play (runLength)) << "rate " << c.rate << ", drive " << c.drive << ", runs of " << runLength;
    }
}
