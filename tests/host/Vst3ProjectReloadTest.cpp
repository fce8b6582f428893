// A DAW project comes back as it was saved. The framework's VST3 hosting is
// the host double here: like Ardour, it keeps every edit the plug-in announces
// and sends it to the processor again with the next block, so whatever the
// instrument announced before a restore would overwrite the restored values.
// Orders are made by hand (a state read flushes the host's queue of values
// for the controller), never by waiting.
#include "host/HostTesting.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <map>
#include <memory>
#include <thread>

using namespace korvelle::testing;

namespace
{
    struct Vst3Reload : Vst3Fixture
    {
        // Prepared, as a host has it before it restores a project.
        std::unique_ptr<juce::AudioPluginInstance> load()
        {
            auto instance = Vst3Fixture::load();
            if (instance != nullptr)
                instance->prepareToPlay (48000.0, 512);
            return instance;
        }
    };

    // Hands everything the host queued for the controller (a program change
    // among it) to the plug-in: the framework's host does so before a state read.
    void deliverToController (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock ignored;
        plugin.getStateInformation (ignored);
    }

    // Counts the plug-in's requests that the host read everything again.
    struct RestartCounter : juce::AudioProcessorListener
    {
        std::atomic<int> restarts { 0 };
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++restarts; }
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    };

    // A program chosen as a host chooses it; returns once the plug-in has
    // told the host to read the program's values (which it does after the
    // host's call has returned).
    void choose (juce::AudioPluginInstance& plugin, int program)
    {
        RestartCounter counter;
        plugin.addListener (&counter);
        plugin.setCurrentProgram (program);
        deliverToController (plugin);
        EXPECT_TRUE (waitFor ([&] { return counter.restarts.load() > 0; }, 10000)) << "program " << program;
        plugin.removeListener (&counter);
    }

    // The 64 values as the instrument itself saves them, by id.
    std::map<juce::String, double> savedValues (juce::AudioPluginInstance& plugin)
    {
        std::map<juce::String, double> values;
        const auto own = ownStateOf (plugin);
        if (own == nullptr)
            return values;
        for (auto* param : own->getChildWithTagNameIterator ("PARAM"))
            values[param->getStringAttribute ("id")] = param->getDoubleAttribute ("value");
        return values;
    }

    // Every value the instrument holds, and every value the host shows, is
    // the one of the restored state.
    void expectRestored (juce::AudioPluginInstance& plugin, const std::map<juce::String, double>& wanted,
                         const std::vector<float>& hostView, const juce::String& round)
    {
        const auto held = savedValues (plugin);
        ASSERT_EQ (64u, held.size()) << round;
        for (const auto& [id, value] : wanted)
            EXPECT_NEAR (value, held.at (id), 1e-5) << id << " in " << round;
        for (int i = 0; i < 64; ++i)
            EXPECT_NEAR (hostView[(size_t) i], plugin.getParameters()[i]->getValue(), 1e-5f)
                << "the host's view of " << plugin.getParameters()[i]->getName (64) << " in " << round;
    }

    std::vector<float> hostViewOf (juce::AudioPluginInstance& plugin)
    {
        std::vector<float> view;
        for (int i = 0; i < 64; ++i)
            view.push_back (plugin.getParameters()[i]->getValue());
        return view;
    }
}

TEST_F (Vst3Reload, AProgramChosenBeforeTheRestoreNeverComesBack)
{
    // What Ardour does when it reloads a project: a fresh instance, the saved
    // program chosen, then the saved state; then the audio runs.
    auto author = load();
    ASSERT_NE (nullptr, author);
    choose (*author, 5);
    runBlocks (*author, 2);
    parameterById (*author, "acidCut").setValueNotifyingHost (0.42f);
    runBlocks (*author, 1);
    juce::MemoryBlock project;
    author->getStateInformation (project);
    const auto wanted = savedValues (*author);
    const auto view = hostViewOf (*author);
    ASSERT_NEAR (0.42, wanted.at ("acidCut"), 1e-6);

    for (int program : { 5, 0, 29 })
    {
        auto reloaded = load();
        ASSERT_NE (nullptr, reloaded);
        runBlocks (*reloaded, 1);
        choose (*reloaded, program);
        reloaded->setStateInformation (project.getData(), (int) project.getSize());
        runBlocks (*reloaded, 3);
        expectRestored (*reloaded, wanted, view, "program " + juce::String (program) + " chosen first");
    }

    // The restore may also come before the host has been told to read the
    // program's values: that telling then finds the restored ones.
    auto reloaded = load();
    ASSERT_NE (nullptr, reloaded);
    RestartCounter counter;
    reloaded->addListener (&counter);
    reloaded->setCurrentProgram (42);
    deliverToController (*reloaded);
    reloaded->setStateInformation (project.getData(), (int) project.getSize());
    // The restore's own restart, and the program's, whichever comes last.
    EXPECT_TRUE (waitFor ([&] { return counter.restarts.load() >= 2; }, 10000));
    runBlocks (*reloaded, 3);
    reloaded->removeListener (&counter);
    expectRestored (*reloaded, wanted, view, "restored before the program's values were read");
}

