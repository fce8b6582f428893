#pragma once

#include <cstdint>
#include <vector>

namespace korvelle
{

// STUTTER: a four-second stereo capture that never stops, and a loop of its
// newest material faded in and out with a mix ramp.
struct Stutter
{
    std::vector<float> left, right;
    int32_t size = 0;
    int32_t writePos = 0;
    int32_t loopStart = 0;
    int32_t loopPos = 0;
    int32_t loopLength = 0;
    bool on = false;
    float sampleRate = 48000.0f;
    float mix = 0.0f;

    void prepare (float rate);
    // Silences the capture and stops the loop, without allocating.
    void reset() noexcept;
    // n samples of silence into the capture, as process would write them.
    void captureSilence (int n) noexcept;
    // Nothing of the loop reaches the output.
    bool isIdle() const noexcept { return ! on && mix < 0.001f; }
    // stutRate is the repeat length in beats.
    void press (float stutRate, float tempo) noexcept;
    void release() noexcept { on = false; }
    void process (float& l, float& r) noexcept;
    // n samples in place, as process would take them one by one.
    void process (float* l, float* r, int n) noexcept;

private:
    // n samples into the ring; silence when l is null.
    void capture (const float* l, const float* r, int n) noexcept;
};

} // namespace korvelle
