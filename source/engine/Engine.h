#pragma once

#include "engine/CommandRing.h"
#include "engine/EditorView.h"
#include "engine/MidiOutput.h"
#include "engine/Mix.h"
#include "engine/PartOutputs.h"
#include "engine/PerformancePads.h"
#include "engine/PhraseAudition.h"
#include "engine/SceneSlots.h"
#include "engine/StatusText.h"
#include "engine/StepFollowUps.h"
#include "engine/Transport.h"
#include "engine/TripleBuffer.h"
#include "engine/UndoHistory.h"
#include "model/EngineSettings.h"
#include "model/Pattern.h"
#include "model/Relaxed.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace korvelle
{

struct StyleDef;

// Everything the audio thread plays. Owned by value by the processor; only the
// audio thread writes it, apart from the documented message-thread entries
// (the command ring, the KEYS TRANSPOSE flag, the timer's requests, and state
// loads and imports made under the audio-callback lock).
struct Engine
{
    Engine();

    EngineSettings settings;

    Pattern pattern {};
    SceneSlots scenes;
    PhraseAudition phrases;

    Relaxed<int32_t> playStep { 0 };
    Relaxed<float> energy { 0.0f };
    Relaxed<float> peakLevel { 0.0f };
    Relaxed<EngineStatus> status;

    uint32_t rngState = 625341585u;
    uint32_t commandCounter = 1;

    float lastPitchBend = 0.0f;

    CommandRing commandRing;

    float sampleRate = 48000.0f;
    bool generated = false;
    Transport transport;

    Mix mix;

    int32_t transpose = 0;
    int32_t heldKeys = 0;
    uint8_t keyNote[128] {};
    // Per key: 0 when up, else 1 + the Keys Play target it sounds on, so its
    // release reaches that voice whatever Keys Play is set to by then.
    uint8_t keyPlayedBy[128] {};

    PerformancePads pads;

    StepFollowUps followUps;

    UndoHistory history;

    std::atomic<int32_t> soundRequest { 0 };
    // The styles whose sounds the last full generation proposes (audio thread).
    const StyleDef* styleSoundA = nullptr;
    const StyleDef* styleSoundB = nullptr;
    // Their hand-off to the timer: packStyleSounds of both indices, or 0 when
    // nothing is pending. The timer takes it with an exchange.
    std::atomic<int32_t> styleSoundPending { 0 };
    // The ticket (row) of the last preset's Summon played, 0 before any. Every
    // style-sound request carries it, so the timer can tell a request made
    // before the newest preset (which set its sounds itself) from one made after.
    int32_t presetTicket = 0;

    // The notes played from the pattern, as MIDI, for the render call that
    // made them (taken after each call; the next one starts afresh).
    MidiOutput midiOut;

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
