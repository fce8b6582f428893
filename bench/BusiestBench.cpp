// The heaviest things a musician can ask of the engine: the busiest pattern
// with its lead voices starting on different samples, with the pads held, and
// the worst blocks over a long dense render that SUMMON and ALL DICE break
// into. Real-time factor = seconds of 48 kHz audio per CPU second.
#include "BenchScenes.h"
#include "ThreadCpuClock.h"
#include "engine/Engine.h"
#include "engine/LoopRender.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
    using namespace korvelle;
    constexpr int kBlock = 512;
    constexpr double kRate = 48000.0;

    // All four tracks on every step, four-note VOX FORMANT chords whose notes
    // start a few samples apart (through ratchets and ties), every effect on.
    std::unique_ptr<Engine> busiestEngine()
    {
        auto engine = std::make_unique<Engine>();
        engine->prepare (kRate);
        auto& s = engine->settings;
        bench::allEffectsOn (s);
        s.lead.leadMode = 2;
        s.lead.leadVib = 0.4f;
        s.bass.bassMode = 2;
        s.drums.kit = 3;
        bench::busyPattern (engine->pattern, true);
        engine->pattern.tempo = 174.0f;
        engine->postCommand (CommandKind::PlayStop);
        // Staggered voices: eight held lead notes started on unrelated samples.
        std::vector<float> l (97), r (97);
        for (int v = 0; v < LeadPool::kVoices; ++v)
        {
            engine->render (l.data(), r.data(), 37 + 7 * v, false, 0.0, 0.0);
            engine->keyLead (50.0f + 3.0f * (float) v, 0.7f);
        }
        return engine;
    }

    void realtimeFactor (benchmark::State& state, double samples)
    {
        state.counters["realtime_factor"] = benchmark::Counter (samples / kRate, benchmark::Counter::kIsRate);
    }

    void renderBusiest (benchmark::State& state)
    {
        auto engine = busiestEngine();
        if (state.range (0) != 0)
        {
            engine->padTrigger (5, true); // STUTTER
            engine->padTrigger (6, true); // BUILD
        }
        std::vector<float> left (kBlock), right (kBlock);
        for (auto _ : state)
        {
            engine->render (left.data(), right.data(), kBlock, false, 0.0, 0.0);
            benchmark::DoNotOptimize (left.data());
        }
        state.SetLabel (state.range (0) != 0 ? "stutter and build held" : "");
        realtimeFactor (state, (double) state.iterations() * kBlock);
    }
    BENCHMARK (renderBusiest)->Arg (0)->Arg (1);

    // The busiest pattern as a DAW's mixer takes it: every part on an output
    // of its own and the notes sent as MIDI, against the same pattern mixed
    // and sending nothing. The two render block by block in turn, each
    // block timed on the thread's CPU clock, so a machine busy with other
    // work weighs on both alike; cost_ratio is the first's CPU time over the
    // second's.
    void busiestApartWithMidi (benchmark::State& state)
    {
        auto apart = busiestEngine();
        auto mixed = busiestEngine();
        apart->midiOut.enabled = true;
        std::vector<float> left (kBlock), right (kBlock);
        std::vector<std::vector<float>> pairs (2 * kNumTracks, std::vector<float> (kBlock));
        PartOutputs parts;
        for (int t = 0; t < kNumTracks; ++t)
        {
            parts.left[t] = pairs[(size_t) (2 * t)].data();
            parts.right[t] = pairs[(size_t) (2 * t + 1)].data();
        }
        double apartCpu = 0.0, mixedCpu = 0.0;
        long notesSent = 0;
        for (auto _ : state)
        {
            {
                const bench::Stopwatch watch;
                apart->render (left.data(), right.data(), kBlock, false, 0.0, 0.0, parts);
                apartCpu += watch.cpuElapsed();
            }
            notesSent += apart->midiOut.size();
            {
                const bench::Stopwatch watch;
                mixed->render (left.data(), right.data(), kBlock, false, 0.0, 0.0);
                mixedCpu += watch.cpuElapsed();
            }
            benchmark::DoNotOptimize (left.data());
        }
        const double seconds = (double) state.iterations() * kBlock / kRate;
        state.counters["cost_ratio"] = apartCpu / mixedCpu;
        state.counters["apart_realtime_factor"] = seconds / apartCpu;
        state.counters["mixed_realtime_factor"] = seconds / mixedCpu;
        state.counters["midi_events_per_second"] = (double) notesSent / seconds;
    }
    BENCHMARK (busiestApartWithMidi)->Unit (benchmark::kMillisecond)->MinTime (5.0);

    // 60 s of the busiest pattern in 512-sample blocks, a SUMMON or ALL DICE
    // every two seconds: the share of a block's duration the worst blocks
    // take, on the thread's CPU clock (the wall clock's figures, which also
    // count the time the thread waited for a core, beside them).
    void blockPercentiles (benchmark::State& state)
    {
        std::vector<float> left (kBlock), right (kBlock);
        std::vector<double> cpu, wall;
        for (auto _ : state)
        {
            auto engine = busiestEngine();
            cpu.clear();
            wall.clear();
            for (int b = 0; b < 60 * 48000 / kBlock; ++b)
            {
                if (b % 188 == 100)
                    engine->postCommand (b % 376 == 100 ? CommandKind::Summon : CommandKind::AllDice);
                const bench::Stopwatch watch;
                engine->render (left.data(), right.data(), kBlock, false, 0.0, 0.0);
                cpu.push_back (watch.cpuElapsed() / (kBlock / kRate));
                wall.push_back (watch.wallElapsed() / (kBlock / kRate));
            }
        }
        for (auto* shares : { &cpu, &wall })
            std::sort (shares->begin(), shares->end());
        const auto p99 = [] (const std::vector<double>& shares) { return 100.0 * shares[(size_t) (0.99 * (double) shares.size())]; };
        state.counters["p99_percent"] = p99 (cpu);
        state.counters["worst_percent"] = 100.0 * cpu.back();
        state.counters["p99_percent_wall"] = p99 (wall);
        state.counters["worst_percent_wall"] = 100.0 * wall.back();
    }
    BENCHMARK (blockPercentiles)->Unit (benchmark::kMillisecond)->Iterations (1);

    // The longest loop a user can drag (64 steps at 40 BPM) of the busiest pattern.
    void wavExportBusiest (benchmark::State& state)
    {
        auto engine = busiestEngine();
        Pattern pattern = engine->pattern;
        pattern.tempo = 40.0f;
        for (auto& track : pattern.tracks)
        {
            for (int s = 32; s < 64; ++s)
                track.steps[s] = track.steps[s % 32];
            track.length = 64;
        }
        std::vector<float> left, right;
        for (auto _ : state)
        {
            renderSeamlessLoop (pattern, engine->settings, 0.0, left, right);
            benchmark::DoNotOptimize (left.data());
        }
        state.counters["cpu_seconds"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }
    BENCHMARK (wavExportBusiest)->Unit (benchmark::kMillisecond)->Iterations (1);
}
