/*
 * Prepares the engine, runs queued commands, publishes what the editor sees and plays pads and
 * keys. Whatever alters the visible state raises viewChanged, and publishView answers it with one
 * complete copy. Random draws all come from rngState, so the order of draws decides what is
 * generated.
 */
#include "engine/Engine.h"

#include "engine/StatusText.h"

#include <algorithm>
#include <cmath>

namespace korvelle
{

Engine::Engine()
{
    published.status.store ({ StatusCode::Summoned });
}

void Engine::prepare (double newSampleRate)
{
    sampleRate = static_cast<float> (newSampleRate);
    mix.prepare (sampleRate);
    pads.prepare (sampleRate);
    followUps.reserve();

    generateFirst();
    // Audio is stopped while preparing: the editor sees the pattern before
    // the first block is played.
    publishView();
}

// Preparing again, say for another sample rate, returns early here and keeps the current pattern.
void Engine::generateFirst() noexcept
{
    // The first pattern comes from the initial random state, so a new instance
    // with the same parameters always starts with the same pattern.
    if (generated)
        return;
    generateAll();
    generated = true;
    viewChanged.store (true);
}

bool Engine::postCommand (CommandKind kind, int32_t target, int32_t position, int32_t row) noexcept
{
    return commandRing.post ({ static_cast<int32_t> (kind), target, position, row });
}

void Engine::drainCommands() noexcept
{
    EngineCommand command;
    // Runs until the ring is empty, so a command posted during the drain can still be executed in
    // this call.
    while (commandRing.pop (command))
        executeCommand (command);
}

uint32_t Engine::nextRandom() noexcept
{
    return xorshiftStep (rngState);
}

float Engine::nextUniform() noexcept
{
    return unitFromBits (nextRandom());
}

void Engine::publishView() noexcept
{
    const float tempo = transport.tempo;
    const bool running = transport.running;
    // A tempo going from 120 to 121 publishes a new view even though no command raised the flag.
    if (tempo != publishedTempo || running != publishedRunning)
        viewChanged.store (true);
    if (! viewChanged.load())
        return;
    // Cleared before the copying starts, so a change flagged from here on is kept for the next
    // call.
    viewChanged.store (false);

    auto& v = view.back();
    v.pattern = pattern;
    std::copy (std::begin (scenes.used), std::end (scenes.used), v.sceneUsed);
    std::copy (std::begin (pads.muted), std::end (pads.muted), v.muted);
    std::copy (std::begin (pads.padHeld), std::end (pads.padHeld), v.padHeld);
    v.phraseIndex = phrases.index;
    v.phrasesActive = phrases.active;
    // With no phrase heard, auditioned keeps whatever this buffer held before; readers go by
    // phrasesActive.
    if (const Track* heard = phrases.heard())
        v.auditioned = *heard;
    v.tempo = tempo;
    v.running = running;
    publishedTempo = tempo;
    publishedRunning = running;
    // Comes last because it hands the filled buffer over; v must not be written afterwards.
    view.publish();
}

void Engine::padTrigger (int pad, bool down) noexcept
{
    if (pad < 0 || pad >= kNumPads)
        return;

    // When press returns true, the pad steps through the candidates already being auditioned, or
    // else makes new ones.
    if (pads.press (pad, down, settings.stutRate, transport.tempo))
    {
        if (phrases.active)
            phrases.cycle();
        else
            nextPhrases();
    }
    viewChanged.store (true);
}

void Engine::keyDrum (int voice, float velocity) noexcept
{
    triggerDrum (mix.drums, voice, velocity, settings, 0.0f);
}

void Engine::keyAcid (float note, bool accent, bool legato) noexcept
{
    triggerAcid (mix.acid, note, accent, legato, settings.acid);
}

void Engine::keyBass (float note, float velocity, bool legato) noexcept
{
    triggerBass (mix.bass, note, velocity, legato, settings.bass);
}

void Engine::keyLead (float note, float velocity) noexcept
{
    triggerLead (mix.lead, note, velocity, settings.lead);
}

void Engine::keyLeadOff (float note) noexcept
{
    releaseLead (mix.lead, note);
}

// Takes no note, unlike keyLeadOff: acid and bass are released whatever they play, and the lead is
// left sounding.
void Engine::keyGatesClose() noexcept
{
    releaseAcid (mix.acid);
    releaseBass (mix.bass);
}

} // namespace korvelle
