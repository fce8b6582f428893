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

void MasterSection::passSilence (int n) noexcept
{
    // Each silent sample closes 0.05 % of the gap to full gain.
    limiterGain = 1.0f - (1.0f - limiterGain) * std::pow (1.0f - 0.0005f, static_cast<float> (n));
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

void MasterSection::process (float& L, float& R, float djValue, const EngineSettings& s) noexcept
{
    if (std::abs (djValue) > 0.02f)
    {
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
    }

    if (s.crushRate > 0.01f)
    {
        crushCount += 1;
        if (crushCount >= 1 + static_cast<int32_t> (30.0f * s.crushRate * s.crushRate))
        {
            heldL = L;
            heldR = R;
            crushCount = 0;
        }
        L = heldL;
        R = heldR;
    }

    if (s.crushBits > 0.01f)
    {
        const float q = crushPowMemo (14.0f - 11.0f * s.crushBits, [] (float x) { return std::pow (2.0f, x); });
        const float step = crushStepMemo (q, [] (float x) { return 1.0f / x; });
        L = roundHalfAway (L * q) * step;
        R = roundHalfAway (R * q) * step;
    }

    const float p = 4.0f * s.drive + 1.0f;
    const float gain = driveGainMemo (p, [] (float x) { return 1.0f / std::sqrt (x); });
    L = softClip (p * L) * gain;
    R = softClip (p * R) * gain;

    dcL += (L - dcL) * dcCoefL;
    L -= dcL;
    dcR += (R - dcR) * dcCoefR;
    R -= dcR;

    const float peak = std::max (std::abs (L), std::abs (R)) * s.master;
    const float target = peak > 0.89f ? 0.89f / peak : 1.0f;
    if (limiterGain > target)
        limiterGain = target;
    else
        limiterGain += (1.0f - limiterGain) * 0.0005f;
    L = L * s.master * limiterGain;
    R = R * s.master * limiterGain;
}

} // namespace korvelle
