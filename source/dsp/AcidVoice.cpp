#include "dsp/AcidVoice.h"

#include "dsp/FastTan.h"
#include "dsp/OnePole.h"
#include "dsp/Oscillators.h"
#include "dsp/SoftClip.h"

#include <algorithm>
#include <cmath>

namespace korvelle
{

void triggerAcid (AcidVoice& v, float note, bool accent, bool slide, const AcidSettings& s) noexcept
{
    v.targetFreq = 440.0f * std::pow (2.0f, (s.acidTune * 12.0f + note - 69.0f) / 12.0f);

    const bool glides = slide && v.gateOpen > 0.0f;
    if (! glides)
    {
        v.freq = v.targetFreq;
        v.filterEnv.start (1.0f, 0.002f, std::max (0.002f, s.acidDec * 1.6f + 0.05f), v.sampleRate);
        v.ampEnv.start (1.0f, 0.002f, 0.6f, v.sampleRate);
    }
    v.sliding = glides ? 1 : 0;
    v.gateOpen = 1.0f;

    v.accentCharge *= 0.6f;
    if (accent)
    {
        v.accentCharge = std::min (v.accentCharge + 0.6f, 1.0f);
        v.accentAmount = s.acidAcc;
        v.filterEnv.start (1.0f, 0.002f, std::max (0.002f, s.acidDec * 0.4f + 0.09f), v.sampleRate);
    }
    else
    {
        v.accentAmount = 0.0f;
    }
}

namespace
{
    // Cutoff 30 Hz x 2^octaves, held within 25 Hz .. 0.42 x the sample rate.
    float stageCoefExactly (float octaves, float sampleRate) noexcept
    {
        float cutoff = 30.0f * std::exp2 (octaves);
        cutoff = cutoff < 25.0f ? 25.0f : std::min (cutoff, 0.42f * sampleRate);
        const float g = fastTan (3.14159265358979f * cutoff / sampleRate);
        return g / (1.0f + g);
    }

    [[gnu::noinline, gnu::cold]] void tableStageCoefs (AcidVoice& v) noexcept
    {
        const float low = std::log2 (25.0f / 30.0f);
        const float high = std::log2 (0.42f * v.sampleRate / 30.0f);
        v.stageTableLow = low;
        v.stageTableStepsPerOctave = static_cast<float> (AcidVoice::kStageTableSteps) / (high - low);
        for (int i = 0; i <= AcidVoice::kStageTableSteps; ++i)
            v.stageTable[i] = stageCoefExactly (low + (high - low) * static_cast<float> (i) / static_cast<float> (AcidVoice::kStageTableSteps),
                                                v.sampleRate);
        v.stageTableRate = v.sampleRate;
    }

    // The coefficient for a cutoff this many octaves above 30 Hz, read from
    // the table (made for the voice's sample rate before the run).
    [[gnu::always_inline]] inline float stageCoef (const AcidVoice& v, float octaves) noexcept
    {
        float at = (octaves - v.stageTableLow) * v.stageTableStepsPerOctave;
        // Beyond either end the cutoff is held, and so is the coefficient;
        // written so that no number reads as the low end.
        if (! (at > 0.0f))
            at = 0.0f;
        constexpr float last = static_cast<float> (AcidVoice::kStageTableSteps);
        if (at >= last)
            return v.stageTable[AcidVoice::kStageTableSteps];
        const int i = static_cast<int> (at);
        const float f = at - static_cast<float> (i);
        return v.stageTable[i] + (v.stageTable[i + 1] - v.stageTable[i]) * f;
    }

    // What stays fixed over a run of samples.
    struct AcidRun
    {
        float secondsPerSample, wave, driveGain, driveLevel, glideCoef, dcCoef;
        float envOctaves, cutOctaves, accentOctaves, resonance, makeUp, level;
        bool drives;
    };

    AcidRun acidRun (AcidVoice& v, const AcidSettings& s) noexcept
    {
        if (v.stageTableRate != v.sampleRate)
            tableStageCoefs (v);
        v.dcCoef = onePoleCoef (std::min (0.49f * v.sampleRate, 40.0f), v.sampleRate, v.dcMemo);
        const float tau = v.sliding ? s.acidSlide * 0.12f + 0.02f : 0.0015f;
        const float k = (v.accentAmount * 0.3f + 3.95f) * s.acidRes;
        return { 1.0f / v.sampleRate,
                 std::clamp (s.acidWave, 0.0f, 1.0f),
                 s.acidDrive * 7.0f + 1.0f,
                 1.0f / (s.acidDrive * 1.5f + 1.0f),
                 v.glideMemo (-1.0f / (tau * v.sampleRate), expOf),
                 v.dcCoef,
                 s.acidEnv * 5.5f,
                 s.acidCut * 9.0f,
                 v.accentAmount * v.accentCharge,
                 k,
                 k * 0.35f + 1.0f,
                 v.accentAmount * 0.8f + 1.0f,
                 s.acidDrive > 0.01f };
    }

