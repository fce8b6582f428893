#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace korvelle::testing
{

// The instrument's 64 parameters as every plug-in format must list them.
inline const char* const kParamNames[64] = {
    "DJ Filter", "Drive", "Echo", "Reverb", "Acid Cutoff", "Acid Reso", "Acid Env", "Acid Decay",
    "Accent", "Slide Time", "Saw/Square", "Acid Drive", "Acid Tune", "Acid Level", "Acid Echo", "Acid Reverb",
    "Drum Kit", "Drum Pitch", "Drum Decay", "Drum Crush", "Kick Tune", "Kick Decay", "Snare Tone", "Hat Decay",
    "Bass Sound", "Bass Tone", "Bass Wah", "Bass Glide", "Bass Drive", "Bass Detune", "Bass Tune", "Bass Level",
    "Lead Sound", "Brightness", "Vowel", "Vibrato", "Attack", "Release", "Detune", "Lead Level",
    "Echo Heads", "Echo Time", "Echo Repeats", "Tape Wow", "Reverb Size", "Reverb Damp", "Bit Crush", "Rate Crush",
    "Style A", "Style B", "Fusion", "Chaos", "Feel", "Key", "Swing", "Density",
    "Drums Level", "Drums Echo", "Lead Echo", "Lead Reverb", "Stutter Rate", "Keys Play", "Scale Lock", "Master",
};

// The built VST3 bundle, found and loaded through the framework's hosting.
struct Vst3Fixture : ::testing::Test
{
    juce::AudioPluginFormatManager formats;
    juce::OwnedArray<juce::PluginDescription> found;

    void SetUp() override
    {
        formats.addFormat (new juce::VST3PluginFormat());
        juce::VST3PluginFormat vst3;
        vst3.findAllTypesForFile (found, KORVELLE_VST3_BUNDLE);
        ASSERT_EQ (1, found.size()) << "bundle: " << KORVELLE_VST3_BUNDLE;
    }

    std::unique_ptr<juce::AudioPluginInstance> load (double rate = 48000.0, int block = 512)
    {
        juce::String error;
        auto instance = formats.createPluginInstance (*found[0], rate, block, error);
        EXPECT_NE (nullptr, instance) << error;
        return instance;
    }
};

inline void runBlocks (juce::AudioPluginInstance& plugin, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 512);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        plugin.processBlock (buffer, midi);
    }
}

// Lets the plug-in's timers run, as a host's message loop would.
inline void waitMessages (int ms)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (juce::Time::getMillisecondCounter() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

// Playing at 48 kHz on a factory program, with its sounds and values
// arrived as a host's message loop brings them.
inline void playOnProgram (juce::AudioPluginInstance& plugin, int program)
{
    plugin.prepareToPlay (48000.0, 512);
    plugin.setCurrentProgram (program);
    runBlocks (plugin, 2);
    waitMessages (200);
}

// Runs the message loop until the condition holds (a loaded machine may
// start the plug-in's timers late), for at most the given time.
template <typename Condition>
bool waitFor (Condition condition, int ms)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > until)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return true;
}

// The instrument's own state block, as a VST3 host's saved state wraps it
// (the component's part); null when it cannot be read.
inline std::unique_ptr<juce::XmlElement> ownStateOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    const auto wrapping = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (wrapping == nullptr || wrapping->getChildByName ("IComponent") == nullptr)
        return {};
    juce::MemoryBlock component;
    if (! component.fromBase64Encoding (wrapping->getChildByName ("IComponent")->getAllSubText()))
        return {};
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
}

} // namespace korvelle::testing
