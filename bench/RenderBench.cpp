// Render cost of the engine, reported as a real-time factor: seconds of
// 48 kHz audio rendered per CPU second.
#include "engine/Engine.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
    constexpr int kBlock = 512;
    constexpr double kRate = 48000.0;

    void renderStoppedSilent (benchmark::State& state)
    {
        auto engine = std::make_unique<korvelle::Engine>();
        engine->prepare (kRate);
        std::vector<float> left (kBlock), right (kBlock);
        for (auto _ : state)
        {
            engine->render (left.data(), right.data(), kBlock, false, 0.0, 0.0);
            benchmark::DoNotOptimize (left.data());
        }
        state.counters["realtime_factor"] = benchmark::Counter (
            static_cast<double> (state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);
    }
    BENCHMARK (renderStoppedSilent);
}
