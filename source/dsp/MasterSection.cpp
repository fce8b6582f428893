#include "dsp/MasterSection.h"

#include "dsp/SoftClip.h"
#include "model/EngineSettings.h"

#include "dsp/ExactRound.h"

#include <algorithm>
#include <cmath>

namespace korvelle
{

void MasterSection::prepare (float rate) noexcept
{
    djSampleRate = rate;
    dcCoefL = dcCoefR = 1.0f - std::exp (-6.2831853071795864769f * std::min (0.49f * rate, 15.0f) / rate);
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
    dcL = dcR = 0.0f;
    heldL = heldR = 0.0f;
    crushCount = 0;
    limiterGain = 1.0f;
}

void MasterSection::process (float* left, float* right, const float* djValues, int numSamples, const EngineSettings& s) noexcept
{
    // What the settings make of the section, fixed for the run.
    const bool rateCrush = s.crushRate > 0.01f;
    const int32_t holdFor = 1 + static_cast<int32_t> (30.0f * s.crushRate * s.crushRate);
    const bool bitCrush = s.crushBits > 0.01f;
    const float q = bitCrush ? crushPowMemo (14.0f - 11.0f * s.crushBits, [] (float x) { return std::pow (2.0f, x); }) : 1.0f;
    const float step = crushStepMemo (q, [] (float x) { return 1.0f / x; });
    const float p = 4.0f * s.drive + 1.0f;
    const float gain = driveGainMemo (p, [] (float x) { return 1.0f / std::sqrt (x); });
    const float master = s.master;
    float dcLeft = dcL, dcRight = dcR, limiter = limiterGain;

    // In passes: what carries state from sample to sample (the DJ filter,
    // the rate crusher's hold), then what each sample does on its own (bit
    // crush, drive), then the DC blocker and the limiter.
    for (int n = 0; n < numSamples; ++n)
    {
        const float djValue = djValues[n];
        if (std::abs (djValue) > 0.02f)
        {
            float L = left[n], R = right[n];
            const float f = djPowMemo (9.0f * djValue, [] (float x) { return std::pow (2.0f, x); });
            if (djValue < 0.0f)
            {
                djL.setup (20000.0f * f, std::abs (djValue) + 0.9f, djSampleRate);
                djR.setup (20000.0f * f, std::abs (djValue) + 0.9f, djSampleRate);
                L = djL.lowPass (L);
                R = djR.lowPass (R);
            }
            else
            {
                djL.setup (20.0f * f, djValue + 0.9f, djSampleRate);
                djR.setup (20.0f * f, djValue + 0.9f, djSampleRate);
                L = djL.highPass (L);
                R = djR.highPass (R);
            }
            left[n] = L;
            right[n] = R;
        }
    }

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

    for (int n = 0; n < numSamples; ++n)
    {
        float L = left[n], R = right[n];
        if (bitCrush)
        {
            L = roundHalfAway (L * q) * step;
            R = roundHalfAway (R * q) * step;
        }
        left[n] = softClip (p * L) * gain;
        right[n] = softClip (p * R) * gain;
    }

    for (int n = 0; n < numSamples; ++n)
    {
        dcLeft += (left[n] - dcLeft) * dcCoefL;
        left[n] -= dcLeft;
        dcRight += (right[n] - dcRight) * dcCoefR;
        right[n] -= dcRight;
    }

    // A limiter that has nothing to hold down and cannot recover any
    // further (it is back at full gain, or as near as its step reaches) keeps
    // its gain: then it is one multiply a sample, with no chain from one
    // sample to the next.
    float peak = 0.0f;
    for (int n = 0; n < numSamples; ++n)
        peak = std::max (peak, std::max (std::abs (left[n]), std::abs (right[n])) * master);
    const bool holds = limiter + (1.0f - limiter) * 0.0005f == limiter && peak <= 0.89f;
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

    dcL = dcLeft;
    dcR = dcRight;
    limiterGain = limiter;
}

} // namespace korvelle
