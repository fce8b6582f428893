// The MIDI the built bundles send a host: the keys played into them, and,
// once the instrument plays, its pattern's notes on the parts' channels.
#include "host/HostTesting.h"
#include "host/RawLv2Host.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <set>

using namespace korvelle::testing;

namespace
{
    using MidiOutVst3 = Vst3Fixture;
}

TEST_F (MidiOutVst3, KeysPassThroughOnTheirSamples)
{
    auto plugin = load();
    ASSERT_NE (nullptr, plugin);
    EXPECT_TRUE (plugin->producesMidi());
    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 100);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 300);
    plugin->processBlock (buffer, midi);

    std::vector<std::pair<int, juce::MidiMessage>> sent;
    for (const auto m : midi)
        sent.emplace_back (m.samplePosition, m.getMessage());
    ASSERT_EQ (2u, sent.size());
    EXPECT_EQ (100, sent[0].first);
    EXPECT_TRUE (sent[0].second.isNoteOn());
    EXPECT_EQ (60, sent[0].second.getNoteNumber());
    EXPECT_EQ (300, sent[1].first);
    EXPECT_TRUE (sent[1].second.isNoteOff());
    plugin->releaseResources();
}

// A bare LV2 host: the description offers MIDI on the output port, where
// the keys come back on their frames.
TEST (MidiOutLv2, KeysPassThroughOnTheirFrames)
{
    RawLv2Host host;
    ASSERT_TRUE (host.isLoaded());
    host.run();
    host.queueMidi (0x90, 60, 90, 100);
    host.queueMidi (0x80, 60, 0, 300);
    host.run();
    const auto& sent = host.midiSent();
    ASSERT_EQ (2u, sent.size());
    EXPECT_EQ (100, sent[0].frame);
    EXPECT_EQ ((std::vector<uint8_t> { 0x90, 60, 90 }), sent[0].bytes);
    EXPECT_EQ (300, sent[1].frame);
    EXPECT_EQ ((std::vector<uint8_t> { 0x80, 60, 0 }), sent[1].bytes);
}

// A MIDI Start from the host's sequence plays the instrument: the pattern's
// notes arrive, each part on its channel, every note ended by a MIDI Stop.
TEST (MidiOutLv2, PatternNotesOnThePartsChannels)
{
    RawLv2Host host;
    ASSERT_TRUE (host.isLoaded());
    host.queueRealtime (0xfa); // MIDI Start
    std::set<int> channels;
    std::map<std::pair<int, int>, int> sounding;
    for (int b = 0; b < 200; ++b)
    {
        if (b == 150)
            host.queueRealtime (0xfc, 64); // MIDI Stop
        host.run();
        for (const auto& m : host.midiSent())
        {
            ASSERT_EQ (3u, m.bytes.size());
            ASSERT_TRUE (m.frame >= 0 && m.frame < 512);
            const int status = m.bytes[0] & 0xf0, channel = (m.bytes[0] & 0x0f) + 1;
            if (status == 0x90 && m.bytes[2] > 0)
            {
                channels.insert (channel);
                ++sounding[{ channel, m.bytes[1] }];
            }
            else if (status == 0x80 || status == 0x90)
            {
                --sounding[{ channel, m.bytes[1] }];
            }
        }
    }
    EXPECT_EQ ((std::set<int> { 2, 3, 4, 10 }), channels);
    for (const auto& [note, count] : sounding)
        EXPECT_EQ (0, count) << "channel " << note.first << " note " << note.second;
}
