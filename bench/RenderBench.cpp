// Render cost of the engine, reported as a real-time factor: seconds of
// 48 kHz audio rendered per CPU second (higher is better).
#include "engine/Engine.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
    constexpr int kBlock = 512;
    constexpr double kRate = 48000.0;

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

    // Every drum on every step, ratchets, and every effect switched on.
    void renderDenseDrumsAllEffects (benchmark::State& state)
    {
        using namespace korvelle;
        auto engine = std::make_unique<Engine>();
        engine->prepare (kRate);
        auto& s = engine->settings;
        s.echoHeads = 7;
        s.echoMix = 0.5f;
        s.revMix = 0.5f;
        s.filter = -0.4f;
        s.crushRate = 0.3f;
        s.crushBits = 0.3f;
        s.drums.drumCrush = 0.2f;
        s.drive = 0.6f;
        for (int k = 0; k < 16; ++k)
        {
            auto& step = engine->pattern.tracks[DrumTrack].steps[k];
            step.gate = Note;
            step.drumMask = 0xff;
            step.ratchet = static_cast<uint8_t> (1 + k % 4);
        }
        engine->postCommand (static_cast<int32_t> (CommandKind::PlayStop));
        renderLoop (state, *engine);
    }
    BENCHMARK (renderDenseDrumsAllEffects);
}
