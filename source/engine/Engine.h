#pragma once

#include "engine/CommandRing.h"
#include "engine/EditorView.h"
#include "engine/HeldKeys.h"
#include "engine/MidiOutput.h"
#include "engine/Mix.h"
#include "engine/ParameterRequests.h"
#include "engine/PartOutputs.h"
#include "engine/PerformancePads.h"
#include "engine/PhraseAudition.h"
#include "engine/Published.h"
#include "engine/SceneSlots.h"
#include "engine/StatusText.h"
#include "engine/StepFollowUps.h"
#include "engine/Transport.h"
#include "engine/TripleBuffer.h"
#include "engine/UndoHistory.h"
#include "model/EngineSettings.h"
#include "model/Pattern.h"
#include "model/Relaxed.h"

#include <cstdint>

namespace korvelle
{

// The engine: everything the instrument plays, one plain record owned by
// value by the processor (and, for a WAV loop, a private one by the loop
// renderer). Its parts, each with its own state and file pair:
//
//   Transport        PLAY, the own position, the tempo heard, the last sixteenth
//   SceneSlots       scenes A..H and the switch at a bar start
//   UndoHistory      the undo ring and the one redo
//   PhraseAudition   the three candidate lead phrases of "3 NEXT"
//   PerformancePads  mutes, FILL, STUTTER, BUILD and the drop (their sound:
//                    dsp/Stutter, dsp/Riser)
//   StepFollowUps    what started steps still owe: ratchets, gate ends, note-offs
//   HeldKeys         the MIDI keyboard's held keys and transposition
//   Mix              voices, sends, echo, reverb, output chain, part outputs,
//                    and the rest a silent, stopped instrument takes
//   MidiOutput       the sequenced notes as MIDI
//
// The engine itself keeps the pattern, the settings and the random state,
// executes the commands (EngineCommands.cpp, GenerationCommands.cpp) and
// joins the parts: RenderLoop.cpp runs a block (commands, then chunk by chunk
// the step clock and the mix), StepPlayer.cpp says what a starting step does.
//
// Threads. The audio thread owns every field and calls render(), which drains
// the commands before the first sample; the processor's MIDI intake, in the
// same callback and before render(), presses pads and keys and moves the
// transport. The message thread only:
//   - posts commands (postCommand, or EditorPort::post for the editor);
//   - reads the Published values and takes the EditorView (EditorPort);
//   - takes the ParameterRequests in the processor's timer;
//   - writes the KEYS TRANSPOSE flag of the settings;
//   - prepares, loads a state or imports a track while the audio thread
//     cannot render (stopped, under the callback lock, or suspended).
struct Engine
{
    Engine();

    // ---- audio thread's state ------------------------------------------------
    EngineSettings settings; // the parameters, stored by the processor each block
    Pattern pattern {};      // the pattern that plays
    uint32_t rngState = 625341585u;
    uint32_t commandCounter = 1; // the seed of the next command's draws
    float sampleRate = 48000.0f;
    bool generated = false; // the first full generation has run
    float lastPitchBend = 0.0f; // the pitch wheel, -1..+1: the settings lose it each block
    // The ticket (row) of the last preset's Summon played, 0 before any. Every
    // style-sound request carries it, so the timer can tell a request made
    // before the newest preset (which set its sounds itself) from one made after.
    int32_t presetTicket = 0;

    Transport transport;
    SceneSlots scenes;
    UndoHistory history;
    PhraseAudition phrases;
    PerformancePads pads;
    StepFollowUps followUps;
    HeldKeys keys;
    Mix mix;
    // The notes played from the pattern, as MIDI, for the render call that
    // made them (taken after each call; the next one starts afresh).
    MidiOutput midiOut;

    // ---- between the threads -------------------------------------------------
    CommandRing commandRing;    // message thread posts, audio thread drains
    Published published;        // audio thread writes, editor reads
    ParameterRequests requests; // audio thread raises, the processor's timer takes

    // ---- message thread ----------------------------------------------------
    // Queues a command for the next block; false when the ring was full.
    bool postCommand (CommandKind kind, int32_t target = 0, int32_t position = 0, int32_t row = 0) noexcept;
    // Takes the newest consistent copy of the pattern and performance flags
    // when the audio thread published one since; true when it did.
    bool fetchEditorView() noexcept { return view.fetch(); }
    // The copy taken last; stays valid until the next fetch.
    const EditorView& editorView() const noexcept { return view.latest(); }
    // A state load or import changed the pattern behind the audio thread's back.
    // Called only while the audio thread cannot render (under the callback
    // lock, or with processing suspended), so it may publish in its place: the
    // editor shows the change even when no audio is flowing.
    void markViewChanged() noexcept
    {
        viewChanged = true;
        publishView();
    }

