#include "dsp/TapeEcho.h"

#include "dsp/FastSine.h"
#include "dsp/OnePole.h"
#include "dsp/SoftClip.h"
#include "model/EngineSettings.h"

#include <algorithm>
#include <cmath>

namespace korvelle
{

void TapeEcho::prepare (float rate)
{
    sampleRate = rate;
    const int32_t a = static_cast<int32_t> (6.0f * rate);
    int32_t n = 1;
    if (a >= 2)
        while (n < a)
            n <<= 1;
    size = n;
    bufA.assign ((size_t) size, 0.0f);
    bufB.assign ((size_t) size, 0.0f);
    writePos = 0;
    quietRun = size + 1; // a clean tape is silence already
}

void TapeEcho::reset() noexcept
{
    std::fill (bufA.begin(), bufA.end(), 0.0f);
    std::fill (bufB.begin(), bufB.end(), 0.0f);
    wowPhase = flutterPhase = 0.0f;
    lpA = lpB = hpA = hpB = 0.0f;
    quietRun = size + 1;
}

void TapeEcho::setUp (float tempo, const EngineSettings& s) noexcept
{
    float d = 60.0f / std::max (tempo, 30.0f) * sampleRate * s.echoTime;
    d = d < 64.0f ? 64.0f : std::min (d, static_cast<float> (size) / 3.2f);
    const bool tape = s.echoHeads > 0;
    setup.delay = d;
    setup.depth = tape ? s.echoWow : 0.0f;
    setup.heads = tape ? s.echoHeads : 1;
    int n = 0;
    for (int h = 1; h <= 3; ++h)
        n += (setup.heads & (1 << (h - 1))) != 0 ? 1 : 0;
    setup.headCount = n;
    setup.norm = n == 1 ? 1.0f : (n == 2 ? 0.7071f : 0.577f);
    setup.inverseHeads = n > 0 ? 1.0f / static_cast<float> (n) : 1.0f;
    lpCoefA = lpCoefB = onePoleCoef (3500.0f - 1800.0f * s.echoWow, sampleRate, lpMemo);
    hpCoefA = hpCoefB = onePoleCoef (tape ? 140.0f : 40.0f, sampleRate, hpMemo);
    setup.feedback = std::clamp (s.echoFb, 0.0f, 0.95f);
    setup.drive = tape ? 1.0f + 2.0f * s.echoWow : 1.0f;
    setup.inverseDrive = 1.0f / setup.drive;
    setup.wowStep = 0.55f / sampleRate;
    setup.flutterStep = 5.8f / sampleRate;
}

void TapeEcho::process (float send, float& outL, float& outR) noexcept
{
    if (size < 2)
    {
        outL = outR = 0.0f;
        return;
    }

    wowPhase += setup.wowStep;
    if (wowPhase > 1.0f)
        wowPhase -= 1.0f;
    flutterPhase += setup.flutterStep;
    if (flutterPhase > 1.0f)
        flutterPhase -= 1.0f;

    const float mod = (18.0f * sineOfTurns (wowPhase) + 2.5f * sineOfTurns (flutterPhase)) * setup.depth;

    const int mask = size - 1;
    if (setup.headCount == 0)
    {
        // Only reachable with an out-of-range head choice: behave as a silent tape.
        outL = outR = 0.0f;
        writePos = (writePos + 1) & mask;
        return;
    }
    float sumA = 0.0f, sumB = 0.0f;
    const float spacing = setup.delay + mod;
    for (int h = 1; h <= 3; ++h)
    {
        if ((setup.heads & (1 << (h - 1))) == 0)
            continue;
        float pos = static_cast<float> (writePos) - static_cast<float> (h) * spacing;
        while (pos < 0.0f)
            pos += static_cast<float> (size);
        const int i = static_cast<int> (pos);
        const float f = pos - static_cast<float> (i);
        const float a0 = bufA[(size_t) (i & mask)], a1 = bufA[(size_t) ((i + 1) & mask)];
        const float b0 = bufB[(size_t) (i & mask)], b1 = bufB[(size_t) ((i + 1) & mask)];
        sumA += a0 + (a1 - a0) * f;
        sumB += b0 + (b1 - b0) * f;
    }

    lpA += (sumA * setup.inverseHeads - lpA) * lpCoefA;
    hpA += (lpA - hpA) * hpCoefA;
    const float toneA = lpA - hpA;
    lpB += (sumB * setup.inverseHeads - lpB) * lpCoefB;
    hpB += (lpB - hpB) * hpCoefB;
    const float toneB = lpB - hpB;

    const float fb = setup.feedback;
    const float drive = setup.drive;
    const float writtenA = softClip ((toneB * fb + send) * drive) * setup.inverseDrive;
    const float writtenB = softClip ((toneA * fb + send) * drive) * setup.inverseDrive;
    bufA[(size_t) writePos] = writtenA;
    bufB[(size_t) writePos] = writtenB;
    writePos = (writePos + 1) & mask;

    outL = setup.norm * sumA;
    outR = setup.norm * sumB;
    const float loudest = std::max ({ std::abs (writtenA), std::abs (writtenB), std::abs (outL), std::abs (outR),
                                      std::abs (lpA), std::abs (lpB) });
    quietRun = countQuiet (quietRun, loudest < kQuietLevel);
}

} // namespace korvelle
