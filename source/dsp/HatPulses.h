#pragma once

namespace korvelle
{

// A hat's six square oscillators, one in each of the first six of eight
// vector lanes (the last two lanes are unused and stay at 0).
struct alignas (32) HatPulses
{
    static constexpr int kOscillators = 6;
    alignas (32) float phases[8] {};
    alignas (32) float steps[8] {};
    alignas (32) float inverseSteps[8] {}; // 1 / steps, worked out once per hit
};

// Writes the sum of the six oscillators' next numSamples samples to out and
// moves their phases on. Chooses the widest instructions the processor has.
void renderHatPulses (HatPulses& pulses, float* out, int numSamples) noexcept;

} // namespace korvelle
