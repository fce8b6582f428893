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
