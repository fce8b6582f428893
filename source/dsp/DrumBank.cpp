#include "dsp/DrumBank.h"

#include "dsp/DrumKit.h"
#include "dsp/Oscillators.h"
#include "dsp/SoftClip.h"

#include "dsp/ExactRound.h"

#include <algorithm>
#include <cmath>

namespace korvelle
{

namespace
{
    constexpr float kHatFreqs[6] = { 205.3f, 304.4f, 369.6f, 522.7f, 540.0f, 800.0f };

    float bipolar (DrumVoice& v) noexcept { return v.noise.next() * 2.0f - 1.0f; }

    void startHat (DrumVoice& v, const DrumKit& kit, float ratio) noexcept
    {
        for (int i = 0; i < HatPulses::kOscillators; ++i)
            v.hat.phases[i] = v.noise.next();
        v.baseFreq = kit.hatMultiplier * ratio;
        for (int i = 0; i < HatPulses::kOscillators; ++i)
        {
            v.hat.steps[i] = kHatFreqs[i] * v.baseFreq / v.sampleRate;
            v.hat.inverseSteps[i] = 1.0f / v.hat.steps[i];
        }
        v.filter1.setup (kit.hatBand, 0.9f, v.sampleRate);
        v.filter2.setup (7000.0f, 0.7f, v.sampleRate);
    }

