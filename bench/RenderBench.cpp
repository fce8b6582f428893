// Render cost of the engine, reported as a real-time factor: seconds of
// 48 kHz audio rendered per CPU second (higher is better).
#include "BenchScenes.h"
#include "engine/Engine.h"
#include "engine/LoopRender.h"
#include "dsp/DenormalGuard.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
    constexpr int kBlock = 512;
    constexpr double kRate = 48000.0;
    const char* const kLeadModeNames[7] = { "VELVET EP", "ANALOG HAZE", "VOX FORMANT", "MUSIC BOX",
                                            "BRAIN SQUARE", "RAVE STAB", "GLASS BELL" };

    void reportRealtimeFactor (benchmark::State& state)
    {
        state.counters["realtime_factor"] = benchmark::Counter (
            static_cast<double> (state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);
    }

    void renderLoop (benchmark::State& state, korvelle::Engine& engine)
    {
        std::vector<float> left (kBlock), right (kBlock);
        for (auto _ : state)
        {
            engine.render (left.data(), right.data(), kBlock, false, 0.0, 0.0);
            benchmark::DoNotOptimize (left.data());
            benchmark::ClobberMemory();
        }
        reportRealtimeFactor (state);
    }

    void renderStoppedSilent (benchmark::State& state)
    {
        auto engine = std::make_unique<korvelle::Engine>();
        engine->prepare (kRate);
        renderLoop (state, *engine);
    }
    BENCHMARK (renderStoppedSilent);

    using korvelle::bench::allEffectsOn;

    // Every drum on every step, ratchets, and every effect switched on.
    void renderDenseDrumsAllEffects (benchmark::State& state)
    {
        using namespace korvelle;
        auto engine = std::make_unique<Engine>();
        engine->prepare (kRate);
        allEffectsOn (engine->settings);
        engine->pattern = Pattern {};
        for (int k = 0; k < 16; ++k)
        {
            auto& step = engine->pattern.tracks[DrumTrack].steps[k];
            step.gate = Note;
            step.drumMask = 0xff;
            step.ratchet = static_cast<uint8_t> (1 + k % 4);
        }
        engine->postCommand (CommandKind::PlayStop);
        renderLoop (state, *engine);
    }
    BENCHMARK (renderDenseDrumsAllEffects);

    // All eight lead voices holding a note in one mode (state.range(0)).
    void renderLeadFullPolyphony (benchmark::State& state)
    {
        using namespace korvelle;
        auto engine = std::make_unique<Engine>();
        engine->prepare (kRate);
        engine->pattern = Pattern {};
        engine->settings.lead.leadMode = static_cast<int32_t> (state.range (0));
        engine->settings.lead.leadVib = 0.5f;
        for (int v = 0; v < LeadPool::kVoices; ++v)
            triggerLead (engine->mix.lead, 48.0f + 3.0f * (float) v, 0.8f, engine->settings.lead);
        state.SetLabel (kLeadModeNames[state.range (0)]);
        renderLoop (state, *engine);
    }
    BENCHMARK (renderLeadFullPolyphony)->DenseRange (0, 6);

    // A complete busy pattern: all four tracks sounding, the lead playing
    // four-note chords on every step in VOX FORMANT, every effect on.
    void renderBusyPatternAllEffects (benchmark::State& state)
    {
        using namespace korvelle;
        auto engine = std::make_unique<Engine>();
        engine->prepare (kRate);
        allEffectsOn (engine->settings);
        engine->settings.lead.leadMode = 2;
        engine->settings.bass.bassMode = 2;
        engine->settings.drums.kit = 3;
        korvelle::bench::busyPattern (engine->pattern, false);
        engine->postCommand (CommandKind::PlayStop);
        renderLoop (state, *engine);
    }
    BENCHMARK (renderBusyPatternAllEffects);
}

namespace
{
    // The longest WAV loop a user can drag: 64 steps at 40 BPM, rendered twice
    // (2 x 1,152,000 frames) while the editor waits. A busy pattern.
    void renderWavLoopWorstCase (benchmark::State& state)
    {
        using namespace korvelle;
        auto source = std::make_unique<Engine>();
        source->prepare (kRate);
        source->postCommand (CommandKind::Summon, 31);
        float l[16], r[16];
        source->render (l, r, 16, false, 0.0, 0.0);
        Pattern pattern = source->pattern;
        pattern.tempo = 40.0f;
        for (auto& track : pattern.tracks)
        {
            const int length = playLength (track);
            for (int s = length; s < 64; ++s)
                track.steps[s] = track.steps[s % length];
            track.length = 64;
        }
        std::vector<float> left, right;
        for (auto _ : state)
        {
            renderSeamlessLoop (pattern, source->settings, 0.0, left, right);
            benchmark::DoNotOptimize (left.data());
        }
        state.counters["frames"] = static_cast<double> (left.size());
        state.counters["realtime_factor"] = benchmark::Counter (
            static_cast<double> (state.iterations()) * 2.0 * static_cast<double> (left.size()) / kRate, benchmark::Counter::kIsRate);
    }
    BENCHMARK (renderWavLoopWorstCase)->Unit (benchmark::kMillisecond)->Iterations (2);
}

namespace
{
    // The acid line alone, high resonance, an accented or sliding note about
    // every sixteenth at 120 BPM: the voice whose filter feedback sets its speed.
    void renderAcidLine (benchmark::State& state)
    {
        using namespace korvelle;
        AcidVoice voice;
        voice.sampleRate = static_cast<float> (kRate);
        AcidSettings s;
        s.acidRes = 0.9f;
        s.acidEnv = 0.8f;
        s.acidDrive = 0.5f;
        std::vector<float> out (kBlock);
        int note = 0;
        const DenormalGuard noDenormals; // as the engine renders
        for (auto _ : state)
        {
            if (note++ % 12 == 0) // every 12 blocks of 512: 6144 samples
                triggerAcid (voice, 36.0f + (float) (note * 7 % 24), note % 3 == 0, note % 4 == 1, s);
            renderAcidInto (voice, s, out.data(), kBlock);
            benchmark::DoNotOptimize (out.data());
        }
        reportRealtimeFactor (state);
    }
    BENCHMARK (renderAcidLine);
}

namespace
{
    // Only the acid line plays, sixteenths at 130 BPM, everything else at
    // its defaults: the drums, the bass and the lead are silent, so nearly
    // all the time should go to the acid voice. With the acid's sends at 0
    // (state.range(0) == 0) the echo and the reverb are silent too.
    void renderAcidOnly (benchmark::State& state)
    {
        using namespace korvelle;
        auto engine = std::make_unique<Engine>();
        engine->prepare (kRate);
        engine->pattern = Pattern {};
        engine->pattern.tempo = 130.0f;
        auto& acid = engine->pattern.tracks[AcidTrack];
        for (int k = 0; k < 16; ++k)
        {
            Step& s = acid.steps[k];
            s.gate = Note;
            s.noteCount = 1;
            s.notes[0] = static_cast<uint8_t> (36 + (k * 7) % 24);
            s.accent = static_cast<uint8_t> (k % 4 == 2);
            s.slide = static_cast<uint8_t> (k % 8 == 5);
        }
        if (state.range (0) == 0)
            engine->settings.acidEcho = engine->settings.acidRev = 0.0f;
        engine->postCommand (CommandKind::PlayStop);
        state.SetLabel (state.range (0) == 0 ? "sends at 0" : "default sends");
        renderLoop (state, *engine);
    }
    BENCHMARK (renderAcidOnly)->Arg (0)->Arg (1);
}
