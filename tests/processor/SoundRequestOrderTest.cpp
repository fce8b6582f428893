// A loaded state wins over every sound request made before it, and a preset's
// own values follow its own style sounds: in every order the threads can take.
#include "processor/FactoryPresets.h"
#include "processor/ProcessorFixture.h"

#include "engine/StyleSoundRequest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

using namespace korvelle;
using korvelle::testing::ProcessorFixture;

namespace
{
    float valueOf (KorvelleProcessor& p, const char* id) { return p.getParameterTree().getRawParameterValue (id)->load(); }

    void runBlock (KorvelleProcessor& p)
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
    }

    // A user's project: its own sound and its own pattern.
    struct SavedProject
    {
        juce::MemoryBlock state;
        Pattern pattern {};

        SavedProject()
        {
            KorvelleProcessor user;
            user.prepareToPlay (48000.0, 256);
            user.pushEngineRequests();
            user.getEngine().postCommand (CommandKind::Summon, 777);
            runBlock (user);
            user.pushEngineRequests();
            user.setParameterById ("acidCut", 0.42f);
            user.setParameterById ("kit", 3.0f);
            user.setParameterById ("leadMode", 5.0f);
            user.setParameterById ("mood", 7.0f);
            runBlock (user);
            pattern = user.getEngine().pattern;
            user.getStateInformation (state);
        }
    };

    void expectTheProject (KorvelleProcessor& p, const SavedProject& saved, const char* order)
    {
        EXPECT_NEAR (0.42f, valueOf (p, "acidCut"), 1e-6f) << order;
        EXPECT_EQ (3.0f, valueOf (p, "kit")) << order;
        EXPECT_EQ (5.0f, valueOf (p, "leadMode")) << order;
        EXPECT_EQ (7.0f, valueOf (p, "mood")) << order;
        EXPECT_EQ (0, std::memcmp (&saved.pattern, &p.getEngine().pattern, sizeof (Pattern))) << order;
    }

    void restore (KorvelleProcessor& p, const SavedProject& saved)
    {
        p.setStateInformation (saved.state.getData(), (int) saved.state.getSize());
    }
}

TEST (SoundRequestOrder, ALoadedStateWinsInEveryOrder)
{
    const SavedProject saved;

    struct Order
    {
        const char* name;
        void (*run) (KorvelleProcessor&, const SavedProject&);
    };
    const Order orders[] = {
        { "prepare, restore, timer",
          [] (KorvelleProcessor& p, const SavedProject& s) { p.prepareToPlay (48000.0, 256); restore (p, s); p.pushEngineRequests(); } },
        { "prepare, timer, restore",
          [] (KorvelleProcessor& p, const SavedProject& s) { p.prepareToPlay (48000.0, 256); p.pushEngineRequests(); restore (p, s); } },
        { "restore, prepare, timer",
          [] (KorvelleProcessor& p, const SavedProject& s) { restore (p, s); p.prepareToPlay (48000.0, 256); p.pushEngineRequests(); } },
        { "the timer has taken the request when another thread restores",
          [] (KorvelleProcessor& p, const SavedProject& s) {
              p.prepareToPlay (48000.0, 256);
              std::thread loader;
              p.afterRequestsTaken = [&] { loader = std::thread ([&] { restore (p, s); }); };
              p.pushEngineRequests();
              p.afterRequestsTaken = nullptr;
              loader.join();
              p.pushEngineRequests();
          } },
        { "a NEW SOUND made before the restore",
          [] (KorvelleProcessor& p, const SavedProject& s) {
              p.prepareToPlay (48000.0, 256);
              p.pushEngineRequests();
              p.getEngine().postCommand (CommandKind::NewSound);
              runBlock (p);
              restore (p, s);
              p.pushEngineRequests();
          } },
        { "a Summon and a NEW SOUND still queued at the restore",
          [] (KorvelleProcessor& p, const SavedProject& s) {
              p.prepareToPlay (48000.0, 256);
              p.getEngine().postCommand (CommandKind::Summon, 5);
              p.getEngine().postCommand (CommandKind::NewSound);
              restore (p, s);
              runBlock (p);
              p.pushEngineRequests();
          } },
        { "a preset chosen just before the restore",
          [] (KorvelleProcessor& p, const SavedProject& s) {
              p.prepareToPlay (48000.0, 256);
              p.setCurrentProgram (6);
              restore (p, s);
              runBlock (p);
              p.pushEngineRequests();
          } },
    };
    for (const auto& order : orders)
    {
        KorvelleProcessor p;
        order.run (p, saved);
        runBlock (p);
        p.pushEngineRequests();
        expectTheProject (p, saved, order.name);
    }
}

TEST (SoundRequestOrder, RequestsAfterTheLoadStillApply)
{
    const SavedProject saved;
    KorvelleProcessor p;
    p.prepareToPlay (48000.0, 256);
    restore (p, saved);
    p.getEngine().postCommand (CommandKind::Summon, 12);
    runBlock (p);
    p.pushEngineRequests();
    EXPECT_NE (0, std::memcmp (&saved.pattern, &p.getEngine().pattern, sizeof (Pattern))) << "a SUMMON after the load plays";
    EXPECT_NE (0.42f, valueOf (p, "acidCut")) << "and brings its style sounds";
}

namespace
{
    struct PresetOrder : ::testing::Test, ProcessorFixture
    {
        float param (const char* id) { return valueOf (*processor, id); }
    };
}

