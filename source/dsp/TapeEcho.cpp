#include "dsp/TapeEcho.h"

#include "dsp/FastSine.h"
#include "dsp/OnePole.h"
#include "dsp/Oscillators.h"
#include "dsp/PhaseLeap.h"
#include "dsp/TapeWrites.h"
#include "model/EngineSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
    watch.reset();
}

void TapeEcho::reset() noexcept
{
    std::fill (bufA.begin(), bufA.end(), 0.0f);
    std::fill (bufB.begin(), bufB.end(), 0.0f);
    wowPhase = flutterPhase = 0.0f;
    line = {};
    lpA = lpB = hpA = hpB = 0.0f;
    quietRun = size + 1;
    watch.reset();
}

void TapeEcho::setUp (float tempo, const EngineSettings& s) noexcept
{
    const Setup before = setup;
    float d = 60.0f / std::max (tempo, 30.0f) * sampleRate * s.echoTime;
    d = d < 64.0f ? 64.0f : std::min (d, static_cast<float> (size) / 3.2f);
    const bool tape = s.echoHeads > 0;
    setup.delay = d;
    setup.depth = tape ? s.echoWow : 0.0f;
    const int32_t heads = tape ? s.echoHeads : 1;
    // The heads that read, nearest first, in delays.
    int n = 0;
    for (int h = 1; h <= 3; ++h)
        if ((heads & (1 << (h - 1))) != 0)
            setup.headDistances[n++] = static_cast<float> (h);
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
    // Every member is four bytes wide: no padding to compare.
    if (std::memcmp (&before, &setup, sizeof setup) != 0)
        line = {};
}

namespace
{
    constexpr int kWobblePeriod = 32;

    // The wow and flutter phases n samples on, as a step at a time moves them.
    void advanceWobble (float& wow, float& flutter, const TapeEcho::Setup& k, int n) noexcept
    {
        wow = leapPhase (wow, k.wowStep, n);
        flutter = leapPhase (flutter, k.flutterStep, n);
    }

    // The tape's delay wobble in samples at these wow and flutter phases.
    float wobbleAt (float wow, float flutter, float depth) noexcept
    {
        return (18.0f * sineOfTurns (wow) + 2.5f * sineOfTurns (flutter)) * depth;
    }

    // The longest stretch the tape may be worked in passes (all reads, the
    // tone filters, all writes), which is the same as sample by sample as
    // long as no head reads what the same stretch writes: shorter than the
    // nearest head's shortest distance, less one for the interpolation's
    // second point, and than what the furthest head leaves of the tape
    // ahead. The straight lines of the wow and flutter span at most 1/256 of
    // a flutter cycle (32 samples at 48 kHz): at low sample rates fewer.
    int safeStretch (const TapeEcho::Setup& k, float tapeLength) noexcept
    {
        const float swing = 20.5f * std::abs (k.depth);
        const float room = std::min (k.delay - swing, tapeLength - 3.0f * (k.delay + swing));
        const float straight = std::min (room - 2.0f, 1.0f / (256.0f * k.flutterStep));
        return straight >= static_cast<float> (kWobblePeriod) ? kWobblePeriod : std::max (1, static_cast<int> (straight));
    }

    // The next stretch of at most `wanted` samples along the wow and
    // flutter's straight line, which is worked out exactly at either end
    // and followed in a straight line between: slow enough that the line
    // stays within a ten-thousandth of a sample of the curve. A used-up line
    // gives way to the next. Moves the phases over the stretch; returns its
    // length, and in along how far along its line it begins.
    int followLine (TapeEcho::WobbleLine& line, float& wow, float& flutter, const TapeEcho::Setup& k, int safe, int wanted,
                    int& along) noexcept
    {
        if (line.at >= line.length)
        {
            const float first = wobbleAt (wrapUnit (wow + k.wowStep), wrapUnit (flutter + k.flutterStep), k.depth);
            const float last = wobbleAt (wrapUnit (wow + static_cast<float> (safe + 1) * k.wowStep),
                                         wrapUnit (flutter + static_cast<float> (safe + 1) * k.flutterStep), k.depth);
            line = { first, (last - first) / static_cast<float> (safe), safe, 0 };
        }
        const int length = std::min (line.length - line.at, wanted);
        along = line.at;
        line.at += length;
        advanceWobble (wow, flutter, k, length);
        return length;
    }

