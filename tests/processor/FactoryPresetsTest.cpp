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
    struct Presets : ::testing::Test, ProcessorFixture
    {
        float param (const char* id) { return processor->getParameterTree().getRawParameterValue (id)->load(); }

        // What a running host does after a preset is chosen: the next block
        // plays the Summon, the timer runs, and the block after plays on.
        void settle (bool audioRuns = true)
        {
            if (audioRuns)
                block();
            processor->pushEngineRequests();
            block();
        }

        Pattern pattern() { return engine().pattern; }
    };

    bool same (const Pattern& a, const Pattern& b) { return std::memcmp (&a, &b, sizeof (Pattern)) == 0; }

    const ParamDef& def (const char* id) { return kParamDefs[paramIndex (id)]; }
}

TEST_F (Presets, ProgramsAreTheFactoryPresets)
{
    EXPECT_EQ (43, processor->getNumPrograms());
    EXPECT_EQ (juce::String ("ACID / Ladder Squelch 303"), processor->getProgramName (0));
    EXPECT_EQ (juce::String ("RAVE / BIG BEAT / Hoover Stab Rave"), processor->getProgramName (32));
    EXPECT_EQ (juce::String(), processor->getProgramName (43));
    EXPECT_EQ (juce::String(), processor->getProgramName (-1));

    // The seed is 100 x category number + position in the category.
    int category = 0, position = 0;
    const char* last = "";
    for (int i = 0; i < kNumFactoryPresets; ++i)
    {
        const auto& p = kFactoryPresets[i];
        if (std::strcmp (last, p.category) != 0)
        {
            ++category;
            position = 0;
            last = p.category;
        }
        ++position;
        EXPECT_EQ (100 * category + position, p.seed) << p.name;
        EXPECT_LE (p.overrideCount, kMaxPresetOverrides);
        for (int k = 0; k < p.overrideCount; ++k)
            EXPECT_GE (paramIndex (p.overrides[k].id), 0) << p.name << " " << p.overrides[k].id;
    }
    EXPECT_EQ (10, category);
}

TEST_F (Presets, SamePresetSameKeySamePattern)
{
    setParam ("key", 4.0f);
    processor->setCurrentProgram (0);
    settle();
    const Pattern first = pattern();
    EXPECT_EQ (0, processor->getCurrentProgram());

    engine().postCommand (CommandKind::DiceDrums);
    block();
    processor->setCurrentProgram (0);
    settle();
    EXPECT_TRUE (same (first, pattern()));
}

TEST_F (Presets, MasterAndKeySurviveEveryPreset)
{
    setParam ("master", 0.55f);
    setParam ("key", 2.0f);
    for (int i = 0; i < kNumFactoryPresets; ++i)
    {
        processor->setCurrentProgram (i);
        block();
        EXPECT_NEAR (0.55f, param ("master"), 1e-6f) << i;
        EXPECT_EQ (2.0f, param ("key")) << i;
        EXPECT_EQ ((float) kFactoryPresets[i].styleA, param ("styleA"));
        EXPECT_NEAR (kFactoryPresets[i].chaos, param ("chaos"), 1e-6f);
    }
    settle();
}

TEST_F (Presets, OutOfRangeIndicesChangeNothing)
{
    processor->pushEngineRequests(); // the first pattern's style sounds, out of the way
    setParam ("acidCut", 0.9f);
    block();
    const Pattern before = pattern();
    const uint32_t counter = engine().commandCounter;
    for (int i : { 43, -1, 1000 })
    {
        processor->setCurrentProgram (i);
        settle();
        EXPECT_EQ (0, processor->getCurrentProgram());
        EXPECT_NEAR (0.9f, param ("acidCut"), 1e-6f);
        EXPECT_TRUE (same (before, pattern()));
        EXPECT_EQ (counter, engine().commandCounter);
    }
}

