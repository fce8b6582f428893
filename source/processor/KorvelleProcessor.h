#pragma once

#include "engine/EditorPort.h"
#include "engine/Engine.h"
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

class KorvelleProcessor : public juce::AudioProcessor, private juce::Timer
{
public:
    KorvelleProcessor();
    ~KorvelleProcessor() override;

    const juce::String getName() const override { return "Korvelle"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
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

    // Resets the parameters (but master and key), sets the preset's styles and
    // posts its seeded Summon; the preset's own values follow right after that
    // Summon's style sounds, whenever the engine has played it. Message thread.
    void applyFactoryPreset (int index);

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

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

    // The message-thread work of the 33 ms timer, in order: a program change
    // that came from another thread, then the engine's sound requests with any
    // preset values due after them. Public so tests and the renderer can run
    // it without waiting for the timer.
    void pushEngineRequests();

    // Runs after the timer has taken the engine's requests and before it
    // applies them (tests use it to start a state load at exactly that moment).
    std::function<void()> afterRequestsTaken;

private:
    void timerCallback() override;
    void storeParameters() noexcept;
    void applyNewSound (int32_t code);
    void applyPresetValues (int index);
    // Applies, in order, the values of every awaited preset up to the one
    // whose Summon carried this ticket.
    void applyAwaitedPresetValues (int32_t ticket);
    // The pattern and settings as one consistent copy, taken under the callback lock.

    juce::AudioProcessorValueTreeState parameters;
    FiniteParameters finiteParameters { *this };
    Engine engine;
    std::atomic<double> hostTempo { 0.0 };
    std::atomic<bool> audioOpen { false };
    EditorNotes editorNotes;
    int currentProgram = 0;
    bool presetApplied = false;
    // A program change that arrived off the message thread, for the timer; -1 none.
    std::atomic<int> pendingProgram { -1 };

    // Sound requests and state loads come in one order: the timer applies what
    // it took whole, before or after a state load (which may run on another
    // thread), never across one, and a state load drops every request made
    // before it. Held off the audio thread only.
    juce::CriticalSection soundOrder;
    // Presets whose own values wait for their Summon's style sounds, oldest
    // first, by the Summon's ticket. Two presets chosen before a block runs
    // both apply their values, in the order they were chosen.
    struct AwaitedPreset
    {
        int32_t ticket = 0;
        int preset = -1;
    };
    static constexpr int kMaxAwaitedPresets = 8;
    std::array<AwaitedPreset, kMaxAwaitedPresets> awaited {};
    int awaitedCount = 0;
    int32_t lastTicket = 0;
    std::array<std::atomic<float>*, kNumParams> paramValues {};
    float modWheel = 0.0f;
    std::vector<float> monoScratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvelleProcessor)
};

} // namespace korvelle
