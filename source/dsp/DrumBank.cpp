#include "dsp/DrumBank.h"

#include "dsp/DrumKit.h"
#include "dsp/DrumLanes.h"
#include "dsp/Oscillators.h"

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

    float crushAmount (const DrumKit& kit, const EngineSettings& settings) noexcept
    {
        return kit.crushOffset + settings.drums.drumCrush;
    }

    // A voice's run goes in pieces of this many samples through two passes.
    // The first steps the voice's recurrences (envelopes, phases, noise,
    // filters) sample by sample and keeps what each sample needs; the second
    // shapes those samples independently of each other, in vector lanes
    // (DrumLanes.h). Each sample still gets the same operations in the same
    // order as if it were made whole on its own: only the order across
    // samples changes, so the bus keeps every bit of its sound.
    constexpr int kPiece = 64;

    static_assert (kPiece % kDrumLaneRound == 0, "whole vectors");
    struct Piece
    {
        alignas (kDrumLaneAlign) float env[kPiece];
        alignas (kDrumLaneAlign) float a[kPiece]; // the type's own: phases, levels, noise
        alignas (kDrumLaneAlign) float b[kPiece];
        alignas (kDrumLaneAlign) float c[kPiece];
        alignas (kDrumLaneAlign) float out[kPiece];

        // The lanes past the first n samples, up to a whole vector, at 0:
        // the second pass reads them.
        void clearAfter (int n) noexcept
        {
            for (int i = n; i % kDrumLaneRound != 0; ++i)
                env[i] = a[i] = b[i] = c[i] = out[i] = 0.0f;
        }
    };

    // The voice falls idle on the sample its envelopes run out.
    inline bool endsHere (DrumVoice& v) noexcept
    {
        if (v.ampEnv.stage == AdStage::Idle && v.burstsLeft == 0)
        {
            v.active = 0;
            return true;
        }
        return false;
    }

    // The recurrences of up to n samples of one voice into the piece; returns
    // how many samples the voice sounded (fewer than n once it falls idle).
    // hatPulses: the sum of a hat's six oscillators at each sample.
    // spp: seconds per sample, 1 / the voice's sample rate.
    template <int32_t Type>
    int stepVoice (DrumVoice& v, const DrumKit& kit, const float* hatPulses, float spp, Piece& p, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            float env = v.ampEnv.next();
            switch (Type)
            {
                case Kick:
                {
                    const float pitch = v.pitchEnv.next();
                    p.a[i] = v.phase1;
                    advancePhase (v.phase1, (pitch * kit.kickSweepDepth + 1.0f) * v.baseFreq * spp);
                    p.b[i] = v.auxEnv.next();
                    p.c[i] = v.noise.next();
                    break;
                }
                case Snare:
                {
                    const float pitch = v.pitchEnv.next();
                    p.a[i] = v.phase1;
                    advancePhase (v.phase1, (0.6f * pitch + 1.0f) * v.baseFreq * spp);
                    p.b[i] = v.phase2;
                    advancePhase (v.phase2, 1.48f * v.baseFreq * spp);
                    const float noise = v.filter1.highPass (bipolar (v));
                    p.c[i] = noise * v.auxEnv.next() * kit.snareNoiseGain;
                    break;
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
                    p.out[i] = v.filter1.bandPass (bipolar (v)) * 2.2f * env;
                    break;
                }
                case ClosedHat:
                case OpenHat:
                {
                    const float input = 0.25f * hatPulses[i] + 0.15f * bipolar (v);
                    const float band = v.filter1.bandPass (input);
                    p.out[i] = v.filter2.highPass (band) * 1.6f * env;
                    break;
                }
                case Tom:
                    p.a[i] = v.phase1;
                    advancePhase (v.phase1, (v.pitchEnv.next() + 1.0f) * v.baseFreq * spp);
                    break;
                case Rim:
                    p.a[i] = v.phase1;
                    advancePhase (v.phase1, v.baseFreq * spp);
                    p.c[i] = v.noise.next();
                    break;
                default:
                    p.a[i] = v.phase1;
                    advancePhase (v.phase1, v.baseFreq * spp);
                    p.b[i] = v.phase2;
                    advancePhase (v.phase2, 1.5f * v.baseFreq * spp);
                    break;
            }
            if constexpr (Type != Clap)
                p.env[i] = env;
            if (endsHere (v))
                return i + 1;
        }
        return n;
    }

    // The band-pass that rim and cowbell end in, after their oscillators
    // have been shaped: the filter steps sample by sample again.
    void bandPassInPlace (Svf& filter, const float* env, float gain, float* x, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            x[i] = filter.bandPass (x[i]) * gain * env[i];
    }

    // The second pass: the piece's n samples shaped from what the first kept.
    template <int32_t Type>
    void shapeVoice (DrumVoice& v, const DrumKit& kit, Piece& p, int n, float spp) noexcept
    {
        switch (Type)
        {
            case Kick: shapeKick (p.a, p.b, p.c, p.env, kit.kickDrive, p.out, n); break;
            case Snare: shapeSnare (p.a, p.b, p.c, p.env, kit.snareClipped, p.out, n); break;
            case Tom: shapeTom (p.a, p.env, p.out, n); break;
            case Rim:
                shapeRimInput (p.a, p.c, v.baseFreq * spp, p.out, n);
                bandPassInPlace (v.filter1, p.env, 2.5f, p.out, n);
                break;
            case Clap:
            case ClosedHat:
            case OpenHat: break; // made whole by the first pass
            default:
                shapeCowbellInput (p.a, p.b, v.baseFreq * spp, 1.5f * v.baseFreq * spp, p.out, n);
                bandPassInPlace (v.filter1, p.env, 1.4f, p.out, n);
                break;
        }
    }

    // The crusher over a piece's n samples: every hold-th sample is taken
    // and held until the next. Where it takes every sample, in lanes.
    void crush (DrumVoice& v, const Crusher& crusher, float* __restrict x, int n) noexcept
    {
        if (crusher.hold == 1)
        {
            crushEach (x, crusher.step, crusher.inverse, n);
            if (n > 0)
            {
                v.crushCount = 0;
                v.crushHeld = x[n - 1];
            }
            return;
        }
        int i = 0;
        while (i < n)
        {
            const int holding = std::min (n - i, std::max (0, crusher.hold - 1 - v.crushCount));
            for (int k = 0; k < holding; ++k)
                x[i + k] = v.crushHeld;
            v.crushCount += holding;
            i += holding;
            if (i < n)
            {
                v.crushCount = 0;
                v.crushHeld = roundHalfAway (x[i] * crusher.step) * crusher.inverse;
                x[i] = v.crushHeld;
                ++i;
            }
        }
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
        constexpr bool hat = Type == ClosedHat || Type == OpenHat;
        Piece p;
        // A hat's oscillators run a piece ahead; one that falls silent within
        // a piece leaves phases that its next hit resets.
        alignas (16) float pulses[hat ? kPiece : 1];
        for (int from = 0; from < numSamples && v.active; from += kPiece)
        {
            const int n = std::min (kPiece, numSamples - from);
            if constexpr (hat)
                renderHatPulses (v.hat, pulses, n);
            const int sounded = stepVoice<Type> (v, kit, pulses, spp, p, n);
            p.clearAfter (sounded);
            shapeVoice<Type> (v, kit, p, sounded, spp);
            if (crusher.on)
                crush (v, crusher, p.out, sounded);
            const float velocity = v.velocity;
            float* __restrict to = out + from;
            for (int i = 0; i < sounded; ++i)
                to[i] += p.out[i] * velocity;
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
