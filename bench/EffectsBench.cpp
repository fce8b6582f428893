// The send effects on their own, fed a loud, ever-changing send (a bright
// saw line with a note every sixteenth), so that neither ever falls quiet:
// what the tape echo and the reverb cost while something plays into them.
#include "dsp/DenormalGuard.h"
#include "dsp/ReverbNet.h"
#include "dsp/TapeEcho.h"
#include "model/EngineSettings.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
    constexpr int kBlock = 512;
    constexpr float kRate = 48000.0f;

    // Two seconds of send: a saw whose pitch moves every 5538 samples
    // (sixteenths at 130 BPM), at the level an acid line sends.
    std::vector<float> sendSignal()
    {
        std::vector<float> x (96000);
        float phase = 0.0f;
        for (size_t i = 0; i < x.size(); ++i)
        {
            const int note = static_cast<int> (i / 5538);
            phase += (55.0f + 13.0f * static_cast<float> (note % 7)) / kRate;
            phase -= phase >= 1.0f ? 1.0f : 0.0f;
            x[i] = 0.25f * (2.0f * phase - 1.0f);
        }
        return x;
    }

    void reportRealtimeFactor (benchmark::State& state)
    {
        state.counters["realtime_factor"] = benchmark::Counter (
            static_cast<double> (state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);
    }

    // state.range(0): the heads that read (1 to 7), as the echo's setting.
    void tapeEchoPlaying (benchmark::State& state)
    {
        using namespace korvelle;
        const std::vector<float> send = sendSignal();
        EngineSettings settings;
        settings.echoHeads = static_cast<int32_t> (state.range (0));
        TapeEcho echo;
        echo.prepare (kRate);
        std::vector<float> left (kBlock), right (kBlock);
        size_t at = 0;
        const DenormalGuard noDenormals; // as the engine renders
        for (auto _ : state)
        {
            echo.setUp (130.0f, settings);
            echo.process (send.data() + at, left.data(), right.data(), kBlock);
            at = at + 2 * kBlock <= send.size() ? at + kBlock : 0;
            benchmark::DoNotOptimize (left.data());
            benchmark::DoNotOptimize (right.data());
        }
        reportRealtimeFactor (state);
    }
    BENCHMARK (tapeEchoPlaying)->Arg (1)->Arg (7);

    void reverbPlaying (benchmark::State& state)
    {
        using namespace korvelle;
        const std::vector<float> send = sendSignal();
        EngineSettings settings;
        ReverbNet reverb;
        reverb.prepare (kRate);
        std::vector<float> left (kBlock), right (kBlock);
        size_t at = 0;
        const DenormalGuard noDenormals;
        for (auto _ : state)
        {
            reverb.process (send.data() + at, settings, left.data(), right.data(), kBlock);
            at = at + 2 * kBlock <= send.size() ? at + kBlock : 0;
            benchmark::DoNotOptimize (left.data());
            benchmark::DoNotOptimize (right.data());
        }
        reportRealtimeFactor (state);
    }
    BENCHMARK (reverbPlaying);
}
