/*
 * Keeps replaced patterns in a ring that overwrites its oldest entry when full, plus one slot for
 * redo.
 */
#include "engine/UndoHistory.h"

#include <algorithm>

namespace korvelle
{

void UndoHistory::push (const Pattern& current) noexcept
{
    entries[write] = current;
    write = (write + 1) % kHistorySize;
    count = std::min (count + 1, kHistorySize);
    redoAvailable = false;
}

bool UndoHistory::undo (Pattern& current) noexcept
{
    if (count <= 0)
        return false;
    redoPattern = current;
    redoAvailable = true;
    write = (write + kHistorySize - 1) % kHistorySize;
    --count;
    current = entries[write];
    return true;
}

bool UndoHistory::redo (Pattern& current) noexcept
{
    if (! redoAvailable)
        return false;
    // push() clears redoAvailable but leaves redoPattern intact, so the next line can still read
    // it.
    push (current);
    current = redoPattern;
    redoAvailable = false;
    return true;
}

} // namespace korvelle
