// Every factory preset playing its own pattern, as a musician hears it: the
// preset chosen, its Summon played, its sounds and values pushed, then one
// second of audio measured. Reports the real-time factor of each and the
// minimum, median and maximum over all 43.
#include "processor/FactoryPresets.h"
#include "processor/KorvelleProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <vector>

namespace
{
    constexpr int kBlock = 512;
    constexpr double kRate = 48000.0;

    double presetRealtimeFactor (int preset)
    {
        korvelle::KorvelleProcessor processor;
        processor.prepareToPlay (kRate, kBlock);
        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer midi;
        processor.pushEngineRequests();
        processor.setCurrentProgram (preset);
        processor.processBlock (buffer, midi);
        processor.pushEngineRequests();
        processor.getEngine().postCommand (static_cast<int32_t> (korvelle::CommandKind::PlayStop));
        for (int b = 0; b < 20; ++b)
            processor.processBlock (buffer, midi);

        auto& engine = processor.getEngine();
        std::vector<float> left (kBlock), right (kBlock);
        constexpr int blocks = 4 * (int) kRate / kBlock;
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < blocks; ++b)
            engine.render (left.data(), right.data(), kBlock, false, 0.0, 0.0);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        return (double) blocks * kBlock / kRate / took.count();
    }

    void everyPresetPlaying (benchmark::State& state)
    {
        std::vector<double> factors;
        for (auto _ : state)
        {
            factors.clear();
            for (int p = 0; p < korvelle::kNumFactoryPresets; ++p)
                factors.push_back (presetRealtimeFactor (p));
        }
        if (std::getenv ("KORVELLE_BENCH_EACH") != nullptr)
            for (size_t p = 0; p < factors.size(); ++p)
                std::fprintf (stderr, "%2zu %-28s %6.1f\n", p, korvelle::kFactoryPresets[p].name, factors[p]);
        std::vector<double> sorted = factors;
        std::sort (sorted.begin(), sorted.end());
        state.counters["min_rtf"] = sorted.front();
        state.counters["median_rtf"] = sorted[sorted.size() / 2];
        state.counters["max_rtf"] = sorted.back();
        state.counters["slowest_preset"] = (double) (std::min_element (factors.begin(), factors.end()) - factors.begin());
    }
    BENCHMARK (everyPresetPlaying)->Unit (benchmark::kMillisecond)->Iterations (1);
}
