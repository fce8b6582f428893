#pragma once

#include <cstdint>
#include <vector>

namespace korvelle::peers
{

// One MIDI message at a frame counted from the start of the measurement.
struct TimedMidi
{
    int64_t frame = 0;
    uint8_t size = 3;
    uint8_t bytes[3] {};
};

// What one side plays, in frame order.
using MidiClip = std::vector<TimedMidi>;

inline TimedMidi noteOn (int64_t frame, int channel, int note, int velocity)
{
    return { frame, 3, { static_cast<uint8_t> (0x90 | ((channel - 1) & 15)), static_cast<uint8_t> (note & 127),
                         static_cast<uint8_t> (velocity & 127) } };
}

inline TimedMidi noteOff (int64_t frame, int channel, int note)
{
    return { frame, 3, { static_cast<uint8_t> (0x80 | ((channel - 1) & 15)), static_cast<uint8_t> (note & 127), 0 } };
}

inline int channelOf (const TimedMidi& m) { return (m.bytes[0] & 15) + 1; }
inline bool isChannelMessage (const TimedMidi& m) { return m.bytes[0] >= 0x80 && m.bytes[0] < 0xf0; }

} // namespace korvelle::peers