    // One sample of a voice of one type, made for loops over a run of samples.
    // hatPulses: the sum of a hat's six oscillators at this sample.
    // spp: seconds per sample, 1 / the voice's sample rate.
    template <int32_t Type>
    [[gnu::always_inline]] inline float renderVoice (DrumVoice& v, const DrumKit& kit, float hatPulses, float spp) noexcept
    {
        float env = v.ampEnv.next();
        switch (Type)
        {
            case Kick:
            {
                const float p = v.pitchEnv.next();
                const float s = oscSine (v.phase1, (p * kit.kickSweepDepth + 1.0f) * v.baseFreq * spp);
                const float c = v.auxEnv.next() * bipolar (v);
                return softClip ((1.6f * s + c) * kit.kickDrive) * env;
            }
            case Snare:
            {
                const float p = v.pitchEnv.next();
                const float body = 0.6f * oscSine (v.phase1, (0.6f * p + 1.0f) * v.baseFreq * spp)
                                   + 0.25f * oscTriangle (v.phase2, 1.48f * v.baseFreq * spp);
                const float n = v.filter1.highPass (bipolar (v));
                const float out = n * v.auxEnv.next() * kit.snareNoiseGain + body * env;
                return kit.snareClipped ? softClip (2.2f * out) : out;
            }
            case Clap:
            {
                v.burstTime += spp;
                if (v.burstsLeft > 0)
                {
                    env = std::exp (-6.0f * std::fmod (v.burstTime, 0.011f) / 0.011f);
                    if (v.burstTime > 0.033f)
                        v.burstsLeft = 0;
                }
                return v.filter1.bandPass (bipolar (v)) * 2.2f * env;
            }
            case ClosedHat:
            case OpenHat:
            {
                const float input = 0.25f * hatPulses + 0.15f * bipolar (v);
                const float b = v.filter1.bandPass (input);
                return v.filter2.highPass (b) * 1.6f * env;
            }
            case Tom:
                return oscSine (v.phase1, (v.pitchEnv.next() + 1.0f) * v.baseFreq * spp) * env;
            case Rim:
            {
                const float input = oscPulse (v.phase1, v.baseFreq * spp, 0.5f) + 0.4f * bipolar (v);
                return v.filter1.bandPass (input) * 2.5f * env;
            }
            default:
            {
                const float input = 0.5f * oscPulse (v.phase2, 1.5f * v.baseFreq * spp, 0.5f)
                                    + 0.5f * oscPulse (v.phase1, v.baseFreq * spp, 0.5f);
                return v.filter1.bandPass (input) * 1.4f * env;
            }
        }
    }
}

void triggerDrum (DrumBank& bank, int type, float velocity, const EngineSettings& settings, float detune) noexcept
{
    if (type < 0 || type > 7)
        return;
    const auto& d = settings.drums;
    const auto& kit = drumKit (d.kit);
    auto& v = bank.voices[type];

    v.sampleRate = bank.sampleRate;
    v.velocity = velocity;
    v.type = type;
    v.active = 1;
    v.phase1 = v.phase2 = 0.0f;
    v.burstTime = 0.0f;
    v.burstsLeft = 0;

    const float ratio = std::pow (2.0f, d.drumPitch / 12.0f + detune);
    const float decayScale = d.drumDecay * 1.3f + 0.35f;
    const float sr = v.sampleRate;

    switch (type)
    {
        case Kick:
            v.ampEnv.start (1.0f, 0.0008f, std::max (0.002f, (d.kickDecay * 1.4f + 0.4f) * kit.kickDecayFactor), sr);
            v.pitchEnv.start (1.0f, 0.0005f, std::max (0.002f, kit.kickSweepTime), sr);
            v.baseFreq = (d.kickTune * 0.6f + 0.7f) * kit.kickBase * ratio;
            v.auxEnv.start (kit.clickLevel, 0.0005f, 0.004f, sr);
            break;
        case Snare:
            v.ampEnv.start (1.0f, 0.0005f, std::max (0.002f, kit.snareBodyDecay * decayScale), sr);
            v.auxEnv.start (1.0f, 0.0005f, std::max (0.002f, kit.snareNoiseDecay * decayScale), sr);
            v.baseFreq = (d.snareTone * 90.0f + 160.0f) * ratio;
            v.pitchEnv.start (1.0f, 0.0005f, 0.03f, sr);
            v.filter1.setup (kit.snareFilterFixed > 0.0f ? kit.snareFilterFixed : d.snareTone * 2500.0f + 1800.0f, 0.8f, sr);
            break;
        case Clap:
            v.ampEnv.start (1.0f, 0.0005f, std::max (0.002f, decayScale * 0.22f), sr);
            v.filter1.setup (1100.0f * ratio, 1.6f, sr);
            v.burstsLeft = 3;
            break;
        case ClosedHat:
            v.ampEnv.start (1.0f, 0.0005f, std::max (0.002f, (d.hatDecay * 0.06f + 0.035f) * kit.hatDecayScale * decayScale), sr);
            startHat (v, kit, ratio);
            bank.voices[OpenHat].active = 0; // the closed hat chokes the open one
            break;
        case OpenHat:
            v.ampEnv.start (1.0f, 0.0005f, std::max (0.002f, (d.hatDecay * 0.5f + 0.18f) * kit.hatDecayScale * decayScale), sr);
            startHat (v, kit, ratio);
            break;
        case Tom:
            v.ampEnv.start (1.0f, 0.0005f, std::max (0.002f, decayScale * 0.32f), sr);
            v.pitchEnv.start (1.0f, 0.0005f, 0.12f, sr);
            v.baseFreq = kit.tomBase * ratio;
            break;
        case Rim:
            v.ampEnv.start (1.0f, 0.0005f, 0.03f, sr);
            v.baseFreq = 1700.0f * ratio;
            v.filter1.setup (1700.0f * ratio, 4.0f, sr);
            break;
        default:
            v.ampEnv.start (1.0f, 0.0005f, std::max (0.002f, kit.cowbellDecayFactor * decayScale), sr);
            v.baseFreq = kit.cowbellBase * ratio;
            v.filter1.setup (1.4f * v.baseFreq, 2.0f, sr);
            break;
    }
}

namespace
{
    // The crusher as a run finds it: the amount holds for the run, and so do
    // how often it takes a sample and its quantisation step.
    struct Crusher
    {
        bool on;
        int32_t hold;
        float step, inverse;
    };

    Crusher crusherFor (DrumBank& bank, float amount) noexcept
    {
        if (! (amount > 0.01f))
            return { false, 0, 0.0f, 0.0f };
        const float q = bank.crushStep (12.0f - 9.0f * amount, [] (float x) { return std::pow (2.0f, x); });
        return { true, 1 + static_cast<int32_t> (24.0f * amount * amount), q,
                 bank.crushStepInverse (q, [] (float x) { return 1.0f / x; }) };
    }

