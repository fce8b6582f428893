/*
 * Records the input into a stereo ring without pause and, while on, blends a loop of recent
 * material over it. A press places the loop just behind the write position; each sample is then
 * recorded first and mixed second. After a release the loop keeps playing until the mix has faded
 * out.
 */
#include "dsp/Stutter.h"

#include <algorithm>
#include <cmath>

namespace korvelle
{

void Stutter::prepare (float rate)
{
    sampleRate = rate;
    size = std::max (1, static_cast<int32_t> (4.0f * rate));
    left.assign ((size_t) size, 0.0f);
    right.assign ((size_t) size, 0.0f);
    writePos = 0;
    loopPos = 0;
    loopStart = 0;
}

void Stutter::reset() noexcept
{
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
    // An unprepared ring has size 0, where capture's pieces would be 0 long and its loop would
    // never end.
    if (size <= 1 || left.empty())
        return;
    capture (nullptr, nullptr, n);
}

void Stutter::press (float stutRate, float tempo) noexcept
{
    // A quarter beat at 120 BPM and 48 kHz gives 0.25 * 60 / 120 * 48000 = 6000 samples.
    const auto samples = static_cast<int32_t> (std::floor (stutRate * 60.0f / std::max (30.0f, tempo) * sampleRate));
    loopLength = std::min (std::max (32, samples), size);
    // The remainder can be negative, hence the second wrap: with size 192000, writePos 1000 less
    // 6000 gives -5000, then 187000.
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
    // Stored before the blend below, so the loop's output never enters the ring.
    left[(size_t) writePos] = l;
    right[(size_t) writePos] = r;
    writePos = (writePos + 1) % size;

    mix += ((on ? 1.0f : 0.0f) - mix) * 0.01f;
    if (mix < 0.001f)
        return;

    const int32_t old = loopPos;
    loopPos = (old + 1) % std::max (loopLength, 1);
    // Taken from the advanced position: in a 6000-sample loop the first sample gets 1/64 and the
    // last gets 0, which hides the seam. A 32-sample loop peaks at 16/64.
    const int32_t edge = std::min (loopPos, loopLength - loopPos);
    const float fade = std::min (static_cast<float> (edge) / 64.0f, 1.0f);
    const size_t at = (size_t) ((loopStart + old) % size);
    const float loopL = fade * left[at];
    const float loopR = fade * right[at];
    l = l + (loopL - l) * mix;
    r = r + (loopR - r) * mix;
}

} // namespace korvelle
