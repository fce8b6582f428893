#pragma once

#include "engine/EngineCommand.h"
#include "model/Pattern.h"

#include <cstdint>

namespace korvelle
{

// What the editor draws, copied as one consistent whole by the audio thread
// after anything in it changed.
struct EditorView
{
    Pattern pattern {};
    bool sceneUsed[8] {};
    bool muted[kNumTracks] {};
    bool padHeld[kNumPads] {};
    int32_t phraseIndex = -1;
    bool phrasesActive = false;
    // While phrases are auditioned, the one heard in place of the lead track.
    Track auditioned {};
    float tempo = 120.0f;
    bool running = false;
};

} // namespace korvelle
