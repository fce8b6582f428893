#pragma once

#include <cstdint>

namespace korvelle
{

// What the engine did last, for the status line: a code and its argument.
// The editor words it in the language the user chose, so the engine never
// builds a text.
enum class StatusCode : uint8_t
{
    Summoned,
    Undone,
    Redone,
    Kept,
    NewSound,
    AllDice,
    MadeMelody,
    NextPhrases,
    DrumDice,   // argument: the variation, 0..4
    AcidDice,   // argument: the variation, 0..4
    MelodyDice, // argument: the variation, 0..2
    Trying,     // argument: the candidate, 0..2
    NextBar,    // argument: the scene slot waiting for the bar line, 0..7
    Stored,     // argument: the scene slot, 0..7
    SceneIn,    // argument: the scene slot that came in at the bar line, 0..7
    TempoSet,
};

// Small enough to be published as one atomic value.
struct EngineStatus
{
    StatusCode code = StatusCode::Summoned;
    uint8_t argument = 0;

    friend bool operator== (EngineStatus a, EngineStatus b) noexcept { return a.code == b.code && a.argument == b.argument; }
    friend bool operator!= (EngineStatus a, EngineStatus b) noexcept { return ! (a == b); }
};

} // namespace korvelle
