#include "dsp/MasterSection.h"

#include "dsp/SoftClip.h"
#include "model/EngineSettings.h"

#include "dsp/ExactRound.h"

#include <algorithm>
#include <cmath>

namespace korvelle
{

namespace
{
    // The DC blocker, dc += (x - dc) * c, then x - dc, as dc = a dc + c x with
    // a = 1 - c, in groups of four samples counted from the start: within a
    // group each sample's share of the past is a power of a times the dc
    // before the group, so the chain from group to group is one multiply
    // and one add for four samples, and the sums inside a group do not wait
    // on it. A group cut by the end of a run is finished, sample by sample
    // with the same sums, at the start of the next, so where runs end never
    // changes a sample.
    void blockDc (float* x, int numSamples, float& dcState, float& sum, int32_t phase, float c) noexcept
    {
        const float a = 1.0f - c;
        const float a2 = a * a, a3 = a2 * a, a4 = a2 * a2;
        const float power[4] = { a, a2, a3, a4 };
        float dc = dcState, p = sum;
        int n = 0;
        const auto single = [&] (int i) {
            p = phase == 0 ? c * x[i] : a * p + c * x[i];
            x[i] = x[i] - (p + power[phase] * dc);
            if (phase == 3)
                dc = p + a4 * dc;
            phase = (phase + 1) & 3;
        };
        for (; phase != 0 && n < numSamples; ++n)
            single (n);
        for (; n + 4 <= numSamples; n += 4)
        {
            const float x0 = x[n], x1 = x[n + 1], x2 = x[n + 2], x3 = x[n + 3];
            const float p0 = c * x0;
            const float p1 = a * p0 + c * x1;
            const float p2 = a * p1 + c * x2;
            const float p3 = a * p2 + c * x3;
            x[n] = x0 - (p0 + a * dc);
            x[n + 1] = x1 - (p1 + a2 * dc);
            x[n + 2] = x2 - (p2 + a3 * dc);
            x[n + 3] = x3 - (p3 + a4 * dc);
            dc = p3 + a4 * dc;
        }
        for (; n < numSamples; ++n)
            single (n);
        dcState = dc;
        sum = p;
    }
}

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
    dcL = dcR = dcSumL = dcSumR = 0.0f;
    dcPhase = 0;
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
    // Counted without a branch a sample, so the loop runs many at a time:
    // most of the time the DJ filter is off for the whole run.
    int32_t filtered = 0;
    for (int n = 0; n < numSamples; ++n)
        filtered |= static_cast<int32_t> (std::abs (djValues[n]) > 0.02f);
    for (int n = 0; filtered != 0 && n < numSamples; ++n)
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

    blockDc (left, numSamples, dcLeft, dcSumL, dcPhase, dcCoefL);
    blockDc (right, numSamples, dcRight, dcSumR, dcPhase, dcCoefR);
    dcPhase = (dcPhase + numSamples) & 3;

    // A limiter that has nothing to hold down and cannot recover any
    // further (it is back at full gain, or as near as its step reaches) keeps
    // its gain: then it is one multiply a sample, with no chain from one
    // sample to the next.
    int32_t over = 0;
    for (int n = 0; n < numSamples; ++n)
        over |= static_cast<int32_t> (std::max (std::abs (left[n]), std::abs (right[n])) * master > 0.89f);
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

    dcL = dcLeft;
    dcR = dcRight;
    limiterGain = limiter;
}

} // namespace korvelle
