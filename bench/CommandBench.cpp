// Cost of the generation commands. They run on the audio thread between
// blocks, so each must take far less than a block (10.7 ms at 512 / 48 kHz).
#include "engine/Engine.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
    using korvelle::CommandKind;

    void runCommand (benchmark::State& state, CommandKind kind, int target)
    {
        auto engine = std::make_unique<korvelle::Engine>();
        engine->prepare (48000.0);
        engine->settings.styleA = 4; // breakcore with slap dnb: chops, rolls, busy bass
        engine->settings.styleB = 12;
        engine->settings.fusion = 0.5f;
        engine->settings.chaos = 0.8f;
        for (auto _ : state)
        {
            engine->executeCommand ({ static_cast<int32_t> (kind), target, 0, 0 });
            benchmark::DoNotOptimize (engine->pattern);
        }
    }

    void summon (benchmark::State& state) { runCommand (state, CommandKind::Summon, 0); }
    void allDice (benchmark::State& state) { runCommand (state, CommandKind::AllDice, 0); }
    void nextPhrases (benchmark::State& state) { runCommand (state, CommandKind::NextPhrases, 0); }
    void makeMelody (benchmark::State& state) { runCommand (state, CommandKind::MakeMelody, 7); }

    BENCHMARK (summon)->Unit (benchmark::kMicrosecond);
    BENCHMARK (allDice)->Unit (benchmark::kMicrosecond);
    BENCHMARK (nextPhrases)->Unit (benchmark::kMicrosecond);
    BENCHMARK (makeMelody)->Unit (benchmark::kMicrosecond);
}
