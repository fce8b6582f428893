// The parts' own outputs through the built bundles, as a DAW's mixer uses
// them: a VST3 host enables buses, an LV2 host connects optional ports.
#include "host/HostTesting.h"
#include "host/RawLv2Host.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace korvelle::testing;

namespace
{
    constexpr int kParts = 4;
    const char* const kPartNames[kParts] = { "Drums", "Acid", "Bass", "Lead" };

    float peak (const float* x, int n)
    {
        float p = 0.0f;
        for (int i = 0; i < n; ++i)
            p = std::max (p, std::isfinite (x[i]) ? std::abs (x[i]) : INFINITY);
        return p;
    }

    using PartBusesVst3 = Vst3Fixture;
}

TEST_F (PartBusesVst3, HostSeesTheBusesAndEnablesThem)
{
    auto plugin = load();
    ASSERT_NE (nullptr, plugin);
    ASSERT_EQ (1 + kParts, plugin->getBusCount (false));
    EXPECT_EQ (juce::String ("Output"), plugin->getBus (false, 0)->getName());
    for (int p = 0; p < kParts; ++p)
    {
        EXPECT_EQ (juce::String (kPartNames[p]), plugin->getBus (false, 1 + p)->getName());
        EXPECT_FALSE (plugin->getBus (false, 1 + p)->isEnabled()) << kPartNames[p];
    }
    EXPECT_EQ (2, plugin->getTotalNumOutputChannels());

    auto layout = plugin->getBusesLayout();
    for (int p = 0; p < kParts; ++p)
        layout.outputBuses.getReference (1 + p) = juce::AudioChannelSet::stereo();
    EXPECT_TRUE (plugin->setBusesLayout (layout));
    EXPECT_EQ (10, plugin->getTotalNumOutputChannels());

    auto refused = layout;
    refused.outputBuses.getReference (2) = juce::AudioChannelSet::mono();
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (refused));
}

// Keys played on each part's voice, with the effects' returns off: the
// sound is on that part's bus alone, and the main output is silent.
TEST_F (PartBusesVst3, EachPartAloneOnItsBus)
{
    for (int part = 0; part < kParts; ++part)
    {
        SCOPED_TRACE (kPartNames[part]);
        auto plugin = load();
        ASSERT_NE (nullptr, plugin);
        auto layout = plugin->getBusesLayout();
        for (int p = 0; p < kParts; ++p)
            layout.outputBuses.getReference (1 + p) = juce::AudioChannelSet::stereo();
        ASSERT_TRUE (plugin->setBusesLayout (layout));
        plugin->prepareToPlay (48000.0, 512);
        parameterById (*plugin, "playTarget").setValueNotifyingHost ((float) part / 3.0f);
        parameterById (*plugin, "echoMix").setValueNotifyingHost (0.0f);
        parameterById (*plugin, "revMix").setValueNotifyingHost (0.0f);

        juce::AudioBuffer<float> buffer (10, 512);
        std::vector<float> loudest (10, 0.0f);
        for (int b = 0; b < 40; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 1)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 120), 100);
            buffer.clear();
            plugin->processBlock (buffer, midi);
            for (int c = 0; c < 10; ++c)
                loudest[(size_t) c] = std::max (loudest[(size_t) c], peak (buffer.getReadPointer (c), 512));
        }
        for (int c = 0; c < 10; ++c)
        {
            const bool own = c / 2 == 1 + part;
            if (own)
                EXPECT_GT (loudest[(size_t) c], 0.01f) << "channel " << c;
            else
                EXPECT_EQ (0.0f, loudest[(size_t) c]) << "channel " << c;
        }
        plugin->releaseResources();
    }
}

// A bare LV2 host. LV2 has no way to enable an output, and hosts connect
// every port whether they take it or not: the main output keeps the whole
// mix, and a part's pair, where connected, carries a copy of the part.
TEST (PartBusesLv2, TheMainMixKeepsEveryPartAndAPairCarriesACopy)
{
    for (uint32_t part = 0; part < (uint32_t) kParts; ++part)
    {
        SCOPED_TRACE (kPartNames[part]);
        for (const bool connected : { false, true })
        {
            RawLv2Host host;
            ASSERT_TRUE (host.isLoaded());
            for (uint32_t p = 0; p < (uint32_t) kParts; ++p)
                host.connectPart (p, p == part && connected);
            host.queueSet ("playTarget", (float) part);
            host.queueSet ("echoMix", 0.0f);
            host.queueSet ("revMix", 0.0f);
            host.run();
            host.queueMidi (0x90, 48, 120);
            float mainPeak = 0.0f, partPeak = 0.0f;
            for (int b = 0; b < 40; ++b)
            {
                host.run();
                mainPeak = std::max ({ mainPeak, peak (host.leftOutput(), 512), peak (host.rightOutput(), 512) });
                if (connected)
                    partPeak = std::max ({ partPeak, peak (host.partOutput (part, 0), 512), peak (host.partOutput (part, 1), 512) });
            }
            EXPECT_GT (mainPeak, 0.01f);
            if (connected)
                EXPECT_GT (partPeak, 0.01f);
        }
    }
}
