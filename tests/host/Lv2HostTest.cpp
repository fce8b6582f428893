// Loads the built LV2 bundle through the framework's own LV2 hosting, as a
// Linux DAW does, and checks what such a host sees.
#include "host/HostTesting.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

using namespace korvelle::testing;

namespace
{
    using Lv2Host = Lv2Fixture;

    // A parameter's value in a state block the framework's LV2 host saved: the
    // instrument's own block, base-64 inside the host's description.
    float savedValue (const juce::MemoryBlock& hostState, const char* id)
    {
        const auto text = hostState.toString();
        const auto encoded = text.fromFirstOccurrenceOf ("StateString>", false, false)
                                 .fromFirstOccurrenceOf ("\"", false, false)
                                 .trimCharactersAtStart ("\"")
                                 .upToFirstOccurrenceOf ("\"", false, false);
        juce::MemoryBlock block;
        if (! block.fromBase64Encoding (encoded))
            return NAN;
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        if (xml == nullptr)
            return NAN;
        if (auto* param = xml->getChildByAttribute ("id", id))
            return (float) param->getDoubleAttribute ("value", NAN);
        return NAN;
    }

    float loudest (const juce::AudioBuffer<float>& buffer)
    {
        float peak = 0.0f;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const float x = buffer.getSample (c, i);
                if (! std::isfinite (x))
                    return INFINITY;
                peak = std::max (peak, std::abs (x));
            }
        return peak;
    }
}

TEST_F (Lv2Host, IdentityAndParametersAsListed)
{
    const auto& d = *found[0];
    EXPECT_EQ (juce::String ("Korvelle"), d.name);
    EXPECT_EQ (juce::String ("Tessmoor"), d.manufacturerName);
    EXPECT_TRUE (d.isInstrument);
    // The main pair, then a pair for each part: LV2 describes every port.
    EXPECT_EQ (10, d.numOutputChannels);

    auto plugin = load();
    ASSERT_NE (nullptr, plugin);
    EXPECT_TRUE (plugin->acceptsMidi());
    const char* outputs[] = { "Output", "Drums", "Acid", "Bass", "Lead" };
    ASSERT_EQ (5, plugin->getBusCount (false));
    for (int b = 0; b < 5; ++b)
        EXPECT_EQ (juce::String (outputs[b]), plugin->getBus (false, b)->getName());
    // LV2 parameters are a set, not a list: hosts order them as they like.
    for (const char* name : kParamNames)
        EXPECT_NE (nullptr, byName (*plugin, name)) << name;

    // A choice is a menu of its own texts, not a bare 0..1 slider.
    auto* leadSound = byName (*plugin, "Lead Sound");
    ASSERT_NE (nullptr, leadSound);
    EXPECT_TRUE (leadSound->isDiscrete());
    const auto modes = leadSound->getAllValueStrings();
    EXPECT_EQ (7, modes.size()) << modes.joinIntoString (", ");
    EXPECT_TRUE (modes.contains ("VOX FORMANT")) << modes.joinIntoString (", ");
    ASSERT_NE (nullptr, byName (*plugin, "Master"));
    EXPECT_NEAR (0.8f, byName (*plugin, "Master")->getDefaultValue(), 1e-4f);
    ASSERT_NE (nullptr, byName (*plugin, "Key"));
    EXPECT_EQ (12, byName (*plugin, "Key")->getAllValueStrings().size());
    // Scale Lock is a switch.
    ASSERT_NE (nullptr, byName (*plugin, "Scale Lock"));
    EXPECT_TRUE (byName (*plugin, "Scale Lock")->isBoolean());
    EXPECT_FALSE (byName (*plugin, "Master")->isDiscrete());

    EXPECT_EQ (43, plugin->getNumPrograms());
}

TEST_F (Lv2Host, PlaysKeys)
{
    auto plugin = load();
    ASSERT_NE (nullptr, plugin);
    plugin->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    float peak = 0.0f;
    for (int b = 0; b < 60; ++b)
    {
        juce::MidiBuffer midi;
        if (b % 10 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60 + b / 10, (juce::uint8) 110), 0);
        if (b % 10 == 8)
            midi.addEvent (juce::MidiMessage::noteOff (1, 60 + b / 10), 0);
        buffer.clear();
        plugin->processBlock (buffer, midi);
        peak = std::max (peak, loudest (buffer));
    }
    EXPECT_TRUE (std::isfinite (peak));
    EXPECT_GT (peak, 0.01f) << "the keys play the lead";
    plugin->releaseResources();
}

TEST_F (Lv2Host, SaveHoldsAValueSetJustBefore)
{
    auto plugin = load();
    ASSERT_NE (nullptr, plugin);
    plugin->prepareToPlay (48000.0, 512);
    auto* master = byName (*plugin, "Master");
    ASSERT_NE (nullptr, master);

    // The host's audio thread: a block every 20 ms, as at 1024 frames and 48 kHz.
    // The host hands a value to the plug-in with its next block; the save
    // comes first.
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        while (! stop)
        {
            juce::MidiBuffer midi;
            plugin->processBlock (buffer, midi);
            ++blocks;
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
    });
    while (blocks < 2)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    for (const float value : { 0.25f, 0.5f, 0.75f })
    {
        master->setValueNotifyingHost (value);
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        EXPECT_NEAR (value, savedValue (state, "master"), 1e-6f);
    }
    stop = true;
    audio.join();
}
