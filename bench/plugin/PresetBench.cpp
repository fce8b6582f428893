// Every factory preset playing its own pattern, as a musician hears it: the
// preset chosen, its Summon played, its sounds and values pushed, then four
// seconds of audio measured on the thread's CPU clock. Reports the real-time
// factor of each and the minimum, median and maximum over all 43 (and the
// median on the wall clock, which also counts waiting for a core).
#include "../ThreadCpuClock.h"
#include "processor/FactoryPresets.h"
#include "processor/KorvelleProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
    constexpr int kBlock = 512;
    constexpr double kRate = 48000.0;

    struct Factor
    {
        double cpu, wall; // seconds of audio per second of each clock
    };

    Factor presetRealtimeFactor (int preset)
    {
        korvelle::KorvelleProcessor processor;
        processor.prepareToPlay (kRate, kBlock);
        juce::AudioBuffer<float> buffer (2, kBlock);
        juce::MidiBuffer midi;
        processor.pushEngineRequests();
        processor.setCurrentProgram (preset);
        processor.processBlock (buffer, midi);
        processor.pushEngineRequests();
        processor.getEngine().postCommand (korvelle::CommandKind::PlayStop);
        for (int b = 0; b < 20; ++b)
            processor.processBlock (buffer, midi);

        auto& engine = processor.getEngine();
        std::vector<float> left (kBlock), right (kBlock);
        constexpr int blocks = 4 * (int) kRate / kBlock;
        const korvelle::bench::Stopwatch watch;
        for (int b = 0; b < blocks; ++b)
            engine.render (left.data(), right.data(), kBlock, false, 0.0, 0.0);
        const double audio = (double) blocks * kBlock / kRate;
        return { audio / watch.cpuElapsed(), audio / watch.wallElapsed() };
    }

    void everyPresetPlaying (benchmark::State& state)
    {
        std::vector<double> factors, wallFactors;
        for (auto _ : state)
        {
            factors.clear();
            wallFactors.clear();
            for (int p = 0; p < korvelle::kNumFactoryPresets; ++p)
            {
                const auto f = presetRealtimeFactor (p);
                factors.push_back (f.cpu);
                wallFactors.push_back (f.wall);
            }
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
        std::sort (wallFactors.begin(), wallFactors.end());
        state.counters["median_rtf_wall"] = wallFactors[wallFactors.size() / 2];
    }
    BENCHMARK (everyPresetPlaying)->Unit (benchmark::kMillisecond)->Iterations (1);
}
