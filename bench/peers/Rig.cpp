/*
 * Plays a MIDI clip through a set of plug-ins and works out what they cost. play() cuts the
 * stretch into blocks; in each, the instruments run one after another and are summed into the
 * shared stereo mix, which then passes through the effects in the order they were added. The CPU
 * time comes from the plug-ins' own counters, so mixing and copying here are not counted. Each
 * play() yields one turn for the median.
 */
#include "Rig.h"

#include "Median.h"

#include <algorithm>
#include <cstdio>

namespace korvelle::peers
{

Rig::Rig (Host& h, std::string name) : host (h), label (std::move (name))
{
    // Holds the largest block the host allows; play() never asks for a longer one.
    for (auto& m : mix)
        m.assign (static_cast<size_t> (host.maxBlock()), 0.0f);
}

void Rig::addInstrument (std::unique_ptr<Plugin> plugin, int channel, int playOn)
{
    // Null is dropped, so a failed load can be passed straight in and empty() still tells whether
    // any instrument arrived.
    if (plugin == nullptr)
        return;
    instruments.push_back ({ std::move (plugin), channel, playOn });
}

void Rig::addEffect (std::unique_ptr<Plugin> plugin)
{
    if (plugin == nullptr)
        return;
    effects.push_back (std::move (plugin));
}

void Rig::mixInto (const Plugin& p, uint32_t frames, bool add)
{
    // A mono output feeds both sides; a stereo one its own.
    for (int c = 0; c < 2; ++c)
    {
        float* to = mix[c].data();
        if (! add)
            std::fill (to, to + frames, 0.0f);
        // Comes after the clearing, so a first plug-in without audio outputs leaves silence, not
        // the previous block.
        if (p.numAudioOutputs() == 0)
            continue;
        const float* from = p.audioOutput (std::min (c, p.numAudioOutputs() - 1));
        for (uint32_t s = 0; s < frames; ++s)
            to[s] += from[s];
    }
}

void Rig::play (const MidiClip& clip, int64_t start, int64_t frames)
{
    const double before = cpuSeconds();
    const auto byFrame = [] (const TimedMidi& m, int64_t f) { return m.frame < f; };
    for (int64_t done = 0; done < frames;)
    {
        const int64_t blockStart = start + done;
        // With a largest block of 512, 1200 frames run as 512, 512 and 176.
        const auto n = static_cast<uint32_t> (std::min<int64_t> (host.maxBlock(), frames - done));
        // The clip must be sorted by frame for these searches. The range is half open: a message
        // at frame 512 belongs to the block that starts there, at offset 0.
        const auto first = std::lower_bound (clip.begin(), clip.end(), blockStart, byFrame);
        const auto last = std::lower_bound (first, clip.end(), blockStart + n, byFrame);

        bool firstInstrument = true;
        for (auto& in : instruments)
        {
            for (auto m = first; m != last; ++m)
            {
                if (isChannelMessage (*m) && in.channel != 0 && channelOf (*m) != in.channel)
                    continue;
                // Changed on a copy, as the other instruments read the same clip. With playOn 1, a
                // status byte of 0x99 becomes 0x90.
                TimedMidi message = *m;
                if (isChannelMessage (message) && in.playOn != 0)
                    message.bytes[0] = static_cast<uint8_t> ((message.bytes[0] & 0xf0) | (in.playOn - 1));
                in.plugin->addMidi (static_cast<uint32_t> (m->frame - blockStart), message);
            }
            in.plugin->run (n);
            in.plugin->forEachMidiOut ([&] (uint32_t frame, const uint8_t* bytes, uint32_t size) {
                // Back to frames of the measurement: frame 10 of a block starting at 1024 is
                // stored as 1034. At most three bytes are kept.
                TimedMidi out { blockStart + frame, static_cast<uint8_t> (std::min<uint32_t> (size, 3)), {} };
                std::copy (bytes, bytes + out.size, out.bytes);
                sent.push_back (out);
            });
            mixInto (*in.plugin, n, ! firstInstrument);
            firstInstrument = false;
        }
        for (auto& fx : effects)
        {
            // Inputs alternate between left and right, so a mono effect hears the left side only.
            for (int c = 0; c < fx->numAudioInputs(); ++c)
                std::copy (mix[c % 2].begin(), mix[c % 2].begin() + n, fx->audioInput (c));
            fx->run (n);
            // Replaces the mix with the effect's output, which the next effect then takes as its
            // input.
            mixInto (*fx, n, false);
        }
        done += n;
    }
    // 0.02 s of CPU for 48000 frames at 48 kHz makes a turn of 20 ms per second. A call with no
    // frames adds no turn, which also avoids dividing by zero.
    framesPlayed += frames;
    if (frames > 0)
        turns.push_back (1000.0 * (cpuSeconds() - before) / (static_cast<double> (frames) / host.sampleRate()));
}

double Rig::cpuSeconds() const
{
    double total = 0.0;
    for (const auto& in : instruments)
        total += in.plugin->cpuSeconds();
    for (const auto& fx : effects)
        total += fx->cpuSeconds();
    return total;
}

double Rig::msPerSecondOfAudio() const
{
    return median (turns);
}

std::string Rig::parts() const
{
    std::string text;
    // Averages over all frames played, unlike the median of msPerSecondOfAudio(), so the shares
    // need not add up to that figure.
    const double seconds = static_cast<double> (framesPlayed) / host.sampleRate();
    const auto add = [&] (const Plugin& p) {
        char line[160];
        std::snprintf (line, sizeof (line), "%s%s %.2f ms/s (peak %.3f)", text.empty() ? "" : ", ", p.name().c_str(),
                       seconds > 0.0 ? 1000.0 * p.cpuSeconds() / seconds : 0.0, static_cast<double> (p.peak));
        text += line;
    };
    for (const auto& in : instruments)
        add (*in.plugin);
    for (const auto& fx : effects)
        add (*fx);
    return text;
}

float Rig::peak() const
{
    // What comes out at the end: the last effect, else the loudest instrument.
    if (! effects.empty())
        return effects.back()->peak;
    // The largest of the separate peaks, not the peak of their sum.
    float p = 0.0f;
    for (const auto& in : instruments)
        p = std::max (p, in.plugin->peak);
    return p;
}

void Rig::resetCounters()
{
    // Plug-in counters, frames and turns are cleared together, because parts() divides one by the
    // other.
    for (auto& in : instruments)
        in.plugin->resetCounters();
    for (auto& fx : effects)
        fx->resetCounters();
    framesPlayed = 0;
    turns.clear();
    sent.clear();
}

} // namespace korvelle::peers
