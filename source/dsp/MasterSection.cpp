#include "dsp/MasterSection.h"

#include "dsp/DriveShaper.h"
#include "model/EngineSettings.h"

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
    // changes a sample. Both sides go in one loop, so their two chains
    // overlap.
    struct DcSide
    {
        float* x;
        float dc, p, c;
    };

    void blockDc (DcSide& l, DcSide& r, int numSamples, int32_t phase) noexcept
    {
        // Same coefficient both sides: one set of powers.
        const float c = l.c, a = 1.0f - c;
        const float a2 = a * a, a3 = a2 * a, a4 = a2 * a2;
        const float power[4] = { a, a2, a3, a4 };
        float* const xl = l.x;
        float* const xr = r.x;
        float dcL = l.dc, pL = l.p, dcR = r.dc, pR = r.p;
        int n = 0;
        const auto single = [&] (int i) {
            pL = phase == 0 ? c * xl[i] : a * pL + c * xl[i];
            pR = phase == 0 ? c * xr[i] : a * pR + c * xr[i];
            xl[i] = xl[i] - (pL + power[phase] * dcL);
            xr[i] = xr[i] - (pR + power[phase] * dcR);
            if (phase == 3)
            {
                dcL = pL + a4 * dcL;
                dcR = pR + a4 * dcR;
            }
            phase = (phase + 1) & 3;
        };
        for (; phase != 0 && n < numSamples; ++n)
            single (n);
        for (; n + 4 <= numSamples; n += 4)
        {
            const float l0 = xl[n], l1 = xl[n + 1], l2 = xl[n + 2], l3 = xl[n + 3];
            const float r0 = xr[n], r1 = xr[n + 1], r2 = xr[n + 2], r3 = xr[n + 3];
            const float pl0 = c * l0, pr0 = c * r0;
            const float pl1 = a * pl0 + c * l1, pr1 = a * pr0 + c * r1;
            const float pl2 = a * pl1 + c * l2, pr2 = a * pr1 + c * r2;
            const float pl3 = a * pl2 + c * l3, pr3 = a * pr2 + c * r3;
            const float L0 = l0 - (pl0 + a * dcL), R0 = r0 - (pr0 + a * dcR);
            const float L1 = l1 - (pl1 + a2 * dcL), R1 = r1 - (pr1 + a2 * dcR);
            const float L2 = l2 - (pl2 + a3 * dcL), R2 = r2 - (pr2 + a3 * dcR);
            const float L3 = l3 - (pl3 + a4 * dcL), R3 = r3 - (pr3 + a4 * dcR);
            xl[n] = L0;
            xl[n + 1] = L1;
            xl[n + 2] = L2;
            xl[n + 3] = L3;
            xr[n] = R0;
            xr[n + 1] = R1;
            xr[n + 2] = R2;
            xr[n + 3] = R3;
            dcL = pl3 + a4 * dcL;
            dcR = pr3 + a4 * dcR;
        }
        for (; n < numSamples; ++n)
            single (n);
        l.dc = dcL;
        l.p = pL;
        r.dc = dcR;
        r.p = pR;
    }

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

    DcSide dcLeft { left, dcL, dcSumL, dcCoefL }, dcRight { right, dcR, dcSumR, dcCoefR };
    blockDc (dcLeft, dcRight, numSamples, dcPhase);
    dcL = dcLeft.dc;
    dcSumL = dcLeft.p;
    dcR = dcRight.dc;
    dcSumR = dcRight.p;
    dcPhase = (dcPhase + numSamples) & 3;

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