TEST_F (PresetOrder, APresetsWholeSoundIsSetBeforeItsSummonPlays)
{
    // Preset 6 sets leadMode 2, leadVowel 0.35, bassMode 2, bassWah 0.75,
    // swing 0.22; its styles' sounds would set leadMode, bassMode and swing
    // too. However often the timer runs before and after the audio plays the
    // Summon, the preset's own values stand.
    processor->setCurrentProgram (6);
    const auto expectThePreset = [this] (const char* when)
    {
        EXPECT_EQ (2.0f, param ("leadMode")) << when;
        EXPECT_NEAR (0.35f, param ("leadVowel"), 1e-6f) << when;
        EXPECT_EQ (2.0f, param ("bassMode")) << when;
        EXPECT_NEAR (0.75f, param ("bassWah"), 1e-6f) << when;
        EXPECT_NEAR (0.22f, param ("swing"), 1e-6f) << when;
    };
    expectThePreset ("at once");
    for (int tick = 0; tick < 10; ++tick)
        processor->pushEngineRequests();
    expectThePreset ("before the Summon plays");
    block();
    processor->pushEngineRequests();
    expectThePreset ("after the Summon played");

    // A later SUMMON of the user's brings its own sounds, not the preset's again.
    engine().postCommand (CommandKind::Summon, 4242);
    block();
    setParam ("leadVowel", 0.9f);
    processor->pushEngineRequests();
    EXPECT_NEAR (0.9f, param ("leadVowel"), 1e-6f);
}

TEST_F (PresetOrder, ASummonPlayedBeforeThePresetNeverOverwritesIt)
{
    // The user's SUMMON is still queued when a preset is chosen: it plays
    // first, and its style sounds must not replace the preset's.
    engine().postCommand (CommandKind::Summon, 4242);
    processor->setCurrentProgram (2); // acidWave 1, acidCut 0.32, acidRes 0.8, acidSlide 0.7
    block();
    processor->pushEngineRequests();
    EXPECT_NEAR (0.32f, param ("acidCut"), 1e-6f);
    EXPECT_NEAR (0.8f, param ("acidRes"), 1e-6f);

    // Played, and its request taken by the timer, between the preset and its Summon.
    engine().postCommand (CommandKind::Summon, 4243);
    block();
    processor->setCurrentProgram (1); // acidCut 0.22, acidRes 0.9, acidEnv 0.8, echoHeads 5, echoMix 0.4
    processor->pushEngineRequests();
    block();
    processor->pushEngineRequests();
    EXPECT_NEAR (0.22f, param ("acidCut"), 1e-6f);
    EXPECT_EQ (5.0f, param ("echoHeads"));

    // A SUMMON after the preset brings its own sounds again.
    engine().postCommand (CommandKind::Summon, 4244);
    block();
    setParam ("acidCut", 0.9f);
    processor->pushEngineRequests();
    EXPECT_NE (0.9f, param ("acidCut"));
}

TEST_F (PresetOrder, APresetsSummonDroppedByAStateLoadHoldsNothingBack)
{
    processor->setCurrentProgram (3);
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    processor->setStateInformation (state.getData(), (int) state.getSize()); // drops the queued Summon
    engine().postCommand (CommandKind::Summon, 4245);
    block();
    setParam ("acidCut", 0.9f);
    processor->pushEngineRequests();
    EXPECT_NE (0.9f, param ("acidCut")) << "the SUMMON's sounds apply";
}

TEST_F (PresetOrder, ChoosingThePresetAgainWritesItsPatternAgain)
{
    processor->setCurrentProgram (9);
    block();
    processor->pushEngineRequests();
    block();
    const Pattern first = engine().pattern;
    engine().postCommand (CommandKind::Summon, 31337);
    block();
    processor->setCurrentProgram (9);
    block();
    processor->pushEngineRequests();
    EXPECT_EQ (0, std::memcmp (&first, &engine().pattern, sizeof (Pattern)));
}

namespace
{
    // Counts what the processor tells a host about its parameters.
    struct AnnouncementCounter : juce::AudioProcessorListener
    {
        int edits = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++edits; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    };
}

TEST (FreshInstance, HoldsItsFirstSoundBeforeAnyHostLooks)
{
    // A host that restores a project into a new instance must find nothing
    // the instance could still announce afterwards: the first pattern's
    // sounds are the parameters' values from construction on.
    KorvelleProcessor p;
    AnnouncementCounter host;
    p.addListener (&host);
    EXPECT_EQ (0, p.getEngine().requests.styleSoundPending.load());

    Engine alone;
    for (const auto& def : kParamDefs)
        def.store (alone.settings, def.defaultValue);
    alone.generateFirst();
    const auto sounds = unpackStyleSounds (alone.requests.styleSoundPending.load());
    ASSERT_NE (nullptr, sounds.first);
    EXPECT_NEAR (sounds.first->acidSound[0], valueOf (p, "acidCut"), 1e-6f);
    EXPECT_EQ ((float) sounds.first->kitIndex, valueOf (p, "kit"));
    EXPECT_EQ ((float) sounds.first->moodIndex, valueOf (p, "mood"));
    EXPECT_EQ ((float) sounds.second->leadModeIndex, valueOf (p, "leadMode"));
    EXPECT_EQ (0, std::memcmp (&alone.pattern, &p.getEngine().pattern, sizeof (Pattern))) << "the same first pattern";

    p.prepareToPlay (48000.0, 256);
    runBlock (p);
    p.pushEngineRequests();
    runBlock (p);
    EXPECT_EQ (0, host.edits) << "nothing was left to announce";
    EXPECT_EQ (0, std::memcmp (&alone.pattern, &p.getEngine().pattern, sizeof (Pattern)));
    p.removeListener (&host);
}
