// The master section alone, a chunk of 256 samples at a time as the mix
// hands it over: with the settings a sound starts with, and with the DJ
// filter, both crushers and the drive all working.
#include "dsp/DenormalGuard.h"
#include "dsp/MasterSection.h"
#include "model/EngineSettings.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
    void renderMasterSection (benchmark::State& state)
    {
        using namespace korvelle;
        constexpr int kChunk = 256;
        constexpr int kSource = 48000;
        EngineSettings s;
        if (state.range (0) != 0)
        {
            s.filter = -0.4f;
            s.crushRate = 0.3f;
            s.crushBits = 0.3f;
            s.drive = 0.6f;
        }
        MasterSection master;
        master.prepare (48000.0f);
        // A second of two detuned saws with an offset, fed again and again.
        std::vector<float> sourceLeft (kSource), sourceRight (kSource);
        for (int i = 0; i < kSource; ++i)
        {
            const float t = static_cast<float> (i) / 48000.0f;
            sourceLeft[i] = 0.7f * (2.0f * (t * 110.0f - std::floor (t * 110.0f)) - 1.0f) + 0.05f;
            sourceRight[i] = 0.7f * (2.0f * (t * 110.7f - std::floor (t * 110.7f)) - 1.0f) - 0.05f;
        }
        std::vector<float> left (kChunk), right (kChunk), dj (kChunk, s.filter);
        const DenormalGuard noDenormals; // as the engine renders
        int at = 0;
        for (auto _ : state)
        {
            std::copy (sourceLeft.begin() + at, sourceLeft.begin() + at + kChunk, left.begin());
            std::copy (sourceRight.begin() + at, sourceRight.begin() + at + kChunk, right.begin());
            at = at + 2 * kChunk > kSource ? 0 : at + kChunk;
            master.process (left.data(), right.data(), dj.data(), kChunk, s);
            benchmark::DoNotOptimize (left.data());
            benchmark::ClobberMemory();
        }
        state.SetLabel (state.range (0) != 0 ? "every effect" : "as a sound starts");
        state.counters["realtime_factor"] = benchmark::Counter (
            static_cast<double> (state.iterations()) * kChunk / 48000.0, benchmark::Counter::kIsRate);
    }
    BENCHMARK (renderMasterSection)->Arg (0)->Arg (1);
}
