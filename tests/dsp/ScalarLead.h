/*
 * Plays up to eight notes at once, one sample per call. Triggering claims a voice, works out its
 * pitch and envelope times and starts both envelopes; releasing only moves the amplitude envelope
 * on to its fall. Rendering then advances glide, vibrato and envelopes, makes the current mode's
 * tone and frees the voice when its amplitude envelope reaches stage 0. The sample rate is copied
 * into a voice at the trigger, so it must be set before the first note. Mode and tone settings are
 * read anew on each sample, while envelope times stay as they were at the trigger.
 */
#pragma once

// The lead voice written out plainly from its formulas, one voice and one
// sample at a time, with the library's sin, exp, pow and tan, every filter
// set up on every sample and nothing worked out ahead: slow, and simple
// enough to read against the formulas line by line. The instrument's own
// lead (control-rate ramps, eight voices in vector lanes) is checked
// against it.

#include "model/EngineSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace korvelle::testing
{

struct ScalarLead
{
    static constexpr float kPi = 3.14159265358979323846f;

    // ic1 and ic2 carry the filter's memory between samples; setup replaces only the coefficients,
    // so the cutoff can move on every sample without clearing the sound. Before the first setup
    // the coefficients are zero and tick gives silence.
    struct Svf
    {
        float ic1 = 0.0f, ic2 = 0.0f, k = 1.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;

        void setup (float f, float q, float sr)
        {
            k = 1.0f / std::max (q, 0.05f);
            // The tangent below grows without bound towards half the sample rate, so the cutoff
            // stops at 0.45 of it: 21600 Hz at 48 kHz.
            f = f < 10.0f ? 10.0f : std::min (f, 0.45f * sr);
            const float g = std::tan (kPi * f / sr);
            a1 = 1.0f / (1.0f + g * (g + k));
            a2 = g * a1;
            a3 = g * a2;
        }

        // Returns the low-pass output; bp receives the band-pass.
        float tick (float x, float& bp)
        {
            const float d = x - ic2;
            bp = a1 * ic1 + a2 * d;
            const float lp = ic2 + a2 * ic1 + a3 * d;
            // Both outputs are computed from the old ic1 and ic2, so the two updates must come
            // last.
            ic1 = 2.0f * bp - ic1;
            ic2 = 2.0f * lp - ic2;
            return lp;
        }
    };

    // The timbre envelope: attack and exponential decay.
    struct Ad
    {
        float level = 0.0f, peak = 1.0f;
        int stage = 0;
        float attack = 0.001f, decay = 0.2f, sr = 48000.0f;

        float next()
        {
            if (stage == 1)
            {
                // A straight rise: 0.001 s at 48 kHz takes about 48 steps of 1/48 of the peak.
                level += peak / (sr * attack);
                if (level >= peak)
                {
                    level = peak;
                    stage = 2;
                }
                return level;
            }
            if (stage == 2)
            {
                // exp (-4.6) is about 0.01, so decay is the time to fall to a hundredth. The cut
                // at 0.00001 comes after about 2.5 such times.
                level *= std::exp (-1.0f / (sr * decay / 4.6f));
                if (level < 0.00001f)
                {
                    level = 0.0f;
                    stage = 0;
                }
            }
            return level;
        }
    };

    // The amplitude envelope: 0 idle, 1 attack, 2 decay, 3 sustain, 4 release.
    struct Adsr
    {
        float attack = 0.01f, decay = 0.2f, sustain = 0.7f, release = 0.3f, sr = 48000.0f, level = 0.0f;
        int stage = 0;

        float next()
        {
            switch (stage)
            {
                case 1:
                    // The floor of one sample lets an attack of zero reach full level in a single
                    // step instead of dividing by zero.
                    level += 1.0f / std::max (1.0f, sr * attack);
                    if (level >= 1.0f)
                    {
                        level = 1.0f;
                        stage = 2;
                    }
                    break;
                case 2:
                    // The gap to the sustain level shrinks to about a hundredth in decay seconds.
                    // The approach never quite arrives by formula, so a gap under 0.0001 counts as
                    // there.
                    level += (1.0f - std::exp (-4.6f / std::max (1.0f, sr * decay))) * (sustain - level);
                    if (std::abs (level - sustain) < 0.0001f)
                        stage = 3;
                    break;
                // With a sustain of 0 the voice is silent here but still taken; only a release
                // leads on to stage 4 and from there to idle.
                case 3: level = sustain; break;
                case 4:
                    // The fall starts from whatever level the key was let go at, so a release in
                    // mid-attack makes no jump.
                    level *= std::exp (-4.6f / std::max (1.0f, sr * release));
                    if (level < 0.00001f)
                    {
                        level = 0.0f;
                        stage = 0;
                    }
                    break;
                default: break;
            }
            return level;
        }
    };

    struct Voice
    {
        float sr = 48000.0f, freq = 440.0f, targetFreq = 440.0f, note = 60.0f, velocity = 1.0f, time = 0.0f;
        bool active = false;
        float phase[4] {};
        float vibPhase = 0.0f;
        Adsr adsr;
        Ad modEnv;
        Svf filter, formant[3];
        // Not reseeded by a trigger, so successive notes on a voice start from different phases,
        // yet each run repeats the same ones. Must not be zero: the shifts and xors in unit would
        // then give zero for ever.
        uint32_t noise = 77;
        float quantHeld = 0.0f;
        int quantCount = 0;

        float unit()
        {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            // The upper 24 bits fit a float exactly, so the result runs from 0 up to but not
            // including 1.
            return (float) (noise >> 8) * (1.0f / 16777216.0f);
        }
    };

    Voice voices[8];
    float sampleRate = 48000.0f;
    // The voice to take next when all eight are busy; it moves on only when one is taken, so
    // voices are stolen in turn.
    int stealIndex = 0;
    // Moves every pitch ratio this many floats up: a change within what a
    // single-precision 2^x may round to, which shows how much the formulas
    // themselves depend on such rounding.
    int ratioUlps = 0;

    // Wraps once at most, so the increment must stay within one cycle either way. Phase modulation
    // can make it negative: 0.1 - 0.3 = -0.2 wraps to 0.8.
    static void advance (float& phase, float increment)
    {
        phase += increment;
        if (phase >= 1.0f)
            phase -= 1.0f;
        if (phase < 0.0f)
            phase += 1.0f;
    }

    // Rounds off the jump at the phase's wrap over one increment on either side. With dt = 0.01 it
    // is -1 at t = 0, -0.25 at t = 0.005 and 0 from t = 0.01; just before the wrap it climbs
    // towards 1. Subtracted from a saw, it brings both sides of the jump to about 0.
    static float blep (float t, float dt)
    {
        if (t < dt)
        {
            const float u = t / dt;
            return 2.0f * u - u * u - 1.0f;
        }
        if (t > 1.0f - dt)
        {
            const float u = (t - 1.0f) / dt;
            return u * u + 2.0f * u + 1.0f;
        }
        return 0.0f;
    }

    static float sine (float& phase, float dt)
    {
        const float out = std::sin (2.0f * kPi * phase);
        advance (phase, dt);
        return out;
    }

    static float saw (float& phase, float dt)
    {
        const float out = 2.0f * phase - 1.0f - blep (phase, dt);
        advance (phase, dt);
        return out;
    }

    static float pulse (float& phase, float dt, float width)
    {
        // The rise is at phase 0 and the fall at width. The second correction shifts the phase so
        // that it is 0 at the fall; adding 1 first keeps the argument of fmod from going negative.
        const float out = (phase < width ? 1.0f : -1.0f) + blep (phase, dt) - blep (std::fmod (phase + 1.0f - width, 1.0f), dt);
        advance (phase, dt);
        return out;
    }

    void trigger (float note, float velocity, const LeadSettings& s)
    {
        Voice* v = nullptr;
        for (auto& candidate : voices)
            if (! candidate.active)
            {
                v = &candidate;
                break;
            }
        if (v == nullptr)
        {
            v = &voices[stealIndex];
            stealIndex = (stealIndex + 1) % 8;
        }
        v->sr = sampleRate;
        v->note = note;
        v->velocity = velocity;
        v->active = true;
        v->time = 0.0f;
        v->targetFreq = 440.0f * std::pow (2.0f, (note - 69.0f) / 12.0f);
        // This mode scoops up to its note: 440 Hz starts at 413.6 Hz and glides in render. The
        // other modes start on pitch, so their glide has nothing to do.
        v->freq = s.leadMode == VoxFormant ? 0.94f * v->targetFreq : v->targetFreq;
        struct Times { float a, d, s, r; };
        // Indexed by the lead mode, so the rows must keep the order of the modes' numbers.
        const Times times[kNumLeadModes] = {
            { 0.002f, 1.2f, 0.25f, s.leadRel + 0.35f },
            { s.leadAtk * 2.0f + 0.25f, 0.8f, 0.85f, s.leadRel * 2.0f + 0.8f },
            { s.leadAtk + 0.03f, 0.3f, 0.85f, s.leadRel + 0.15f },
            { 0.001f, 0.9f, 0.0f, 0.4f },
            { 0.003f, 0.25f, 0.6f, s.leadRel * 0.5f + 0.08f },
            { 0.001f, 0.22f, 0.0f, 0.15f },
            { 0.001f, 1.6f, 0.0f, 0.8f },
        };
        const Times& t = times[std::clamp<int32_t> (s.leadMode, VelvetEp, GlassBell)];
        v->adsr.attack = t.a;
        v->adsr.decay = t.d;
        v->adsr.sustain = t.s;
        v->adsr.release = t.r;
        v->adsr.sr = sampleRate;
        // The level is not reset, so a stolen voice attacks from where it stood rather than
        // dropping to zero first.
        v->adsr.stage = 1;
        v->modEnv.peak = 1.0f;
        v->modEnv.attack = 0.001f;
        v->modEnv.decay = s.leadMode == GlassBell ? 1.2f : 0.6f;
        v->modEnv.sr = sampleRate;
        v->modEnv.stage = 1;
        for (auto& p : v->phase)
            p = v->unit();
    }

    void release (float note)
    {
        // Lets go of every held voice on this note, not just the first. Voices already releasing
        // are left alone.
        for (auto& v : voices)
            if (v.active && std::abs (v.note - note) < 0.01f && v.adsr.stage >= 1 && v.adsr.stage <= 3)
                v.adsr.stage = 4;
    }

    float render (Voice& v, const LeadSettings& s)
    {
        if (! v.active)
            return 0.0f;
        const float sr = v.sr;
        v.time += 1.0f / sr;
        // A glide with a time constant of 45 ms: at 48 kHz each sample closes about 1/2160 of the
        // remaining distance.
        v.freq += (1.0f - std::exp (-1.0f / (sr * 0.045f))) * (v.targetFreq - v.freq);
        const float vib = sine (v.vibPhase, 5.2f / sr);
        // Vibrato fades in over the first quarter of a second.
        const float fade = std::min (1.0f, v.time * 4.0f);
        float r = std::pow (2.0f, (s.pitchBend * 2.0f + vib * s.leadVib * fade * 0.6f) / 12.0f);
        // nextafter heads for 2, so this is a step up only while the ratio is below 2. Full bend
        // and vibrato at settings of 1 reach 2^(2.6 / 12), about 1.16.
        for (int i = 0; i < ratioUlps; ++i)
            r = std::nextafter (r, 2.0f);
        const float level = v.adsr.next();
        const float dt = r * v.freq / sr;
        const float B = s.leadBright, D = s.leadDetune;
        float out = 0.0f, bp = 0.0f;
        switch (s.leadMode)
        {
            case VelvetEp:
            {
                const float m = v.modEnv.next();
                const float mod = sine (v.phase[1], dt);
                const float tine = sine (v.phase[2], 14.0f * dt);
                // Frequency modulation by an extra phase step before the carrier's own. With B and
                // m at 1 its depth is 2.145 dt, so the carrier can run backwards for part of a
                // cycle.
                advance (v.phase[0], dt * mod * (B * 2.5f + 0.8f) * (m + 0.3f) * 0.5f);
                const float body = sine (v.phase[0], dt);
                const float tremolo = std::sin (2.0f * kPi * 4.5f * v.time);
                out = (0.25f * s.leadVib * tremolo + 1.0f) * (0.8f * body + 0.15f * tine * m * B);
                break;
            }
            case AnalogHaze:
            {
                const float sub = saw (v.phase[2], dt / 2.0f);
                const float w = D * 0.01f + 1.0f;
                const float x = 0.4f * (saw (v.phase[1], dt / w) + saw (v.phase[0], dt * w) + 0.5f * sub);
                // With B at 0 the slow sweep takes this down to -300 Hz, which setup raises to 10.
                v.filter.setup (B * 4000.0f + 300.0f + 600.0f * std::sin (0.7f * v.time), 0.8f, sr);
                out = v.filter.tick (x, bp);
                break;
            }
            case VoxFormant:
            {
                const float lfo = std::sin (2.0f * kPi * 0.8f * v.time);
                // For the first 0.12 s the position is pushed up by 0.24 falling to 0, so each
                // note slides into its vowel.
                float pos = 0.18f * lfo + s.leadVowel + (v.time < 0.12f ? 2.0f * (0.12f - v.time) : 0.0f);
                // Stopping at 0.999 gives at most 3.996, so row is at most 3 and next at most 4. A
                // position of 0.5 gives 2.0: row 2 exactly, nothing blended from row 3.
                pos = std::clamp (pos, 0.0f, 0.999f) * 4.0f;
                const int row = (int) pos;
                const int next = std::min (row + 1, 4);
                const float frac = pos - (float) row;
                static const float vowels[5][3] = { { 730, 1090, 2440 }, { 530, 1840, 2480 }, { 270, 2290, 3010 },
                                                    { 570, 840, 2410 },  { 300, 870, 2240 } };
                const float n = v.unit() * 2.0f - 1.0f;
                const float sawOut = saw (v.phase[0], dt);
                const float pulseOut = pulse (v.phase[1], dt, 0.15f);
                const float source = 0.4f * pulseOut + 0.6f * sawOut + 0.04f * n;
                const float q[3] = { 9.0f, 11.0f, 13.0f };
                float b[3];
                for (int i = 0; i < 3; ++i)
                {
                    v.formant[i].setup (vowels[row][i] + (vowels[next][i] - vowels[row][i]) * frac, q[i], sr);
                    // The low-pass result is dropped; the band-pass in b is the formant.
                    v.formant[i].tick (source, b[i]);
                }
                out = 1.6f * ((B * 0.6f + 0.4f) * b[2] + 1.4f * b[0] + b[1]);
                break;
            }
            case MusicBox:
            {
                const float m = v.modEnv.next();
                const float mod = sine (v.phase[1], 3.5f * dt);
                advance (v.phase[0], dt * (1.2f * mod * m));
                const float upper = sine (v.phase[2], (D * 0.003f + 1.0f) * 4.0f * dt);
                out = 0.2f * upper * m + 0.8f * sine (v.phase[0], dt);
                break;
            }
            case BrainSquare:
            {
                const float width = 0.35f * std::sin (2.0f * kPi * (s.leadVib * 6.0f + 0.5f) * v.time) + 0.5f;
                const float x = 0.6f * pulse (v.phase[0], dt, width) + 0.25f * pulse (v.phase[1], (D * 0.004f + 1.0f) * 2.0f * dt, 0.5f);
                v.filter.setup (B * 6000.0f + 400.0f, 1.4f, sr);
                const float y = v.filter.tick (x, bp);
                // Every third sample is rounded to steps of 1/24 and held: 0.30 becomes 7/24,
                // about 0.292. The output is the mean of the held and the smooth signal.
                if (++v.quantCount == 3)
                {
                    v.quantCount = 0;
                    v.quantHeld = std::round (24.0f * y) / 24.0f;
                }
                out = y + 0.5f * (v.quantHeld - y);
                break;
            }
            case RaveStab:
            {
                const float w = D * 0.012f + 1.0f;
                const float x = 0.3f * (saw (v.phase[1], dt * w) + saw (v.phase[0], dt) + saw (v.phase[2], dt / w) + 0.4f * saw (v.phase[3], 2.0f * dt));
                const float m = v.modEnv.next();
                // The envelope closes the filter as the stab decays: with B at 1 from 7000 Hz at
                // the peak down to 2000 Hz.
                v.filter.setup (B * 5000.0f * (m + 0.3f) + 500.0f, 1.2f, sr);
                out = v.filter.tick (x, bp);
                break;
            }
            case GlassBell:
            {
                const float m = v.modEnv.next();
                const float mod = sine (v.phase[1], 3.5f * dt);
                advance (v.phase[0], dt * (mod * m * (B * 3.0f + 1.0f)));
                out = 0.8f * sine (v.phase[0], dt);
                break;
            }
            default: break;
        }
        // The envelope sets its level to 0 in the same step that reaches stage 0, so the voice is
        // freed on a silent sample.
        if (v.adsr.stage == 0)
            v.active = false;
        return out * level * v.velocity;
    }

    // The eight voices' sum for one sample.
    float render (const LeadSettings& s)
    {
        float sum = 0.0f;
        for (auto& v : voices)
            sum += render (v, s);
        return sum;
    }
};

} // namespace korvelle::testing