    // One sample of one voice through its crusher; the voice falls idle
    // once its envelopes have run out.
    template <int32_t Type>
    [[gnu::always_inline]] inline float crushedSample (DrumVoice& v, const DrumKit& kit, const Crusher& crusher, float hatPulses,
                                                       float spp) noexcept
    {
        float out = renderVoice<Type> (v, kit, hatPulses, spp);
        if (crusher.on)
        {
            v.crushCount += 1;
            if (v.crushCount >= crusher.hold)
            {
                v.crushCount = 0;
                v.crushHeld = roundHalfAway (out * crusher.step) * crusher.inverse;
            }
            out = v.crushHeld;
        }
        if (v.ampEnv.stage == AdStage::Idle && v.burstsLeft == 0)
            v.active = 0;
        return out;
    }

    float crushAmount (const DrumKit& kit, const EngineSettings& settings) noexcept
    {
        return kit.crushOffset + settings.drums.drumCrush;
    }

    // The voice is worked on as a copy of its own, which the compiler may
    // keep in registers (the bank's voices and the crusher's memo share one
    // record), and put back at the end of the run.
    template <int32_t Type>
    void addVoiceRun (DrumBank& bank, DrumVoice& voice, const DrumKit& kit, float amount, float* __restrict out, int numSamples) noexcept
    {
        if (! voice.active)
            return;
        const Crusher crusher = crusherFor (bank, amount);
        DrumVoice v = voice;
        const float spp = 1.0f / v.sampleRate;
        if constexpr (Type == ClosedHat || Type == OpenHat)
        {
            // The oscillators run ahead a piece at a time; a hat that falls
            // silent within a piece leaves phases that its next hit resets.
            constexpr int kPiece = 128;
            float pulses[kPiece];
            for (int from = 0; from < numSamples && v.active; from += kPiece)
            {
                const int n = std::min (kPiece, numSamples - from);
                renderHatPulses (v.hat, pulses, n);
                for (int i = 0; i < n && v.active; ++i)
                    out[from + i] += crushedSample<Type> (v, kit, crusher, pulses[i], spp) * v.velocity;
            }
        }
        else
        {
            for (int i = 0; i < numSamples && v.active; ++i)
                out[i] += crushedSample<Type> (v, kit, crusher, 0.0f, spp) * v.velocity;
        }
        voice = v;
    }

    // The voice's next numSamples samples added to out; the type chosen once for the run.
    void addVoice (DrumBank& bank, DrumVoice& v, const DrumKit& kit, float amount, float* out, int numSamples) noexcept
    {
        switch (v.type)
        {
            case Kick:      addVoiceRun<Kick> (bank, v, kit, amount, out, numSamples); break;
            case Snare:     addVoiceRun<Snare> (bank, v, kit, amount, out, numSamples); break;
            case Clap:      addVoiceRun<Clap> (bank, v, kit, amount, out, numSamples); break;
            case ClosedHat: addVoiceRun<ClosedHat> (bank, v, kit, amount, out, numSamples); break;
            case OpenHat:   addVoiceRun<OpenHat> (bank, v, kit, amount, out, numSamples); break;
            case Tom:       addVoiceRun<Tom> (bank, v, kit, amount, out, numSamples); break;
            case Rim:       addVoiceRun<Rim> (bank, v, kit, amount, out, numSamples); break;
            default:        addVoiceRun<-1> (bank, v, kit, amount, out, numSamples); break;
        }
    }
}

float renderDrumBus (DrumBank& bank, const EngineSettings& settings) noexcept
{
    // Sweep depth, kick drive, snare gain and crush follow the current kit.
    const auto& kit = drumKit (settings.drums.kit);
    const float amount = crushAmount (kit, settings);
    float sum = 0.0f;
    for (auto& v : bank.voices)
        addVoice (bank, v, kit, amount, &sum, 1);
    return sum;
}

void renderDrumBusInto (DrumBank& bank, const EngineSettings& settings, float* out, int numSamples) noexcept
{
    // Voice by voice, each added in the order renderDrumBus adds them.
    const auto& kit = drumKit (settings.drums.kit);
    const float amount = crushAmount (kit, settings);
    std::fill (out, out + numSamples, 0.0f);
    for (auto& v : bank.voices)
        addVoice (bank, v, kit, amount, out, numSamples);
}

} // namespace korvelle
