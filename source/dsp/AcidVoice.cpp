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

    // Inlined, so that the voice's state stays in registers across the samples of a run.
    [[gnu::always_inline]] inline float stageCoef (AcidVoice& v, float octaves) noexcept
    {
        if (v.stageTableRate != v.sampleRate)
            tableStageCoefs (v);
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
        float secondsPerSample, wave, driveGain, driveLevel;
    };

    AcidRun acidRun (AcidVoice& v, const AcidSettings& s) noexcept
    {
        v.dcCoef = onePoleCoef (std::min (0.49f * v.sampleRate, 40.0f), v.sampleRate, v.dcMemo);
        return { 1.0f / v.sampleRate, std::clamp (s.acidWave, 0.0f, 1.0f), s.acidDrive * 7.0f + 1.0f,
                 1.0f / (s.acidDrive * 1.5f + 1.0f) };
    }

[[gnu::always_inline]] inline float acidSample (AcidVoice& v, const AcidSettings& s, const AcidRun& run) noexcept
{
    const float sr = v.sampleRate;

    const float tau = v.sliding ? s.acidSlide * 0.12f + 0.02f : 0.0015f;
    v.freq = glide (v.freq, v.targetFreq, tau, sr, v.glideMemo);
    const float dt = v.freq * run.secondsPerSample;

    const float saw = 2.0f * v.phase - 1.0f - blepResidual (v.phase, dt);
    const float square = (v.phase < 0.5f ? 1.0f : -1.0f) + blepResidual (v.phase, dt)
                         - blepResidual (wrapUnit (v.phase + 0.5f), dt);
    advancePhase (v.phase, dt);
    const float osc = saw + (0.8f * square - saw) * run.wave;

    const float e = v.filterEnv.next();
    const float c = stageCoef (v, e * s.acidEnv * 5.5f + s.acidCut * 9.0f + v.accentAmount * v.accentCharge * e * 2.5f);

    // Four one-pole stages with the resonance fed back through a soft clip,
    // so even full resonance on a full accent stays bounded.
    const float k = (v.accentAmount * 0.3f + 3.95f) * s.acidRes;
    // The feedback loop is what limits this voice's speed, so the four stages
    // are written out as what each makes of its own past and of the input:
    // stage n is (its past part) + c^n x, the past parts worked out while the
    // input still waits on the clipper. Only one multiply and one add per
    // sample wait for the input, instead of four of each.
    const float keep = 1.0f - c;
    const float past1 = keep * v.ladder[0];
    const float past2 = keep * v.ladder[1] + c * past1;
    const float past3 = keep * v.ladder[2] + c * past2;
    const float past4 = keep * v.ladder[3] + c * past3;
    const float c2 = c * c, c3 = c2 * c, c4 = c3 * c;
    const float x = softClip ((osc - softClip (k * v.ladder[3])) * 1.2f);
    v.ladder[0] = past1 + c * x;
    v.ladder[1] = past2 + c2 * x;
    v.ladder[2] = past3 + c3 * x;
    v.ladder[3] = past4 + c4 * x;
    float y = (k * 0.35f + 1.0f) * v.ladder[3];

    v.dcState += (y - v.dcState) * v.dcCoef;
    y -= v.dcState;

    const float a = v.ampEnv.next();
    float amp;
    if (v.gateOpen != 0.0f)
    {
        amp = v.gateOpen > 0.0f ? a : 0.0f;
        v.ampHold = std::max (v.ampHold * 0.999f, amp);
    }
    else
    {
        // About 20 ms to -40 dB at 48 kHz after the gate closes.
        amp = v.ampHold * 0.995f;
        v.ampHold = amp;
    }
    y = (v.accentAmount * 0.8f + 1.0f) * amp * y;

    if (s.acidDrive > 0.01f)
        y = softClip (run.driveGain * y) * run.driveLevel;
    return y;
}
}

float renderAcid (AcidVoice& v, const AcidSettings& s) noexcept
{
    return acidSample (v, s, acidRun (v, s));
}

void renderAcidInto (AcidVoice& v, const AcidSettings& s, float* __restrict out, int numSamples) noexcept
{
    const AcidRun run = acidRun (v, s);
    for (int i = 0; i < numSamples; ++i)
        out[i] = acidSample (v, s, run);
}

} // namespace korvelle
