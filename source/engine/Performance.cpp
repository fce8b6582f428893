/*
 * Records the incoming stereo signal into a four-second ring and, while on, crossfades it to a
 * short loop cut from that ring; it also makes a noise sweep and the drum steps for fills and
 * builds. prepare must come first, as it sizes the ring. Block and single-sample paths share one
 * write position, so a sample should pass through only one of them, and silent stretches go
 * through captureSilence to keep the ring in time.
 */
#include "engine/Performance.h"

#include "dsp/DrumBank.h"
#include "model/Xorshift32.h"

#include <algorithm>
#include <cmath>

namespace korvelle
{

void Stutter::prepare (float rate)
{
    sampleRate = rate;
    // At least one sample, so the modulo by size is defined; the assigns below may allocate, so
    // this doesn't belong in the audio callback.
    size = std::max (1, static_cast<int32_t> (4.0f * rate));
    left.assign ((size_t) size, 0.0f);
    right.assign ((size_t) size, 0.0f);
    writePos = 0;
    loopPos = 0;
    loopStart = 0;
}

void Stutter::reset() noexcept
{
    // The write position and loop bounds stay; clearing the samples is what removes a bad value
    // from the ring.
    std::fill (left.begin(), left.end(), 0.0f);
    std::fill (right.begin(), right.end(), 0.0f);
    on = false;
    mix = 0.0f;
}

void Stutter::capture (const float* l, const float* r, int n) noexcept
{
    // In at most two pieces: up to the end of the ring, then from its start.
    while (n > 0)
    {
        const int piece = std::min (n, size - writePos);
        if (l != nullptr)
        {
            std::copy (l, l + piece, left.begin() + writePos);
            std::copy (r, r + piece, right.begin() + writePos);
            l += piece;
            r += piece;
        }
        else
        {
            std::fill (left.begin() + writePos, left.begin() + writePos + piece, 0.0f);
            std::fill (right.begin() + writePos, right.begin() + writePos + piece, 0.0f);
        }
        writePos = writePos + piece == size ? 0 : writePos + piece;
        n -= piece;
    }
}

void Stutter::captureSilence (int n) noexcept
{
    if (size <= 1 || left.empty())
        return;
    capture (nullptr, nullptr, n);
}

void Stutter::press (float stutRate, float tempo) noexcept
{
    // A rate of 0.25 beats at 120 BPM and 48 kHz gives 0.25 * 60 / 120 * 48000 = 6000 samples.
    const auto samples = static_cast<int32_t> (std::floor (stutRate * 60.0f / std::max (30.0f, tempo) * sampleRate));
    loopLength = std::min (std::max (32, samples), size);
    // The remainder of a negative number is negative in C++, hence the second one: writePos 1000,
    // length 6000 and size 192000 give -5000, then 187000.
    loopStart = ((writePos - loopLength) % size + size) % size;
    loopPos = 0;
    on = true;
}

void Stutter::process (float* l, float* r, int n) noexcept
{
    if (size <= 1 || left.empty())
        return;
    if (isIdle())
    {
        // Nothing of the loop is heard: only the capture runs, and the fade
        // moves on towards silence as each sample would move it.
        capture (l, r, n);
        for (int i = 0; i < n && mix != 0.0f; ++i)
            mix += (0.0f - mix) * 0.01f;
        return;
    }
    for (int i = 0; i < n; ++i)
        process (l[i], r[i]);
}

void Stutter::process (float& l, float& r) noexcept
{
    if (size <= 1 || left.empty())
        return;
    left[(size_t) writePos] = l;
    right[(size_t) writePos] = r;
    writePos = (writePos + 1) % size;

    // Moves 1% of the way per sample, so switching on or off doesn't click.
    mix += ((on ? 1.0f : 0.0f) - mix) * 0.01f;
    if (mix < 0.001f)
        return;

    const int32_t old = loopPos;
    loopPos = (old + 1) % std::max (loopLength, 1);
    // Distance to the nearer loop end: the gain is 1/64 on the first sample and 0 on the last,
    // which hides the seam.
    const int32_t edge = std::min (loopPos, loopLength - loopPos);
    const float fade = std::min (static_cast<float> (edge) / 64.0f, 1.0f);
    const size_t at = (size_t) ((loopStart + old) % size);
    const float loopL = fade * left[at];
    const float loopR = fade * right[at];
    l = l + (loopL - l) * mix;
    r = r + (loopR - r) * mix;
}

float Riser::process (float ramp, float sampleRate) noexcept
{
    const float x = unitFromBits (xorshiftStep (noise)) * 2.0f - 1.0f;
    // Damping 0.5 is a resonance of 2 in the filter's own terms.
    filter.setup (std::min (400.0f + 7000.0f * ramp, 0.45f * sampleRate), 2.0f, sampleRate);
    // The centre climbs from 400 Hz to 7400 Hz as the ramp goes from 0 to 1, and the level climbs
    // with it from silence.
    return filter.bandPass (x) * ramp * 0.25f;
}

namespace
{
    Step madeStep (uint16_t mask, int velocity, int ratchet) noexcept
    {
        Step s;
        s.drumMask = mask;
        s.velocity = static_cast<uint8_t> (velocity);
        s.ratchet = static_cast<uint8_t> (ratchet);
        s.gate = Note;
        s.probability = 100;
        return s;
    }

    constexpr uint16_t bit (int drum) noexcept { return static_cast<uint16_t> (1u << drum); }
}

Step makeFillStep (int p) noexcept
{
    // Steps 0, 4, 8 and 12 get kick and snare, the other even ones snare, odd ones tom; the last
    // four are tripled.
    const uint16_t mask = p % 4 == 0 ? bit (Kick) | bit (Snare) : (p % 2 == 0 ? bit (Snare) : bit (Tom));
    return madeStep (mask, 110, p >= 12 ? 3 : 1);
}

Step makeBuildStep (int p, float buildTime) noexcept
{
    const uint16_t mask = p % 4 == 0 ? bit (Kick) | bit (Snare) : bit (Snare);
    // Three seconds in, the velocity is 106; it stops at 127 after 4.75 seconds.
    const int velocity = static_cast<int> (std::floor (std::min (70.0f + 12.0f * buildTime, 127.0f)));
    const int ratchet = buildTime < 2.0f ? 1 : (buildTime < 4.0f ? 2 : 4);
    return madeStep (mask, velocity, ratchet);
}

} // namespace korvelle