TEST_F (Vst3Reload, ProgramsApplyEvenWhenAlreadyCurrent)
{
    auto plugin = load();
    ASSERT_NE (nullptr, plugin);
    runBlocks (*plugin, 1);
    const auto fresh = savedValues (*plugin);

    // Program 0 on a fresh instance (whose current program is already 0).
    choose (*plugin, 0);
    runBlocks (*plugin, 1);
    auto values = savedValues (*plugin);
    EXPECT_NEAR (0.28, values.at ("acidCut"), 1e-6) << "Ladder Squelch 303's own cutoff";
    EXPECT_NEAR (0.85, values.at ("acidRes"), 1e-6);
    EXPECT_NE (fresh.at ("acidCut"), values.at ("acidCut"));
    const auto patternOfProgram = ownStateOf (*plugin)->getStringAttribute ("pattern");

    // A tweak, then the same program again: its values and pattern come back.
    parameterById (*plugin, "acidCut").setValueNotifyingHost (0.9f);
    parameterById (*plugin, "kit").setValueNotifyingHost (1.0f);
    runBlocks (*plugin, 1);
    choose (*plugin, 0);
    runBlocks (*plugin, 2);
    values = savedValues (*plugin);
    EXPECT_NEAR (0.28, values.at ("acidCut"), 1e-6);
    EXPECT_NE (4.0, values.at ("kit"));
    EXPECT_NEAR (0.28f, parameterById (*plugin, "acidCut").getValue(), 1e-6f) << "the host shows the program's value";
    EXPECT_EQ (patternOfProgram, ownStateOf (*plugin)->getStringAttribute ("pattern"));
}

TEST_F (Vst3Reload, RandomValuesProgramsAndThreadsNeverBeatARestore)
{
    // A strict validator's state test, in many orders: random values for
    // every parameter and a random program, some of them set from another
    // thread, a state restored, every value read back.
    auto plugin = load();
    ASSERT_NE (nullptr, plugin);
    auto& params = plugin->getParameters();
    juce::Random random (1214);

    const auto scramble = [&] (bool fromAnotherThread)
    {
        auto set = [&params, seed = random.nextInt64()]
        {
            juce::Random r (seed);
            for (int i = 0; i < 64; ++i)
                if (r.nextInt (3) != 0)
                    params[i]->setValueNotifyingHost (r.nextFloat());
        };
        if (fromAnotherThread)
            std::thread (set).join();
        else
            set();
    };

    for (int round = 0; round < 100; ++round)
    {
        const juce::String name ("round " + juce::String (round));
        scramble (random.nextBool());
        if (random.nextBool())
        {
            choose (*plugin, random.nextInt (43));
        }
        runBlocks (*plugin, random.nextInt (3));

        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        const auto wanted = savedValues (*plugin);
        // What a host shows for this state on an instance with no past.
        std::vector<float> view;
        {
            auto reference = load();
            ASSERT_NE (nullptr, reference);
            reference->setStateInformation (state.getData(), (int) state.getSize());
            view = hostViewOf (*reference);
        }

        // Everything that may come between a save and a restore, in a random order.
        const int steps = random.nextInt (5);
        for (int s = 0; s < steps; ++s)
        {
            switch (random.nextInt (4))
            {
                case 0: scramble (false); break;
                case 1: scramble (true); break;
                case 2: choose (*plugin, random.nextInt (43)); break;
                default: runBlocks (*plugin, 1); break;
            }
        }
        plugin->setStateInformation (state.getData(), (int) state.getSize());
        runBlocks (*plugin, 2);
        expectRestored (*plugin, wanted, view, name);
        if (::testing::Test::HasFailure())
            break;
    }
}
