#pragma once

#include "model/Pattern.h"

#include <cstdint>

namespace korvelle
{

constexpr int kHistorySize = 16;

// The undo ring: the last sixteen patterns replaced by a command, and the
// one pattern an undo replaced, for a redo. Audio thread, or the message
// thread while the audio thread cannot render (a state load, an import).
struct UndoHistory
{
    Pattern entries[kHistorySize] {};
    int32_t write = 0; // the slot the next push fills
    int32_t count = 0; // valid entries, 0..16
    Pattern redoPattern {};
    bool redoAvailable = false;

    // Records the pattern about to be replaced; a new change ends the redo.
    void push (const Pattern& current) noexcept;
    // The newest entry replaces the pattern, which is kept for a redo;
    // false when there is nothing to undo.
    bool undo (Pattern& current) noexcept;
    // The pattern the last undo replaced comes back (recorded first, so it
    // can be undone again); false when there is nothing to redo.
    bool redo (Pattern& current) noexcept;
};

} // namespace korvelle
