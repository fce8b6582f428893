/*
 * Carries out one command at a time against the engine's pattern, transport, scenes, phrases and
 * pads. Control enters at executeCommand, which seeds the random state from the command counter
 * and then branches on the kind. Edits push the pattern to the history before they change it,
 * except for a tempo drag already under way. Outcomes are reported through published.status.
 */
#include "engine/Engine.h"

#include "engine/StatusText.h"
#include "engine/Tempo.h"
#include "generate/Scales.h"

#include <algorithm>

namespace korvelle
{

void Engine::seedForCommand (const EngineCommand& command) noexcept
{
    // A command's draws depend only on its kind and the counter, so a Summon
    // with a preset's seed writes the same pattern whenever the settings match.
    if (command.kind == static_cast<int32_t> (CommandKind::Summon) && command.target != 0)
        commandCounter = static_cast<uint32_t> (command.target);
    // The multiplier is odd, so different counters give different products modulo 2^32. Counter 0
    // with kind 1 gives 2654435769, and the state becomes 2654435768.
    const uint32_t h = (commandCounter + 1u) * 2654435769u;
    rngState = static_cast<uint32_t> (command.kind) ^ h;
    if (rngState == 0)
        rngState = 1;
    // After a seeded Summon the next commands count on from its seed, so their draws can be
    // repeated too.
    ++commandCounter;
}

void Engine::executeCommand (const EngineCommand& command) noexcept
{
    // Even Undo uses up a counter value, so rolling again after an undo starts from a different
    // state.
    seedForCommand (command);

    switch (static_cast<CommandKind> (command.kind))
    {
        case CommandKind::Undo:       undo(); break;
        case CommandKind::Redo:       redo(); break;
        case CommandKind::QueueScene: queueScene (command.target); break;
        case CommandKind::StoreScene: storeScene (command.target); break;
        case CommandKind::EditStep:   editStep (command.target, command.position, command.row); break;
        case CommandKind::TryPhrase:  tryPhrase (command.target); break;
        case CommandKind::KeepPhrase: keepPhrase(); break;
        case CommandKind::PlayStop:   transport.running = ! transport.running; break;
        case CommandKind::SetTempo:   setTempo (command.target, command.row != 0); break;
        case CommandKind::Pad:
            if (command.target >= 0 && command.target < kNumPads)
                padTrigger (command.target, command.position != 0);
            break;

        case CommandKind::Summon:
            pushHistory();
            // Must be set before generateAll, which packs the ticket into the style sound request.
            // A Summon with row 0 keeps the last ticket.
            if (command.row != 0)
                presetTicket = command.row;
            generateAll();
            // A preset has set its sounds itself, before its Summon was posted.
            if (command.row != 0)
                requests.styleSoundPending.store (0);
            published.status.store ({ StatusCode::Summoned });
            break;
        case CommandKind::DiceDrums:   diceDrums(); break;
        case CommandKind::DiceAcid:    diceAcid(); break;
        case CommandKind::DiceMelody:  diceMelody(); break;
        case CommandKind::NewSound:    newSound(); break;
        case CommandKind::AllDice:     allDice(); break;
        case CommandKind::MakeMelody:  makeMelody (command.target); break;
        case CommandKind::NextPhrases: nextPhrases(); break;
        default: break;
    }
    viewChanged.store (true);
}

void Engine::undo() noexcept
{
    if (history.undo (pattern))
        published.status.store ({ StatusCode::Undone });
}

void Engine::redo() noexcept
{
    if (history.redo (pattern))
        published.status.store ({ StatusCode::Redone });
}

void Engine::queueScene (int slot) noexcept
{
    if (scenes.queue (slot, pattern))
        published.status.store ({ StatusCode::NextBar, static_cast<uint8_t> (slot) });
}

void Engine::storeScene (int slot) noexcept
{
    if (scenes.store (slot, pattern))
        published.status.store ({ StatusCode::Stored, static_cast<uint8_t> (slot) });
}

void Engine::editStep (int track, int position, int row) noexcept
{
    if (track < 0 || track >= kNumTracks || row < 0 || row >= kNumDrumVoices)
        return;

    pushHistory();
    // Positions wrap in both directions: -1 becomes kMaxSteps - 1, and kMaxSteps becomes 0.
    Step& s = pattern.tracks[track].steps[((position % kMaxSteps) + kMaxSteps) % kMaxSteps];

    if (track == DrumTrack)
    {
        // Flips one voice and leaves the others: row 2 turns mask 5 into 1. Clearing the last
        // voice makes the step a rest.
        s.drumMask = static_cast<uint16_t> (s.drumMask ^ (1u << row));
        s.gate = s.drumMask != 0 ? Note : Rest;
        return;
    }

    // The row is not compared with the note already there: editing a sounding step clears it, and
    // a second edit writes the new pitch.
    if (s.gate == Note)
    {
        s.gate = Rest;
        return;
    }

    static constexpr int kOctave[kNumTracks] = { 0, 2, 1, 4 };
    const int mood = settings.mood;
    const int n = std::max (1, degreeCount (mood));
    // Rows climb the scale and carry into the next octave: with seven degrees, row 9 is degree 2
    // plus 12 semitones. Keeping n at 1 or more avoids a division by zero.
    const int note = settings.key + 12 * kOctave[track] + degreeToNote (mood, 0, row % n, 0) + 12 * (row / n);
    s.notes[0] = static_cast<uint8_t> (std::clamp (note, 12, 120));
    s.noteCount = 1;
    s.gate = Note;
    s.accent = 0;
    s.slide = 0;
    s.velocity = 100;
}

void Engine::setTempo (int tenths, bool begins) noexcept
{
    if (begins)
        pushHistory();
    // The limits are put in tenths as well, so the clamp comes before the division; 1285 within
    // them gives 128.5 BPM.
    const int lowest = static_cast<int> (kMinTempo * 10.0), highest = static_cast<int> (kMaxTempo * 10.0);
    pattern.tempo = static_cast<float> (std::clamp (tenths, lowest, highest)) / 10.0f;
    published.status.store ({ StatusCode::TempoSet });
}

void Engine::tryPhrase (int candidate) noexcept
{
    if (! phrases.active || candidate < 0 || candidate >= kNumPhrases)
        return;
    // Only the index moves; the pattern's own lead stays until keepPhrase copies the candidate
    // over it.
    phrases.index = candidate;
    published.status.store ({ StatusCode::Trying, static_cast<uint8_t> (candidate) });
}

void Engine::keepPhrase() noexcept
{
    const Track* heard = phrases.heard();
    if (heard == nullptr)
        return;
    pushHistory();
    pattern.tracks[LeadTrack] = *heard;
    phrases.active = false;
    phrases.index = -1;
    published.status.store ({ StatusCode::Kept });
}

} // namespace korvelle