    // What moves from sample to sample, copied out of the voice for a run:
    // held in registers, with nothing that a call could see, it never makes
    // a round trip through memory between one sample and the next.
    struct AcidMotion
    {
        float freq, phase, dcState, ampHold;
        float ladder[4];
        float feedPast, feedGain, clipTop, clipShare;
        AdEnvelope filterEnv, ampEnv;

        explicit AcidMotion (const AcidVoice& v) noexcept
            : freq (v.freq), phase (v.phase), dcState (v.dcState), ampHold (v.ampHold),
              ladder { v.ladder[0], v.ladder[1], v.ladder[2], v.ladder[3] }, feedPast (v.feedPast),
              feedGain (v.feedGain), clipTop (v.clipTop), clipShare (v.clipShare), filterEnv (v.filterEnv), ampEnv (v.ampEnv)
        {
        }

        void storeInto (AcidVoice& v) const noexcept
        {
            v.freq = freq;
            v.phase = phase;
            v.dcState = dcState;
            v.ampHold = ampHold;
            std::copy (ladder, ladder + 4, v.ladder);
            v.feedPast = feedPast;
            v.feedGain = feedGain;
            v.clipTop = clipTop;
            v.clipShare = clipShare;
            v.filterEnv = filterEnv;
            v.ampEnv = ampEnv;
        }
    };

// HoldDifference: the outer clipper's input may reach its hold. Below a
// quarter turn a sample the oscillator's corrections never overlap and it
// stays within +-1, the input within 1.2 (1 + 1) = 2.4 of the hold's 3: the
// hold changes nothing there, and it is two steps of the feedback loop.
template <bool HoldDifference>
[[gnu::always_inline]] inline float acidSample (AcidMotion& m, const AcidVoice& v, const AcidRun& run, float c) noexcept
{
    m.freq = (1.0f - run.glideCoef) * (v.targetFreq - m.freq) + m.freq;
    const float dt = m.freq * run.secondsPerSample;

    const float saw = 2.0f * m.phase - 1.0f - blepResidual (m.phase, dt);
    const float square = (m.phase < 0.5f ? 1.0f : -1.0f) + blepResidual (m.phase, dt)
                         - blepResidual (wrapUnit (m.phase + 0.5f), dt);
    advancePhase (m.phase, dt);
    const float osc = saw + (0.8f * square - saw) * run.wave;

    // Four one-pole stages with the resonance fed back through a soft clip,
    // so even full resonance on a full accent stays bounded.
    const float k = run.resonance;
    // The feedback loop is what limits this voice's speed: every step on the
    // way from one sample's filter input to the next one's is time the
    // processor waits. So the loop is written to be short:
    // - the stages are written out as what each makes of its own past and of
    //   the input: stage n is (its past part) + c^n x, the past parts worked
    //   out while the input still waits on the clippers;
    // - the two clippers in a row, softClip ((osc - softClip (a)) 1.2), are one
    //   fraction: with d = 9 a^2 + 27, the outer input is N / d for
    //   N = 1.2 (osc d - a (a^2 + 27)), grouped here as
    //   a^2 (10.8 osc - 1.2 a) + 32.4 (osc - a) (top, below) so that its
    //   terms are made side by side; the outer clipper of N / d is
    //   N (N^2 + 27 d^2) / (9 d N^2 + 27 d^3), its hold at +-3 a hold of N
    //   at +-3 d. One division instead of two, and the division is the
    //   slowest step there is;
    // - x is kept as N times the fraction's share (N^2 + 27 d^2) / (...), and
    //   the last stage's feedback, k (past + c^4 x), as
    //   k past + (k c^4 N) share: the multiplies by N are made while the
    //   division is still on its way, leaving one multiply and one add
    //   between the division and the next sample's clipper. The feedback is
    //   also made 1.2 times over alongside, saving a multiply on the loop.
    const float k12 = 1.2f * k;
    const float fed = k * m.feedPast + ((k * m.feedGain) * m.clipTop) * m.clipShare;
    const float fed12 = k12 * m.feedPast + ((k12 * m.feedGain) * m.clipTop) * m.clipShare;
    const float inner = std::min (std::max (fed, -3.0f), 3.0f);
    const float inner12 = std::min (std::max (fed12, -3.6f), 3.6f);
    const float aa = inner * inner;
    const float d = 9.0f * aa + 27.0f;
    float top = aa * (10.8f * osc - inner12) + (32.4f * osc - 32.4f * inner);
    if (HoldDifference)
        top = std::min (std::max (top, -3.0f * d), 3.0f * d);
    const float top2 = top * top, d27 = 27.0f * d;
    const float share = (top2 + d27 * d) / ((9.0f * d) * top2 + d27 * (d * d));
    const float x = top * share;

    const float keep = 1.0f - c;
    const float past1 = keep * m.ladder[0];
    const float past2 = keep * m.ladder[1] + c * past1;
    const float past3 = keep * m.ladder[2] + c * past2;
    const float past4 = keep * m.ladder[3] + c * past3;
    const float c2 = c * c, c3 = c2 * c, c4 = c3 * c;
    m.ladder[0] = past1 + c * x;
    m.ladder[1] = past2 + c2 * x;
    m.ladder[2] = past3 + c3 * x;
    m.ladder[3] = past4 + c4 * x;
    m.feedPast = past4;
    m.feedGain = c4;
    m.clipTop = top;
    m.clipShare = share;
    float y = run.makeUp * m.ladder[3];

    m.dcState += (y - m.dcState) * run.dcCoef;
    y -= m.dcState;

    const float a = m.ampEnv.next();
    float amp;
    if (v.gateOpen != 0.0f)
    {
        amp = v.gateOpen > 0.0f ? a : 0.0f;
        m.ampHold = std::max (m.ampHold * 0.999f, amp);
    }
    else
    {
        // About 20 ms to -40 dB at 48 kHz after the gate closes.
        amp = m.ampHold * 0.995f;
        m.ampHold = amp;
    }
    return run.level * amp * y;
}

// The drive over what the voice has rendered. Apart from the filter's loop
// because no sample waits on another here: the loop is made several samples
// at once (for which the compiler must be free to work out both sides of the
// hold before picking one, as nothing here ever traps), and its division no
// longer queues at the divider with the filter's. Every sample still gets
// softClip's operations in softClip's order.
[[gnu::noinline]] void driveInPlace (const AcidRun& run, float* __restrict out, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float driven = run.driveGain * out[i];
        const float low = driven < -3.0f ? -3.0f : driven;
        out[i] = softClipHeld (low > 3.0f ? 3.0f : low) * run.driveLevel;
    }
}

// The filter envelope and the ladder's coefficient a stretch ahead of the
// loop: the table read takes its turn at the processor's ports while the
// loop waits on its feedback. Every sample is the same formula whatever
// stretch it falls in, so where a run ends never shows.
template <bool HoldDifference>
void renderRun (AcidVoice& v, const AcidRun& run, float* __restrict out, int numSamples) noexcept
{
    constexpr int kStretch = 64;
    float coefs[kStretch];
    AcidMotion m (v);
    for (int done = 0; done < numSamples; done += kStretch)
    {
        const int n = std::min (kStretch, numSamples - done);
        for (int i = 0; i < n; ++i)
        {
            const float e = m.filterEnv.next();
            coefs[i] = stageCoef (v, e * run.envOctaves + run.cutOctaves + run.accentOctaves * e * 2.5f);
        }
        for (int i = 0; i < n; ++i)
            out[done + i] = acidSample<HoldDifference> (m, v, run, coefs[i]);
    }
    m.storeInto (v);
}
}

float renderAcid (AcidVoice& v, const AcidSettings& s) noexcept
{
    float out = 0.0f;
    renderAcidInto (v, s, &out, 1);
    return out;
}

void renderAcidInto (AcidVoice& v, const AcidSettings& s, float* __restrict out, int numSamples) noexcept
{
    const AcidRun run = acidRun (v, s);
    // The glide moves the pitch from where it stands toward the target and
    // never past it.
    const float fastest = std::max (v.freq, v.targetFreq) * run.secondsPerSample;
    if (fastest < 0.24f)
        renderRun<false> (v, run, out, numSamples);
    else
        renderRun<true> (v, run, out, numSamples);
    if (run.drives)
        driveInPlace (run, out, numSamples);
}

} // namespace korvelle