    // The tape with a fixed number of reading heads, so that the loop over
    // them unrolls.
    // Returns the loudest of what it wrote, read and held.
    template <int HeadCount>
    float runTape (TapeEcho& e, const float* send, float* outL, float* outR, int numSamples) noexcept
    {
        // Kept in registers for the run; the tapes are the only memory written.
        const TapeEcho::Setup k = e.setup;
        const int mask = e.size - 1;
        const float tapeLength = static_cast<float> (e.size);
        float* const tapeA = e.bufA.data();
        float* const tapeB = e.bufB.data();
        float wow = e.wowPhase, flutter = e.flutterPhase;
        float lowA = e.lpA, lowB = e.lpB, highA = e.hpA, highB = e.hpB;
        const float lowCoefA = e.lpCoefA, lowCoefB = e.lpCoefB, highCoefA = e.hpCoefA, highCoefB = e.hpCoefB;
        const float lowKeepA = 1.0f - lowCoefA, lowKeepB = 1.0f - lowCoefB;
        const float highKeepA = 1.0f - highCoefA, highKeepB = 1.0f - highCoefB;
        int32_t at = e.writePos;
        int32_t quiet = e.quietRun;
        TapeEcho::WobbleLine line = e.line;
        const int safe = safeStretch (k, tapeLength);
        float sumA[kWobblePeriod], sumB[kWobblePeriod], toneA[kWobblePeriod], toneB[kWobblePeriod];
        float runPeak = 0.0f;

        for (int from = 0; from < numSamples;)
        {
            int along = 0;
            const int length = followLine (line, wow, flutter, k, safe, numSamples - from, along);

            // Where the heads read, worked out for the whole stretch at once
            // (no branch, so many samples a step): a place before the tape's
            // start is rounded down and wrapped by the mask.
            int32_t place[HeadCount][kWobblePeriod];
            float fraction[HeadCount][kWobblePeriod];
            for (int h = 0; h < HeadCount; ++h)
            {
                for (int j = 0; j < length; ++j)
                {
                    const float spacing = k.delay + (line.first + line.slope * static_cast<float> (along + j));
                    const float writeAt = static_cast<float> ((at + j) & mask);
                    const float pos = writeAt - k.headDistances[h] * spacing;
                    int32_t i = static_cast<int32_t> (pos);
                    i -= static_cast<int32_t> (pos < static_cast<float> (i));
                    fraction[h][j] = pos - static_cast<float> (i);
                    place[h][j] = i;
                }
            }

            // The heads' reads: independent samples, many in flight at once.
            for (int j = 0; j < length; ++j)
            {
                float a = 0.0f, b = 0.0f;
                for (int h = 0; h < HeadCount; ++h)
                {
                    const float f = fraction[h][j];
                    const int i0 = place[h][j] & mask, i1 = (place[h][j] + 1) & mask;
                    const float a0 = tapeA[i0], a1 = tapeA[i1];
                    const float b0 = tapeB[i0], b1 = tapeB[i1];
                    a += a0 + (a1 - a0) * f;
                    b += b0 + (b1 - b0) * f;
                }
                sumA[j] = a;
                sumB[j] = b;
            }

            // The darkening filters: the only chain from sample to sample,
            // each y = keep y + coef x, one multiply and one add long.
            float statePeak = 0.0f;
            for (int j = 0; j < length; ++j)
            {
                lowA = lowKeepA * lowA + lowCoefA * (sumA[j] * k.inverseHeads);
                highA = highKeepA * highA + highCoefA * lowA;
                toneA[j] = lowA - highA;
                lowB = lowKeepB * lowB + lowCoefB * (sumB[j] * k.inverseHeads);
                highB = highKeepB * highB + highCoefB * lowB;
                toneB[j] = lowB - highB;
                statePeak = std::max (statePeak, std::max (std::abs (lowA), std::abs (lowB)));
            }

            // What goes back on the tape, saturated, and what the heads gave:
            // worked out for the whole stretch, many samples a step, then put
            // on the tape in at most two runs; their loudest in one pass.
            enum Row { WrittenA, WrittenB, Left, Right, Rows };
            float rows[Rows][kWobblePeriod];
            saturateTapeWrites (toneA, toneB, send + from, k.feedback, k.drive, k.inverseDrive, rows[WrittenA],
                                rows[WrittenB], length);
            for (int j = 0; j < length; ++j)
            {
                rows[Left][j] = k.norm * sumA[j];
                rows[Right][j] = k.norm * sumB[j];
            }
            std::copy (rows[Left], rows[Left] + length, outL + from);
            std::copy (rows[Right], rows[Right] + length, outR + from);
            const size_t first = static_cast<size_t> (std::min (length, e.size - at));
            const size_t rest = static_cast<size_t> (length) - first;
            std::memcpy (tapeA + at, rows[WrittenA], first * sizeof (float));
            std::memcpy (tapeB + at, rows[WrittenB], first * sizeof (float));
            std::memcpy (tapeA, rows[WrittenA] + first, rest * sizeof (float));
            std::memcpy (tapeB, rows[WrittenB] + first, rest * sizeof (float));
            const float loudest = std::max (statePeak, peakOfRows (rows[0], Rows, kWobblePeriod, length));
            at = (at + length) & mask;
            quiet = countQuiet (quiet, loudest < kQuietLevel, length);
            runPeak = loudest < runPeak ? runPeak : loudest;
            from += length;
        }

        e.wowPhase = wow;
        e.flutterPhase = flutter;
        e.lpA = lowA;
        e.lpB = lowB;
        e.hpA = highA;
        e.hpB = highB;
        e.writePos = at;
        e.quietRun = quiet;
        e.line = line;
        return runPeak;
    }

