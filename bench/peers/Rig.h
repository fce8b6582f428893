#pragma once

#include "MidiClip.h"
#include "Plugin.h"

#include <memory>
#include <string>
#include <vector>

namespace korvelle::peers
{

// One side of a comparison: instruments, each taking the notes of one MIDI
// channel (or all), summed in stereo and sent through effects in series.
// A single plug-in is a rig of one instrument.
class Rig
{
public:
    Rig (Host& host, std::string name);

    const std::string& name() const { return label; }

    // An instrument taking the clip's messages on `channel` (0: every
    // channel), moved to channel `playOn` (0: left where they are). Messages
    // that belong to no channel (Start, Stop) reach every instrument.
    void addInstrument (std::unique_ptr<Plugin> plugin, int channel = 0, int playOn = 0);
    void addEffect (std::unique_ptr<Plugin> plugin);
    bool empty() const { return instruments.empty(); }
    Plugin& instrument (size_t i) { return *instruments[i].plugin; }

    // Frames [start, start + frames) of the measurement, with the clip's
    // messages that fall into them. A negative start plays before the clip.
    void play (const MidiClip& clip, int64_t start, int64_t frames);

    // The MIDI its instruments sent, at frames of the measurement.
    MidiClip sent;

    // Each plug-in's own share: name, ms of CPU per second of audio, peak.
    std::string parts() const;

    double cpuSeconds() const;

    // Milliseconds of CPU per second of audio: the median over its turns
    // (its play() calls), so a burst of other work on the machine that
    // lands in a few turns of one side does not tip the comparison.
    double msPerSecondOfAudio() const;
    float peak() const;
    void resetCounters();

private:
    struct Instrument
    {
        std::unique_ptr<Plugin> plugin;
        int channel, playOn;
    };

    void mixInto (const Plugin& p, uint32_t frames, bool add);

    Host& host;
    std::string label;
    std::vector<Instrument> instruments;
    std::vector<std::unique_ptr<Plugin>> effects;
    std::vector<float> mix[2];
    int64_t framesPlayed = 0;
    std::vector<double> turns; // ms of CPU per second of audio of each play()
};

} // namespace korvelle::peers
