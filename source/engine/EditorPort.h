#pragma once

#include "engine/EngineCommand.h"
#include "engine/StatusText.h"
#include "model/Pattern.h"

#include <cstdint>

namespace korvelle
{

struct Engine;

// Everything an editor draws in one refresh tick, taken together so the views
// never mix values of different moments they could tell apart.
struct EditorSnapshot
{
    Pattern pattern {};
    int32_t playStep = -1; // -1 while the instrument is stopped
    float energy = 0.0f;
    float peakLevel = 0.0f;
    int32_t currentScene = 0;
    int32_t pendingScene = -1;
    bool sceneUsed[8] {};
    bool phrasesActive = false;
    int32_t phraseIndex = -1;
    Track auditioned {}; // the phrase heard in place of the lead, while phrasesActive
    EngineStatus status {};
    float tempo = 120.0f;
    bool running = false;
    bool keysTranspose = false;
    bool muted[kNumTracks] {};
    bool padHeld[kNumPads] {};
};

// The editor's only way into the engine, message thread only: commands go in
// through the ring, published values come out, and the one flag the editor may
// write is written here. Holding a port instead of the engine keeps every
// audio-thread field out of the editor's reach.
class EditorPort
{
public:
    explicit EditorPort (Engine& e) noexcept : engine (e) {}

    // Queues a command for the next block; false when the ring was full and
    // the command was dropped.
    bool post (CommandKind kind, int32_t target = 0, int32_t position = 0, int32_t row = 0) noexcept;

    // Fills the snapshot with the newest published values; true when the
    // pattern differs from the one the previous call handed out (always on
    // a port's first call).
    bool refresh (EditorSnapshot& snapshot) noexcept;

    void setKeysTranspose (bool on) noexcept;

private:
    Engine& engine;
    Pattern lastPattern {};
    bool handedOut = false;
};

} // namespace korvelle
