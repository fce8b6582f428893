#pragma once

#include "Host.h"
#include "MidiClip.h"
#include "Worker.h"

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvelle::peers
{

// One running LV2 plug-in: its ports connected to buffers this object owns,
// its controls at their defaults, its events written into its input
// sequence, and the thread's CPU time of its run() calls added up.
class Plugin
{
public:
    // The plug-in of this URI made ready to run, or null with the reason in
    // `why` (not installed, a feature or port this host lacks, refused).
    static std::unique_ptr<Plugin> load (Host& host, const std::string& uri, std::string& why);
    ~Plugin();

    Plugin (const Plugin&) = delete;
    Plugin& operator= (const Plugin&) = delete;

    const std::string& name() const { return label; }
    const LilvPlugin* description() const { return plugin; }
    LilvInstance* instance() const { return lilvInstance; }
    const LV2_Feature* const* featureList() const { return features.data(); }

    // An input control port by symbol; false when there is none.
    bool setControl (const char* symbol, float value);

    int numAudioInputs() const { return static_cast<int> (audioIns.size()); }
    int numAudioOutputs() const { return static_cast<int> (audioOuts.size()); }
    float* audioInput (int i) { return audioIns[static_cast<size_t> (i)].data(); }
    const float* audioOutput (int i) const { return audioOuts[static_cast<size_t> (i)].data(); }

    // Events for the next run(), at frames of that block, in time order.
    void addMidi (uint32_t frame, const TimedMidi& message);
    void addPatchSet (uint32_t frame, LV2_URID property, LV2_URID type, const void* value, uint32_t size);

    // Runs one block (the thread's CPU time of the call is added up), then
    // the worker, then starts the next block's events.
    void run (uint32_t frames);

    // The MIDI the last run() sent, with its frame in that block.
    void forEachMidiOut (const std::function<void (uint32_t frame, const uint8_t* bytes, uint32_t size)>& fn) const;

    // Loudest sample of the first two outputs since the last reset: whether
    // it made sound at all.
    float peak = 0.0f;
    int64_t framesRun = 0;
    void resetCounters() { peak = 0.0f; timedSeconds = 0.0; runs = 0; framesRun = 0; }

    // The CPU time of the run() calls since the last reset, without what
    // reading the clock itself costs.
    double cpuSeconds() const;

    // What one timing of run() costs by itself, in seconds.
    static double timingCost();

private:
    Plugin (Host&, const LilvPlugin*);
    bool connectPorts (std::string& why);
    void startEvents();

    struct AtomBuffer
    {
        std::vector<uint64_t> words; // 8-byte aligned as atoms need
        LV2_Atom_Sequence* sequence() { return reinterpret_cast<LV2_Atom_Sequence*> (words.data()); }
        const LV2_Atom_Sequence* sequence() const { return reinterpret_cast<const LV2_Atom_Sequence*> (words.data()); }
    };

    Host& host;
    const LilvPlugin* plugin;
    std::string label;
    LilvInstance* lilvInstance = nullptr;
    Worker worker;
    LV2_Feature workerFeature {};
    std::vector<const LV2_Feature*> features;

    std::vector<std::vector<float>> audioIns, audioOuts, otherBuffers;
    std::vector<float> controls; // by port index
    std::vector<AtomBuffer> atomIns, atomOuts;
    int eventInput = -1; // which of atomIns takes MIDI and patch messages
    bool eventInputTakesMidi = false;
    LV2_Atom_Forge forge {};
    LV2_Atom_Forge_Frame sequenceFrame {};
    LV2_URID midiEvent = 0, chunkType = 0, sequenceType = 0;
    double timedSeconds = 0.0;
    int64_t runs = 0;
};

} // namespace korvelle::peers
