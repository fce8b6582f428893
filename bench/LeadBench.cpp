// The lead's eight voices on their own, without the rest of the engine, per
// lead mode (the benchmark's argument). ms_per_s: milliseconds of CPU per
// second of 48 kHz audio (lower is better; shown with a trailing "s").
#include "dsp/DenormalGuard.h"
#include "dsp/LeadPool.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace
{
    using namespace korvelle;

    constexpr int kBlock = 256;
    constexpr float kRate = 48000.0f;
    constexpr std::array<float, LeadPool::kVoices> kChord { 57, 60, 62, 64, 67, 69, 72, 74 };
    const char* const kModeNames[7] = { "VELVET EP", "ANALOG HAZE", "VOX FORMANT", "MUSIC BOX", "BRAIN SQUARE", "RAVE STAB", "GLASS BELL" };

    void reportCost (benchmark::State& state, int64_t samples)
    {
        state.counters["ms_per_s"] = benchmark::Counter (static_cast<double> (samples) / kRate * 1e-3,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        state.SetLabel (kModeNames[state.range (0)]);
    }

    // One block of the pool, kept from being optimised away.
    void renderBlock (LeadPool& pool, const LeadSettings& s, std::vector<float>& sum, int64_t& samples)
    {
        addLeadInto (pool, s, sum.data(), kBlock);
        benchmark::DoNotOptimize (sum.data());
        benchmark::ClobberMemory();
        samples += kBlock;
    }

    // Eight notes held from the start, at the instrument's own settings: the
    // envelopes settle, and a held note's run is what is timed.
    void leadHeldChord (benchmark::State& state)
    {
        DenormalGuard guard;
        LeadPool pool;
        pool.sampleRate = kRate;
        LeadSettings s;
        s.leadMode = static_cast<int32_t> (state.range (0));
        for (const float note : kChord)
            triggerLead (pool, note, 0.8f, s);
        std::vector<float> sum (kBlock);
        int64_t samples = 0;
        for (auto _ : state)
        {
            renderBlock (pool, s, sum, samples);
        }
        reportCost (state, samples);
    }
    BENCHMARK (leadHeldChord)->DenseRange (0, 6);

    // The chord played again every half second and let go a quarter second
    // later: the envelopes are always moving.
    void leadRepeatedChord (benchmark::State& state)
    {
        DenormalGuard guard;
        LeadPool pool;
        pool.sampleRate = kRate;
        LeadSettings s;
        s.leadMode = static_cast<int32_t> (state.range (0));
        std::vector<float> sum (kBlock);
        constexpr int kPeriod = 24576; // a multiple of the block: the chord starts on a block's first sample
        int64_t samples = 0;
        for (auto _ : state)
        {
            const int64_t at = samples % kPeriod;
            if (at == 0)
                for (const float note : kChord)
                    triggerLead (pool, note, 0.8f, s);
            else if (at == kPeriod / 2)
                for (const float note : kChord)
                    releaseLead (pool, note);
            renderBlock (pool, s, sum, samples);
        }
        reportCost (state, samples);
    }
    BENCHMARK (leadRepeatedChord)->DenseRange (0, 6);
}
