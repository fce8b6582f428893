/*
 * Fills pattern slots from the playing pattern and copies a queued slot back over it at a bar
 * start.
 */
#include "engine/SceneSlots.h"

namespace korvelle
{

bool SceneSlots::queue (int slot, const Pattern& playing) noexcept
{
    if (slot < 0 || slot >= kNumScenes)
        return false;
    if (! used[slot])
    {
        patterns[slot] = playing;
        used[slot] = true;
    }
    pending.store (slot);
    return true;
}

bool SceneSlots::store (int slot, const Pattern& playing) noexcept
{
    if (slot < 0 || slot >= kNumScenes)
        return false;
    patterns[slot] = playing;
    used[slot] = true;
    current.store (slot);
    return true;
}

int SceneSlots::switchAtBar (Pattern& playing) noexcept
{
    const int slot = pending.load();
    // A failed check leaves the playing pattern untouched.
    if (slot < 0 || slot >= kNumScenes || ! used[slot])
        return -1;
    playing = patterns[slot];
    current.store (slot);
    // Cleared so that the next bar doesn't copy the slot again over edits made since.
    pending.store (-1);
    return slot;
}

} // namespace korvelle
