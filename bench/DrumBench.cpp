// The drum bus on its own: the eight voices, their hits falling between
// blocks as a pattern's would. Reported as a real-time factor: seconds of
// 48 kHz audio rendered per CPU second (higher is better).
#include "dsp/DenormalGuard.h"
#include "dsp/DrumBank.h"
#include "model/Pattern.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
    constexpr int kBlock = 512;
    constexpr float kRate = 48000.0f;
    constexpr int kStep = 5760; // a sixteenth at 125 BPM

    // Which drums each of the 16 steps hits, bit per drum type.
    constexpr uint16_t kGroove[16] = {
        0x11, 0x08, 0x08, 0x48, 0x0b, 0x08, 0x10, 0x88, 0x09, 0x08, 0x28, 0x08, 0x0f, 0x08, 0x10, 0x08,
    };

    // A bar of the given hits, over and over; kit and crush from the ranges.
    void renderDrums (benchmark::State& state, const uint16_t* hits)
    {
        using namespace korvelle;
        DenormalGuard guard;
        EngineSettings settings;
        settings.drums.kit = static_cast<int32_t> (state.range (0));
        settings.drums.drumCrush = static_cast<float> (state.range (1)) * 0.1f;
        DrumBank bank;
        bank.sampleRate = kRate;
        std::vector<float> out (kBlock);
        int64_t at = 0;
        for (auto _ : state)
        {
            int done = 0;
            while (done < kBlock)
            {
                const int64_t nextStep = (at / kStep + 1) * kStep;
                if (at % kStep == 0)
                {
                    const uint16_t mask = hits[(at / kStep) % 16];
                    for (int type = 0; type < 8; ++type)
                        if (mask & (1u << type))
                            triggerDrum (bank, type, 0.6f + 0.05f * (float) type, settings, 0.0f);
                }
                const int n = static_cast<int> (std::min<int64_t> (kBlock - done, nextStep - at));
                renderDrumBusInto (bank, settings, out.data() + done, n);
                done += n;
                at += n;
            }
            benchmark::DoNotOptimize (out.data());
            benchmark::ClobberMemory();
        }
        state.counters["realtime_factor"] = benchmark::Counter (
            static_cast<double> (state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);
    }

    // A groove: kick on the beats, hats between, snare and clap on the backbeat.
    void renderDrumBusGroove (benchmark::State& state) { renderDrums (state, kGroove); }
    BENCHMARK (renderDrumBusGroove)->Args ({ 0, 0 })->Args ({ 1, 0 })->Args ({ 2, 0 })->Args ({ 3, 2 });

    // Every drum on every step.
    void renderDrumBusEveryDrum (benchmark::State& state)
    {
        static constexpr uint16_t kAll[16] = { 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                               0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff };
        renderDrums (state, kAll);
    }
    BENCHMARK (renderDrumBusEveryDrum)->Args ({ 3, 0 })->Args ({ 3, 2 });
}
