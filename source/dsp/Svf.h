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

    // The tick's three coefficients for a cut-off and Q: what a voice that
    // moves its filter at a control rate interpolates between.
    struct Coefficients
    {
        float a1, a2, a3;
    };

    static float dampingFor (float q) noexcept { return 1.0f / std::max (q, 0.05f); }

    static float tangentFor (float frequency, float sampleRate) noexcept
    {
        const float f = frequency < 10.0f ? 10.0f : std::min (frequency, 0.45f * sampleRate);
        return fastTan (3.14159265358979323846f * f / sampleRate);
    }

    static Coefficients fromTangent (float tangent, float damping) noexcept
    {
        const float b1 = 1.0f / (1.0f + tangent * (tangent + damping));
        const float b2 = tangent * b1;
        return { b1, b2, tangent * b2 };
    }

    static Coefficients coefficientsFor (float frequency, float q, float sampleRate) noexcept
    {
        return fromTangent (tangentFor (frequency, sampleRate), dampingFor (q));
    }

    float setup (float frequency, float q, float sampleRate) noexcept
    {
        const float in[3] = { frequency, q, sampleRate };
        if (std::memcmp (in, lastSetup, sizeof in) == 0)
            return g;
        std::memcpy (lastSetup, in, sizeof in);
        k = dampingFor (q);
        g = tangentFor (frequency, sampleRate);
        const auto c = fromTangent (g, k);
        a1 = c.a1;
        a2 = c.a2;
        a3 = c.a3;
        return g;
    }

    // Coefficients handed in from outside (a control-rate ramp); k keeps the
    // last setup's, and the next setup recomputes whatever it is asked.
    void use (const Coefficients& c) noexcept
    {
        a1 = c.a1;
        a2 = c.a2;
        a3 = c.a3;
        lastSetup[0] = std::numeric_limits<float>::quiet_NaN();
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
