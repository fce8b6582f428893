// Keys, pads, the bend and the wheel act on the sample the host gives them,
// whatever the size of the blocks the host cuts the audio into.
#include "processor/KorvelleProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

using namespace korvelle;

namespace
{
    constexpr double kRate = 48000.0;

    struct Timed
    {
        long sample;
        juce::MidiMessage message;
    };

    // A host's audio callbacks over `total` samples in blocks of `block`,
    // each message in the block that holds its sample, at its offset there.
    std::vector<float> play (const std::vector<Timed>& events, int block, long total,
                             const std::function<void (KorvelleProcessor&)>& setUp = {})
    {
        auto processor = std::make_unique<KorvelleProcessor>();
        processor->prepareToPlay (kRate, block);
        if (setUp)
            setUp (*processor);
        std::vector<float> left;
        juce::AudioBuffer<float> buffer (2, block);
        for (long start = 0; start < total; start += block)
        {
            const int n = (int) std::min<long> (block, total - start);
            buffer.setSize (2, n, false, false, true);
            juce::MidiBuffer midi;
            for (const auto& e : events)
                if (e.sample >= start && e.sample < start + n)
                    midi.addEvent (e.message, (int) (e.sample - start));
            processor->processBlock (buffer, midi);
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        }
        return left;
    }

    long firstSound (const std::vector<float>& x)
    {
        for (size_t i = 0; i < x.size(); ++i)
            if (x[i] != 0.0f)
                return (long) i;
        return -1;
    }

    long firstDifference (const std::vector<float>& a, const std::vector<float>& b)
    {
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i])
                return (long) i;
        return -1;
    }

    void startPlaying (KorvelleProcessor& p) { p.getEngine().postCommand (CommandKind::PlayStop); }
}

TEST (MidiTiming, AKeySoundsFromItsOwnSample)
{
    // Nothing else sounds: the instrument stands still and plays silence
    // until the key (on the lead, as keys play by default).
    for (const int block : { 64, 128, 512, 1000 })
        for (const long at : { 1000L, 1537L, 4095L })
        {
            const auto x = play ({ { at, juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100) } }, block, 6000);
            EXPECT_EQ (at, firstSound (x)) << "key at sample " << at << ", blocks of " << block;
        }
}

TEST (MidiTiming, APadPressedMidBlockActsOnItsSample)
{
    // STUTTER (pad 5, note 41 on channel 10) held from a sample inside a block
    // while the pattern plays: the sound leaves the unpadded one there, not before.
    const long total = 24000;
    for (const int block : { 128, 512 })
    {
        const auto plain = play ({}, block, total, startPlaying);
        for (const long at : { 9000L, 12345L })
        {
            const auto padded = play ({ { at, juce::MidiMessage::noteOn (10, 41, (juce::uint8) 100) } }, block, total, startPlaying);
            EXPECT_EQ (at, firstDifference (plain, padded)) << "pad at sample " << at << ", blocks of " << block;
        }
    }
}

TEST (MidiTiming, EveryBlockSizeGivesTheSameSamples)
{
    // The pattern playing with keys held long and short on the lead, the
    // bend, the wheel on the acid line, and pads pressed and let go.
    std::vector<Timed> events;
    for (int k = 0; k < 24; ++k)
    {
        const long on = 1013 + 7919L * k;
        const int note = 55 + (k * 5) % 19;
        events.push_back ({ on, juce::MidiMessage::noteOn (1, note, (juce::uint8) (60 + k)) });
        events.push_back ({ on + (k % 3 == 0 ? 41000 : 3001), juce::MidiMessage::noteOff (1, note) });
    }
    for (int k = 0; k < 12; ++k)
    {
        events.push_back ({ 2222 + 15013L * k, juce::MidiMessage::pitchWheel (1, (k * 5471) % 16384) });
        events.push_back ({ 7777 + 14011L * k, juce::MidiMessage::controllerEvent (1, 1, (k * 37) % 128) });
    }
    for (const auto& [at, pad, down] : { std::tuple { 30001L, 41, true }, std::tuple { 52000L, 41, false },
                                         std::tuple { 60123L, 40, true }, std::tuple { 99999L, 40, false },
                                         std::tuple { 110011L, 37, true }, std::tuple { 150001L, 37, true } })
        events.push_back ({ at, down ? juce::MidiMessage::noteOn (10, pad, (juce::uint8) 100) : juce::MidiMessage::noteOff (10, pad) });

    const long total = 4 * (long) kRate;
    const auto reference = play (events, 512, total, startPlaying);
    ASSERT_GT (*std::max_element (reference.begin(), reference.end()), 0.01f) << "the comparison runs on a real signal";
    for (const int block : { 37, 64, 128, 1000 })
        EXPECT_EQ (-1, firstDifference (reference, play (events, block, total, startPlaying))) << "blocks of " << block;
}
