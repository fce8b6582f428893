#pragma once

#include "engine/EditorPort.h"
#include "engine/Engine.h"
#include "engine/StyleSoundRequest.h"
#include "processor/EditorNotes.h"
#include "processor/FiniteParameters.h"
#include "processor/ParamTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace korvelle
{

struct StateContents;

// The optional outputs after the main one, one per part in track order: what
// a host lists for them. Each carries its part's dry signal instead of the
// main mix while the host has it enabled.
inline constexpr const char* kPartOutputNames[kNumTracks] = { "Drums", "Acid", "Bass", "Lead" };

class KorvelleProcessor : public juce::AudioProcessor, private juce::Timer
{
public:
    KorvelleProcessor();
    ~KorvelleProcessor() override;

    const juce::String getName() const override { return "Korvelle"; }
    bool acceptsMidi() const override { return true; }
    // The notes it plays from its pattern, and the keys played into it.
    bool producesMidi() const override { return true; }
    bool supportsMPE() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 4.0; }
    juce::AudioProcessorParameter* getBypassParameter() const override { return nullptr; }

    bool hasEditor() const override { return true; }
    // Defined with the editor.
    juce::AudioProcessorEditor* createEditor() override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override { audioOpen.store (false); }
    // Between a preparation and the release that follows it: the host, or
    // the standalone program's audio device, is running the processor.
    bool isAudioOpen() const noexcept { return audioOpen.load(); }
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    // The programs are the factory presets.
    int getNumPrograms() override;
    int getCurrentProgram() override { return currentProgram; }
    // Whether a preset was ever applied to this sound: a new instance holds
    // the initial sound, whatever program number it reports.
    bool hasAppliedPreset() const noexcept { return presetApplied; }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    // Sets the preset's whole sound at once: the parameters reset (but master
    // and key), its styles, the sounds its seeded Summon picks, its own values;
    // then posts that Summon for the pattern. Any thread but the audio thread.
    void applyFactoryPreset (int index);

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    // A saved state from one of the user's preset files: loaded only when it
    // is whole (one of ours, its pattern and scenes intact), else nothing
    // changes. The pattern it replaces stays in the undo history. Message thread.
    bool loadPresetState (const void* data, size_t size);

    // The user's preset file loaded last, as long as nothing else (a factory
    // preset, a host's state) has replaced the sound since; none otherwise.
    juce::File getLoadedPresetFile();
    void setLoadedPresetFile (const juce::File& file);

    // Sets a host parameter by id (value in the parameter's own range, the
    // index for choices) and tells the host. Unknown ids are skipped.
    void setParameterById (const char* id, float value);

    Engine& getEngine() noexcept { return engine; }
    // The editor's way into the engine; one per editor, message thread only.
    EditorPort makeEditorPort() noexcept { return EditorPort (engine); }
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }
    // Notes the editor plays, taken with the next block's MIDI as if they
    // came in on channel 1. Message thread.
    bool playNote (int note, bool on) noexcept { return editorNotes.post (note, on); }
    double getHostTempo() const noexcept { return hostTempo.load(); }

    // ---- the pattern as files (message thread) -----------------------------
    // "Korvelle" in the user's temporary folder, created when missing.
    static juce::File exportFolder();
    // KORVELLE_<style>_<tempo>bpm_<HHMMSS> for the current pattern and style A.
    juce::String exportFileBase();
    // Write into the export folder; the file written, or an empty File when
    // it could not be written (so nothing is ever offered that is not there).
    juce::File exportMidiFile();
    juce::File renderWavLoop();
    // Loads a MIDI file's notes into the track they suit, the pattern before
    // it kept in the undo history; false when the file could not be read or
    // held no notes (then nothing changes).
    bool importMidiFile (const juce::File& file);

    // The same exports into any file; true only when the file was written.
    bool writeMidiFile (const juce::File& file);
    bool writeWavLoop (const juce::File& file);
    // The loop the WAV holds: 48 kHz stereo, one pass of the pattern.
    juce::AudioBuffer<float> renderLoopBuffer();
    // Copies of what plays now, taken between audio blocks: what every export
    // works from, so a file's name and content come from the same pattern.
    void copyLiveState (Pattern& pattern, EngineSettings& settings);

    // The message-thread work of the 33 ms timer: corrected values told to the
    // host, then the engine's sound requests.
    // Public so tests and the renderer can run it without waiting for the timer.
    void pushEngineRequests();

    // Runs after the timer has taken the engine's requests and before it
    // applies them (tests use it to start a state load at exactly that moment).
    std::function<void()> afterRequestsTaken;

private:
    // The main output, then one optional stereo output per part, in track order.
    static BusesProperties mainAndPartOutputs();
    void timerCallback() override;
    void storeParameters() noexcept;
    void applyNewSound (int32_t code);
    void applyStyleSounds (StyleSoundPair styles);
    bool readState (const void* data, size_t size, StateContents& contents);
    void applyState (StateContents& contents, bool undoable);

    juce::AudioProcessorValueTreeState parameters;
    FiniteParameters finiteParameters { *this };
    Engine engine;
    std::atomic<double> hostTempo { 0.0 };
    std::atomic<bool> audioOpen { false };
    EditorNotes editorNotes;
    int currentProgram = 0;
    std::atomic<bool> presetApplied { false };

    // Sound requests, presets and state loads come in one order: each is
    // applied whole, before or after the others (a host may call them from
    // different threads), never across one; a state load drops every request
    // made before it. Held off the audio thread only.
    juce::CriticalSection soundOrder;
    // The ticket of the newest preset's Summon posted. A style-sound request
    // carrying an older one comes from a SUMMON played before that preset,
    // whose sound the preset has replaced.
    int32_t presetTicket = 0;
    // Guarded by soundOrder, like everything that replaces the sound.
    juce::File loadedPresetFile;
    std::array<std::atomic<float>*, kNumParams> paramValues {};
    float modWheel = 0.0f;
    std::vector<float> monoScratch;
    // What the block sends, gathered while the block renders in pieces.
    juce::MidiBuffer midiToHost;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvelleProcessor)
};

} // namespace korvelle
