#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <ostream>
#include <stdexcept>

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

enum class Format
{
    vst3,
    lv2,
};

inline void PrintTo (Format format, std::ostream* out)
{
    *out << (format == Format::vst3 ? "VST3" : "LV2");
}

// The built bundle of a format, found and loaded through the framework's
// hosting as a DAW finds and loads it.
struct HostFixture : ::testing::Test
{
    juce::AudioPluginFormatManager formats;
    juce::OwnedArray<juce::PluginDescription> found;

    void find (Format format)
    {
        if (format == Format::vst3)
        {
            auto* vst3 = new juce::VST3PluginFormat();
            formats.addFormat (vst3);
            vst3->findAllTypesForFile (found, KORVELLE_VST3_BUNDLE);
            ASSERT_EQ (1, found.size()) << "bundle: " << KORVELLE_VST3_BUNDLE;
            return;
        }
        auto* lv2 = new juce::LV2PluginFormat();
        formats.addFormat (lv2);
        const juce::File bundle (KORVELLE_LV2_BUNDLE);
        const auto uris = lv2->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
        ASSERT_TRUE (uris.contains (KORVELLE_LV2_URI)) << uris.joinIntoString (", ");
        lv2->findAllTypesForFile (found, KORVELLE_LV2_URI);
        ASSERT_EQ (1, found.size());
    }

    std::unique_ptr<juce::AudioPluginInstance> load (double rate = 48000.0, int block = 512)
    {
        juce::String error;
        auto instance = formats.createPluginInstance (*found[0], rate, block, error);
        EXPECT_NE (nullptr, instance) << error;
        return instance;
    }
};

struct Vst3Fixture : HostFixture
{
    void SetUp() override { find (Format::vst3); }
};

struct Lv2Fixture : HostFixture
{
    void SetUp() override { find (Format::lv2); }
};

// A hosted parameter by the name a host shows; null when none has it.
inline juce::AudioProcessorParameter* byName (juce::AudioPluginInstance& plugin, const char* name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;
    return nullptr;
}

// A hosted parameter by the instrument's own id. A VST3 host knows it by the
// number the plug-in's wrapper makes of the id (its hash, kept positive for
// hosts that read it as signed), an LV2 host by the URI the id ends.
inline juce::AudioProcessorParameter& parameterById (juce::AudioPluginInstance& plugin, const char* id)
{
    const juce::String own (id);
    const auto vst3Number = juce::String ((juce::uint32) own.hashCode() & 0x7fffffffu);
    for (auto* p : plugin.getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
            if (const auto hostId = hosted->getParameterID(); hostId == vst3Number || hostId == own || hostId.endsWith (":" + own))
                return *p;
    throw std::invalid_argument ("the host lists no parameter " + own.toStdString());
}

inline void runBlocks (juce::AudioPluginInstance& plugin, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 512);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        plugin.processBlock (buffer, midi);
    }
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

// Playing at 48 kHz on a factory program, chosen as a host chooses it: blocks
// run with the message loop until the instrument holds the program, then one
// more block plays the pattern the program summoned.
inline void playOnProgram (juce::AudioPluginInstance& plugin, int program)
{
    plugin.prepareToPlay (48000.0, 512);
    juce::MemoryBlock before;
    plugin.getStateInformation (before);
    plugin.setCurrentProgram (program);
    const bool applied = waitFor ([&] {
        runBlocks (plugin, 1);
        juce::MemoryBlock now;
        plugin.getStateInformation (now);
        return plugin.getCurrentProgram() == program && now != before;
    }, 10000);
    EXPECT_TRUE (applied) << "program " << program << " never came in";
    runBlocks (plugin, 1);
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
