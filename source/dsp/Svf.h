#pragma once

#include "dsp/FastTan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace korvelle
{

// State-variable filter in trapezoidal form. Coefficients may change every
// sample without a click because setup never touches the states.
struct Svf
{
    float ic1 = 0.0f, ic2 = 0.0f;
    float g = 0.0f, k = 1.0f;
    float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    // The inputs of the last setup: the same bits give the same coefficients,
    // so a filter whose settings hold still costs no tangent.
    float lastSetup[3] = { std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f };

    float setup (float frequency, float q, float sampleRate) noexcept
    {
        const float in[3] = { frequency, q, sampleRate };
        if (std::memcmp (in, lastSetup, sizeof in) == 0)
            return g;
        std::memcpy (lastSetup, in, sizeof in);
        k = 1.0f / std::max (q, 0.05f);
        const float f = frequency < 10.0f ? 10.0f : std::min (frequency, 0.45f * sampleRate);
        g = fastTan (3.14159265358979323846f * f / sampleRate);
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
        return g;
    }

    // Takes another filter's coefficients when it was set up with exactly
    // these inputs; the states stay this filter's own.
    bool adoptSetup (const Svf& other, float frequency, float q, float sampleRate) noexcept
    {
        const float in[3] = { frequency, q, sampleRate };
        if (std::memcmp (in, other.lastSetup, sizeof in) != 0)
            return false;
        g = other.g;
        k = other.k;
        a1 = other.a1;
        a2 = other.a2;
        a3 = other.a3;
        std::memcpy (lastSetup, in, sizeof in);
        return true;
    }

    struct Outputs
    {
        float bp, lp;
    };

    Outputs tick (float x) noexcept
    {
        const float d = x - ic2;
        const float bp = a1 * ic1 + a2 * d;
        const float lp = ic2 + a2 * ic1 + a3 * d;
        ic1 = 2.0f * bp - ic1;
        ic2 = 2.0f * lp - ic2;
        return { bp, lp };
    }

    float bandPass (float x) noexcept { return tick (x).bp; }
    float lowPass (float x) noexcept { return tick (x).lp; }
    float highPass (float x) noexcept
    {
        const auto o = tick (x);
        return x - k * o.bp - o.lp;
    }
};

} // namespace korvelle