    // ---- preparation (message thread, audio stopped) ------------------------
    void prepare (double newSampleRate);
    // The first full generation, once per engine (prepare runs it when nobody
    // has): no history record and no re-seeding.
    void generateFirst() noexcept;

    // ---- audio thread --------------------------------------------------------
    void render (float* left, float* right, int numSamples, bool hostPlaying, double hostPosition, double hostTempo) noexcept
    {
        render (left, right, numSamples, hostPlaying, hostPosition, hostTempo, PartOutputs {});
    }
    // The same, with the parts that have pairs of their own written there
    // (their level applied, before the master section) instead of into the mix.
    void render (float* left, float* right, int numSamples, bool hostPlaying, double hostPosition, double hostTempo,
                 const PartOutputs& parts) noexcept;
    bool isResting() const noexcept { return mix.resting; }
    void drainCommands() noexcept;
    void executeCommand (const EngineCommand& command) noexcept;
    // The random state every command starts from: its kind and the counter
    // (a Summon's non-zero seed replaces the counter).
    void seedForCommand (const EngineCommand& command) noexcept;
    void pushHistory() noexcept { history.push (pattern); }
    void padTrigger (int pad, bool down) noexcept;
    // The full generation of all four tracks, the tempo, the swing and the
    // style-sound request, from the current random state.
    void generateAll() noexcept;

    uint32_t nextRandom() noexcept;
    float nextUniform() noexcept;

    // Keyboard actions of the MIDI intake.
    void keyDrum (int voice, float velocity) noexcept;
    void keyAcid (float note, bool accent, bool legato) noexcept;
    void keyBass (float note, float velocity, bool legato) noexcept;
    void keyLead (float note, float velocity) noexcept;
    void keyLeadOff (float note) noexcept;
    void keyGatesClose() noexcept;

private:
    // The step clock, one sample; returns the advanced position.
    double clockStep (bool running, double pos, double beatsPerSample) noexcept;
    // A position a few samples before the first at which the running clock
    // could act (a step, a ratchet, a gate end): until then a sample only
    // moves the position on. The position itself while a step waits to start.
    double clockQuietUntil (double pos, double beatsPerSample) const noexcept;
    void stopActions() noexcept;
    // The sample of the running render call the clock is at.
    int32_t sampleNow() const noexcept { return chunkOffset + chunkSample; }
    // A part whose track the pattern no longer holds as it was ends its notes.
    void endReplacedParts() noexcept;
    void scheduleStepNotes (int track, const Step& s, const Track& source, int index, double pos) noexcept;
    void startStep (int64_t v, double pos) noexcept;
    void startTrackStep (int track, int64_t v, double pos) noexcept;
    void dispatchStep (int track, const Step& s, const Step& next, double pos) noexcept;
    void ratchetRepeats (double pos) noexcept;
    void gateEnds (double pos) noexcept;
    void closeAcidGate() noexcept;
    void closeBassGate() noexcept;
    void updateEnergy (bool running, float blockPeak) noexcept;
    bool everythingSilent() const noexcept;
    void undo() noexcept;
    void redo() noexcept;
    void queueScene (int slot) noexcept;
    void storeScene (int slot) noexcept;
    void editStep (int track, int position, int row) noexcept;
    void setTempo (int tenths, bool beginsAChange) noexcept;
    void tryPhrase (int candidate) noexcept;
    void keepPhrase() noexcept;
    void diceDrums() noexcept;
    void diceAcid() noexcept;
    void diceMelody() noexcept;
    void newSound() noexcept;
    void allDice() noexcept;
    void makeMelody (int shape) noexcept;
    void nextPhrases() noexcept;
    void publishView() noexcept;

    TripleBuffer<EditorView> view;
    Relaxed<bool> viewChanged { true };
    // What the last published view held of values that change without a
    // command (the host's tempo, the transport), so a change publishes anew.
    float publishedTempo = 0.0f;
    bool publishedRunning = false;
    // What the MIDI output last sent notes from.
    Track midiTracksPlayed[kNumTracks] {};

    // A block is rendered in chunks (see Mix): the clock runs sample by
    // sample, and each of its actions first renders the voices up to its own
    // sample, so every note still starts on its sample.
    float chunkBuildRamp[Mix::kRenderChunk] {}; // BUILD's ramp at each sample
    int32_t chunkOffset = 0; // where the chunk starts in the render call
    int32_t chunkSample = 0; // the clock's sample within the chunk
    void voicesCatchUp() noexcept { mix.voicesTo (chunkSample, settings); }
    void renderChunk (float* left, float* right, const PartOutputs& parts, int numSamples, bool running, double& pos,
                      double beatsPerSample, float samplesPerBar, float& blockPeak, PartSums& sums) noexcept;
};

} // namespace korvelle
