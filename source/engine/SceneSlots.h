#pragma once

#include "model/Pattern.h"
#include "model/Relaxed.h"

#include <cstdint>

namespace korvelle
{

constexpr int kNumScenes = 8;

// The eight scene slots A..H and the switch to a queued one at a bar start.
// The audio thread writes them (commands, the clock); the editor reads the
// published pending and current slots; a state load writes the slots while
// the audio thread cannot render.
struct SceneSlots
{
    Pattern patterns[kNumScenes] {}; // saved byte for byte with the state
    bool used[kNumScenes] {};
    Relaxed<int32_t> pending { -1 }; // switched to at the next bar start; -1 none
    Relaxed<int32_t> current { 0 };  // the last slot switched to or stored

    // The playing pattern goes into an empty slot first, so the switch is
    // inaudible; false for a slot outside A..H.
    bool queue (int slot, const Pattern& playing) noexcept;
    bool store (int slot, const Pattern& playing) noexcept;
    // At a bar start: a queued slot that holds a pattern replaces the
    // playing one. The slot switched to, or -1.
    int switchAtBar (Pattern& playing) noexcept;
};

} // namespace korvelle
