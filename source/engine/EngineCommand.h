#pragma once

#include "engine/Tempo.h" // the range of SetTempo's target

#include <cstdint>

namespace korvelle
{

// Codes are part of the command protocol between the editor, the preset
// loader and the audio thread; unassigned numbers stay unassigned.
enum class CommandKind : int32_t
{
    Summon = 1,
    DiceDrums = 2,
    DiceAcid = 3,
    DiceMelody = 4,
    NewSound = 5,
    AllDice = 6,
    MakeMelody = 7,
    NextPhrases = 8,
    TryPhrase = 9,
    KeepPhrase = 10,
    Undo = 11,
    Redo = 12,
    QueueScene = 13,
    StoreScene = 14,
    EditStep = 19,
    PlayStop = 21,
    Pad = 22,
    // target: the pattern's new tempo in tenths of a BPM; row 1 begins a
    // change (the pattern before it goes to the history), row 0 goes on
    // with the one begun (a drag).
    SetTempo = 23,
};

// The eight performance pads, the Pad command's target, in the order of
// their MIDI notes and on screen.
enum PerformancePad : int32_t
{
    MuteDrumsPad = 0,
    MuteAcidPad = 1,
    MuteBassPad = 2,
    MuteLeadPad = 3,
    FillPad = 4,
    StutterPad = 5,
    BuildDropPad = 6,
    NextPhrasePad = 7,
    kNumPads
};

// Summon: target is the seed (0 draws from the counter), row the ticket of
// the preset that posted it (0 for the user's own SUMMON).
struct EngineCommand
{
    int32_t kind = 0;
    int32_t target = 0;
    int32_t position = 0;
    int32_t row = 0;
};

static_assert (sizeof (EngineCommand) == 16);

} // namespace korvelle
