// The bass voice on its own, in each of its modes, rendered in the engine's
// chunks: where a preset's bass line spends its time.
#include "dsp/BassVoice.h"
#include "dsp/DenormalGuard.h"
#include "model/SoundModes.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
    constexpr int kChunk = 256;
    constexpr double kRate = 48000.0;
    const char* const kBassModeNames[5] = { "SUB", "REESE", "RUBBER WAH", "SLAP", "FM BASS" };

    // Renders the voice a chunk at a time, in the mode state.range (0) names,
    // after between (a chunk's number) has played or released its notes.
    template <typename Between>
    void renderChunks (benchmark::State& state, Between&& between)
    {
        using namespace korvelle;
        BassVoice voice;
        voice.sampleRate = static_cast<float> (kRate);
        BassSettings s;
        s.bassMode = static_cast<int32_t> (state.range (0));
        std::vector<float> out (kChunk);
        const DenormalGuard noDenormals; // as the engine renders
        int chunk = 0;
        for (auto _ : state)
        {
            between (voice, s, chunk++);
            renderBassInto (voice, s, out.data(), kChunk);
            benchmark::DoNotOptimize (out.data());
            benchmark::ClobberMemory();
        }
        state.SetLabel (kBassModeNames[state.range (0)]);
        state.counters["realtime_factor"] = benchmark::Counter (
            static_cast<double> (state.iterations()) * kChunk / kRate, benchmark::Counter::kIsRate);
    }

    // A sixteenth-note line at 125 BPM (5760 samples a note), the gate open
    // for half of each note and every fourth note tied: attacks, glides,
    // held notes and releases in the proportions of a playing pattern, at
    // the default settings (drive on).
    void renderBassLine (benchmark::State& state)
    {
        using namespace korvelle;
        int note = 0;
        renderChunks (state, [&note] (BassVoice& voice, const BassSettings& s, int chunk) {
            const int at = chunk % 45; // 45 x 256 = 2 x 5760
            if (at == 0 || at == 22)
            {
                ++note;
                triggerBass (voice, 33.0f + (float) (note * 5 % 17), 0.6f + 0.1f * (float) (note % 4), note % 4 == 3, s);
            }
            else if ((at == 11 || at == 33) && note % 4 != 2)
                releaseBass (voice);
        });
    }
    BENCHMARK (renderBassLine)->DenseRange (0, 4);

    // A voice that has not played for seconds: what every silent stretch of a
    // song costs the bass.
    void renderBassSilent (benchmark::State& state)
    {
        renderChunks (state, [] (korvelle::BassVoice&, const korvelle::BassSettings&, int) {});
    }
    BENCHMARK (renderBassSilent)->DenseRange (0, 4);
}
