#include "dsp/MasterSection.h"

#include "model/EngineSettings.h"

#include <algorithm>
#include <cmath>

namespace korvelle
{

namespace
{
    // The DJ filter on both sides at one setting for the whole run: set up
    // once, then nothing but the filters' own chains.
    template <bool lowPass>
    void filterSteady (Svf& fl, Svf& fr, float* left, float* right, int numSamples) noexcept
    {
        Svf l = fl, r = fr;
        for (int n = 0; n < numSamples; ++n)
        {
            if constexpr (lowPass)
            {
                left[n] = l.lowPass (left[n]);
                right[n] = r.lowPass (right[n]);
            }
            else
            {
                left[n] = l.highPass (left[n]);
                right[n] = r.highPass (right[n]);
            }
        }
        fl = l;
        fr = r;
    }
}

void MasterSection::prepare (float rate) noexcept
{
    djSampleRate = rate;
    dcBlocker.coef = 1.0f - std::exp (-6.2831853071795864769f * std::min (0.49f * rate, 15.0f) / rate);
    // Picks the instruction sets here rather than on the first audio block.
    shapeDrive (nullptr, nullptr, 0, DriveShape {});
    blockDc (nullptr, nullptr, 0, dcBlocker);
}

void MasterSection::passSilence (int n, const EngineSettings& s) noexcept
{
    // A sample at a time, as process does, so a rest ends where computing
    // every sample would have.
    float limiter = limiterGain;
    for (int i = 0; i < n && limiter < 1.0f; ++i)
        limiter += (1.0f - limiter) * 0.0005f;
    limiterGain = limiter;
    if (s.crushRate > 0.01f && n > 0)
    {
        const int32_t holdFor = 1 + static_cast<int32_t> (30.0f * s.crushRate * s.crushRate);
        const int32_t toHold = std::max (holdFor - crushCount, 1);
        if (n >= toHold)
        {
            heldL = heldR = 0.0f;
            crushCount = (n - toHold) % holdFor;
        }
        else
        {
            crushCount += n;
        }
    }
}

void MasterSection::reset() noexcept
{
    djL = Svf {};
    djR = Svf {};
    dcBlocker = DcBlocker { dcBlocker.coef };
    heldL = heldR = 0.0f;
    crushCount = 0;
    limiterGain = 1.0f;
}

void MasterSection::process (float* left, float* right, const float* djValues, int numSamples, const EngineSettings& s) noexcept
{
    if (numSamples <= 0)
        return;
    // What the settings make of the section, fixed for the run.
    const bool rateCrush = s.crushRate > 0.01f;
    const int32_t holdFor = 1 + static_cast<int32_t> (30.0f * s.crushRate * s.crushRate);
    DriveShape shape;
    shape.bitCrush = s.crushBits > 0.01f;
    shape.levels = shape.bitCrush ? crushPowMemo (14.0f - 11.0f * s.crushBits, [] (float x) { return std::pow (2.0f, x); }) : 1.0f;
    shape.step = crushStepMemo (shape.levels, [] (float x) { return 1.0f / x; });
    shape.push = 4.0f * s.drive + 1.0f;
    shape.gain = driveGainMemo (shape.push, [] (float x) { return 1.0f / std::sqrt (x); });
    const float master = s.master;

    // In passes: what carries state from sample to sample (the DJ filter,
    // the rate crusher's hold), then what each sample does on its own (bit
    // crush, drive), then the DC blocker and the limiter.
    filterDj (left, right, djValues, numSamples);

    if (rateCrush)
    {
        for (int n = 0; n < numSamples; ++n)
        {
            crushCount += 1;
            if (crushCount >= holdFor)
            {
                heldL = left[n];
                heldR = right[n];
                crushCount = 0;
            }
            left[n] = heldL;
            right[n] = heldR;
        }
    }

    shapeDrive (left, right, numSamples, shape);

    blockDc (left, right, numSamples, dcBlocker);

    // A limiter that has nothing to hold down and cannot recover any
    // further (it is back at full gain, or as near as its step reaches) keeps
    // its gain: then it is one multiply a sample, with no chain from one
    // sample to the next.
    int32_t over = 0;
    for (int n = 0; n < numSamples; ++n)
        over |= static_cast<int32_t> (std::max (std::abs (left[n]), std::abs (right[n])) * master > 0.89f);
    float limiter = limiterGain;
    const bool holds = limiter + (1.0f - limiter) * 0.0005f == limiter && over == 0;
    if (holds)
    {
        for (int n = 0; n < numSamples; ++n)
        {
            left[n] = left[n] * master * limiter;
            right[n] = right[n] * master * limiter;
        }
    }
    else
    {
        for (int n = 0; n < numSamples; ++n)
        {
            const float L = left[n], R = right[n];
            const float peakHere = std::max (std::abs (L), std::abs (R)) * master;
            const float target = peakHere > 0.89f ? 0.89f / peakHere : 1.0f;
            if (limiter > target)
                limiter = target;
            else
                limiter += (1.0f - limiter) * 0.0005f;
            left[n] = L * master * limiter;
            right[n] = R * master * limiter;
        }
    }
    limiterGain = limiter;
}

void MasterSection::filterDj (float* left, float* right, const float* djValues, int numSamples) noexcept
{
    // Counted without a branch a sample, so the loop runs many at a time:
    // most of the time the DJ filter is off for the whole run, and when it is
    // on it mostly holds one setting.
    const float first = djValues[0];
    int32_t filtered = 0, moves = 0;
    for (int n = 0; n < numSamples; ++n)
    {
        filtered |= static_cast<int32_t> (std::abs (djValues[n]) > 0.02f);
        moves |= static_cast<int32_t> (djValues[n] != first);
    }
    if (filtered == 0)
        return;
    const auto setUp = [this] (float djValue) {
        const float f = djPowMemo (9.0f * djValue, [] (float x) { return std::pow (2.0f, x); });
        if (djValue < 0.0f)
        {
            djL.setup (20000.0f * f, std::abs (djValue) + 0.9f, djSampleRate);
            djR.setup (20000.0f * f, std::abs (djValue) + 0.9f, djSampleRate);
        }
        else
        {
            djL.setup (20.0f * f, djValue + 0.9f, djSampleRate);
            djR.setup (20.0f * f, djValue + 0.9f, djSampleRate);
        }
    };
    if (moves == 0)
    {
        // The same setting at every sample (away from zero, so equal values
        // are equal bits): what each sample would set up is set up once.
        setUp (first);
        if (first < 0.0f)
            filterSteady<true> (djL, djR, left, right, numSamples);
        else
            filterSteady<false> (djL, djR, left, right, numSamples);
        return;
    }
    for (int n = 0; n < numSamples; ++n)
    {
        const float djValue = djValues[n];
        if (std::abs (djValue) > 0.02f)
        {
            setUp (djValue);
            if (djValue < 0.0f)
            {
                left[n] = djL.lowPass (left[n]);
                right[n] = djR.lowPass (right[n]);
            }
            else
            {
                left[n] = djL.highPass (left[n]);
                right[n] = djR.highPass (right[n]);
            }
        }
    }
}

} // namespace korvelle