TEST_F (Presets, WithoutOverridesTheStyleSoundsStand)
{
    // Preset 42 has no overrides: the defaults, then the sounds its Summon
    // picks from styles 14 and 11, as the same Summon played by the user
    // proposes them.
    setParam ("leadVib", 0.9f);
    processor->setCurrentProgram (42);
    ProcessorFixture user;
    user.setParam ("styleA", 14.0f);
    user.setParam ("styleB", 11.0f);
    user.setParam ("fusion", kFactoryPresets[42].fusion);
    user.setParam ("chaos", kFactoryPresets[42].chaos);
    user.engine().postCommand (CommandKind::Summon, kFactoryPresets[42].seed);
    user.block();
    const auto picked = unpackStyleSounds (user.engine().requests.styleSoundPending.load());
    ASSERT_NE (nullptr, picked.first);
    EXPECT_TRUE (picked.first == &kStyles[14] || picked.first == &kStyles[11]);

    EXPECT_NEAR (def ("leadVib").defaultValue, param ("leadVib"), 1e-6f) << "reset to its default";
    EXPECT_EQ ((float) picked.first->kitIndex, param ("kit"));
    EXPECT_EQ ((float) picked.first->moodIndex, param ("mood"));
    EXPECT_EQ ((float) picked.second->leadModeIndex, param ("leadMode"));
    EXPECT_NEAR (picked.first->acidSound[0], param ("acidCut"), 1e-6f);
    EXPECT_NEAR (0.3f, param ("fusion"), 1e-6f);
}

TEST_F (Presets, OverridesWinOverTheStyleSounds)
{
    processor->setCurrentProgram (6); // leadMode 2, leadVowel 0.35, bassMode 2, bassWah 0.75, swing 0.22
    settle();
    EXPECT_EQ (2.0f, param ("leadMode"));
    EXPECT_NEAR (0.35f, param ("leadVowel"), 1e-6f);
    EXPECT_EQ (2.0f, param ("bassMode"));
    EXPECT_NEAR (0.75f, param ("bassWah"), 1e-6f);
    EXPECT_NEAR (0.22f, param ("swing"), 1e-6f);
    EXPECT_EQ (6, processor->getCurrentProgram());
}

TEST_F (Presets, TwoQuickPresetsSoundAsTheSecondAlone)
{
    // Chosen before a block plays either Summon: the result is the second
    // preset's sound and pattern, exactly as when it is chosen on its own.
    processor->setCurrentProgram (1); // acidCut 0.22, acidRes 0.9, acidEnv 0.8, echoHeads 5, echoMix 0.4
    processor->setCurrentProgram (2); // acidWave 1, acidCut 0.32, acidRes 0.8, acidSlide 0.7
    settle();
    ProcessorFixture alone;
    alone.processor->setCurrentProgram (2);
    alone.block();
    alone.processor->pushEngineRequests();
    alone.block();
    for (const auto& d : kParamDefs)
        EXPECT_EQ (alone.processor->getParameterTree().getRawParameterValue (d.id)->load(), param (d.id)) << d.id;
    EXPECT_TRUE (same (alone.engine().pattern, pattern()));
    EXPECT_EQ (2, processor->getCurrentProgram());
}

TEST_F (Presets, UndoReturnsToThePatternBeforeThePreset)
{
    block();
    const Pattern before = pattern();
    processor->setCurrentProgram (12);
    settle();
    EXPECT_FALSE (same (before, pattern()));
    engine().postCommand (CommandKind::Undo);
    block();
    EXPECT_TRUE (same (before, pattern()));
}

TEST_F (Presets, ProgramChangesOffTheMessageThreadApplyAtOnce)
{
    // Nothing is left for the timer: a program applied later could land
    // after a state the host restores next.
    std::thread other ([this] { processor->setCurrentProgram (35); });
    other.join();
    EXPECT_EQ (35, processor->getCurrentProgram());
    EXPECT_EQ (8.0f, param ("styleA"));
}