    float runTape (TapeEcho& e, const float* send, float* outL, float* outR, int numSamples) noexcept
    {
        switch (e.setup.headCount)
        {
            case 1: return runTape<1> (e, send, outL, outR, numSamples);
            case 2: return runTape<2> (e, send, outL, outR, numSamples);
            default: return runTape<3> (e, send, outL, outR, numSamples);
        }
    }

    // The tape moved on by n samples of silence: the wow and flutter as
    // runTape would move them. Of the straight lines it passes, only the one
    // it stops on is ever read, so only that one is worked out.
    void moveOn (TapeEcho& e, int numSamples) noexcept
    {
        e.writePos = (e.writePos + numSamples) & (e.size - 1);
        e.quietRun = countQuiet (e.quietRun, true, numSamples);
        const int safe = safeStretch (e.setup, static_cast<float> (e.size));
        int left = numSamples;
        const int onLine = std::min (e.line.length - e.line.at, left);
        if (onLine > 0)
        {
            advanceWobble (e.wowPhase, e.flutterPhase, e.setup, onLine);
            e.line.at += onLine;
            left -= onLine;
        }
        while (left > safe)
        {
            advanceWobble (e.wowPhase, e.flutterPhase, e.setup, safe);
            left -= safe;
        }
        if (left > 0)
        {
            int along = 0;
            followLine (e.line, e.wowPhase, e.flutterPhase, e.setup, safe, left, along);
        }
    }
}

int32_t TapeEcho::reach() const noexcept
{
    if (setup.headCount <= 0)
        return 0;
    const float spacing = setup.delay + 20.5f * std::abs (setup.depth);
    // The interpolation's second point, and a sample for rounding.
    return static_cast<int32_t> (std::min (setup.headDistances[setup.headCount - 1] * spacing, static_cast<float> (size))) + 3;
}

void TapeEcho::passSilence (int numSamples) noexcept
{
    if (size < 2 || numSamples <= 0)
        return;
    const int32_t heads = reach();
    for (int done = 0; done < numSamples;)
    {
        const int32_t piece = watch.piece (numSamples - done);
        watch.passed (piece, 0.0f, heads);
        done += piece;
    }
    if (setup.headCount == 0)
    {
        writePos = (writePos + numSamples) & (size - 1);
        quietRun = countQuiet (quietRun, true, numSamples);
        advanceWobble (wowPhase, flutterPhase, setup, numSamples);
        line = {};
        return;
    }
    moveOn (*this, numSamples);
}

void TapeEcho::process (const float* send, float* outL, float* outR, int numSamples) noexcept
{
    if (size < 2 || setup.headCount == 0)
    {
        // No tape yet, or an out-of-range head choice: a silent tape that still runs.
        std::fill (outL, outL + numSamples, 0.0f);
        std::fill (outR, outR + numSamples, 0.0f);
        if (size < 2)
            return;
        writePos = (writePos + numSamples) & (size - 1);
        advanceWobble (wowPhase, flutterPhase, setup, numSamples);
        line = {};
        return;
    }

    // Quiet input on a tape whose heads read only quiet tape: the heads
    // would give less than the quiet level, so they give 0, and 0 goes on
    // the tape in place of what was written there last.
    const int32_t heads = reach();
    if (watch.skipping && ! watch.covers (heads))
        watch.skipping = false; // the heads now reach further back
    watch.run (
        send, outL, outR, numSamples, heads,
        [this] (int32_t skipped) {
            for (int32_t j = 0; j < skipped;)
            {
                const int32_t at = (writePos + j) & (size - 1);
                const int32_t n = std::min (skipped - j, size - at);
                std::fill (bufA.data() + at, bufA.data() + at + n, 0.0f);
                std::fill (bufB.data() + at, bufB.data() + at + n, 0.0f);
                j += n;
            }
            moveOn (*this, skipped);
        },
        [&] (int32_t from, int32_t n) { return runTape (*this, send + from, outL + from, outR + from, n); });
}

} // namespace korvelle
