/*
 * Passes the editor's requests to the engine and fills the snapshot it draws from. Commands are
 * queued through the engine's ring, while the transposition flag is stored directly. A refresh
 * first fetches the newest view, then copies the pattern, flags and tempo from it, and loads the
 * remaining values one by one from the engine's shared fields.
 */
#include "engine/EditorPort.h"

#include "engine/Engine.h"

#include <algorithm>
#include <cstring>

namespace korvelle
{

// The copies in refresh take their length from the source array, so a snapshot array shorter than
// its source would be overrun.
static_assert (sizeof (EditorSnapshot::sceneUsed) == sizeof (SceneSlots::used));
static_assert (sizeof (EditorSnapshot::padHeld) == sizeof (PerformancePads::padHeld));

bool EditorPort::post (CommandKind kind, int32_t target, int32_t position, int32_t row) noexcept
{
    return engine.postCommand (kind, target, position, row);
}

bool EditorPort::refresh (EditorSnapshot& s) noexcept
{
    const bool fresh = engine.fetchEditorView();
    const EditorView& v = engine.editorView();

    // Nothing published since the last call: the pattern is the one handed out.
    const bool changed = ! handedOut || (fresh && std::memcmp (&v.pattern, &lastPattern, sizeof (Pattern)) != 0);
    // Without a fresh view the pattern still equals lastPattern, so both the compare above and
    // this copy can be skipped.
    if (fresh || ! handedOut)
        lastPattern = v.pattern;
    handedOut = true;

    s.pattern = v.pattern;
    std::copy (std::begin (v.sceneUsed), std::end (v.sceneUsed), s.sceneUsed);
    std::copy (std::begin (v.muted), std::end (v.muted), s.muted);
    std::copy (std::begin (v.padHeld), std::end (v.padHeld), s.padHeld);
    s.phrasesActive = v.phrasesActive;
    s.phraseIndex = v.phraseIndex;
    s.auditioned = v.auditioned;
    s.tempo = v.tempo;
    s.running = v.running;

    // The engine keeps its last step while stopped; a stopped instrument
    // shows no play position.
    s.playStep = v.running ? engine.published.playStep.load() : -1;
    s.energy = engine.published.energy.load();
    s.peakLevel = engine.published.peakLevel.load();
    s.currentScene = engine.scenes.current.load();
    s.pendingScene = engine.scenes.pending.load();
    s.status = engine.published.status.load();
    s.keysTranspose = engine.settings.keysTranspose.load();
    return changed;
}

void EditorPort::setKeysTranspose (bool on) noexcept
{
    engine.settings.keysTranspose.store (on);
}

} // namespace korvelle
