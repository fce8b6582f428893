/*
 * Checks how sounds requested by the engine become parameter values. The engine leaves a number in
 * one of its pending requests; pushEngineRequests, called here by hand in place of the timer,
 * writes the matching parameters and sets the request back to 0. The next rendered block then
 * carries the parameters into the engine's settings. The order of push and block therefore decides
 * which side is up to date, and the tests step through it, ending with a project restored before
 * the first push.
 */
#include "processor/ProcessorFixture.h"

#include "engine/StyleSoundRequest.h"

#include <gtest/gtest.h>

using namespace korvelle;
using korvelle::testing::ProcessorFixture;

namespace
{
    // Joins the test class and the instrument fixture, so test bodies can call setParam, block and
    // engine directly.
    struct TimerRequests : ::testing::Test, ProcessorFixture
    {
        // Gives the value in the parameter's own units, such as 4 for the fifth kit, and not
        // scaled to the range 0 to 1.
        float param (const char* id) { return processor->getParameterTree().getRawParameterValue (id)->load(); }
    };
}

TEST_F (TimerRequests, StyleSoundsGoToTheParametersOnce)
{
    // The acid sound, kit, bass sound, mood and swing come from the first
    // style, the lead sound from the second.
    const StyleDef& a = kStyles[11]; // WARPED FUNK
    const StyleDef& b = kStyles[4];  // BREAKCORE
    // Both style numbers travel in one stored value, so they are taken together. Zero means that
    // nothing is waiting.
    engine().requests.styleSoundPending.store (packStyleSounds (11, 4));

    processor->pushEngineRequests();
    EXPECT_EQ (0, engine().requests.styleSoundPending.load());
    const char* acidIds[5] = { "acidCut", "acidRes", "acidEnv", "acidDec", "acidDrive" };
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (a.acidSound[i], param (acidIds[i]), 1e-6f) << acidIds[i];
    EXPECT_EQ ((float) a.kitIndex, param ("kit"));
    EXPECT_EQ ((float) a.bassModeIndex, param ("bassMode"));
    EXPECT_EQ ((float) a.moodIndex, param ("mood"));
    EXPECT_EQ ((float) b.leadModeIndex, param ("leadMode"));
    // Tests the test data: if both styles had the same lead mode, the line above would pass even
    // with the wrong style.
    EXPECT_NE (a.leadModeIndex, b.leadModeIndex) << "the pair must tell the two styles apart";
    EXPECT_NEAR (a.swingAmount, param ("swing"), 1e-6f);

    // Changes the kit by hand, so a second application of the old request would show.
    setParam ("kit", 0.0f);
    processor->pushEngineRequests();
    EXPECT_EQ (0.0f, param ("kit")) << "a request is applied exactly once";

    block();
    EXPECT_EQ (a.moodIndex, engine().settings.mood) << "reaches the engine at the next block";
}

TEST_F (TimerRequests, NewSoundCodesByRange)
{
    // The range gives the parameter and the offset in it gives the value: 103 - 100 is bass mode 3
    // and 206 - 200 is lead mode 6. Kits start at 1, so 5 is kit 4, because 0 stands for no
    // request.
    struct Case { int code; const char* id; float value; };
    for (const auto& c : { Case { 1, "kit", 0 }, Case { 5, "kit", 4 }, Case { 100, "bassMode", 0 },
                           Case { 103, "bassMode", 3 }, Case { 200, "leadMode", 0 }, Case { 206, "leadMode", 6 } })
    {
        engine().requests.soundRequest.store (c.code);
        processor->pushEngineRequests();
        EXPECT_EQ (c.value, param (c.id)) << c.code;
        EXPECT_EQ (0, engine().requests.soundRequest.load());
    }
}

TEST_F (TimerRequests, NewAcidSoundIsDrawnFromTheCode)
{
    float first[4] {};
    for (int round = 0; round < 2; ++round)
    {
        // Both values lie outside what can be drawn, so the range checks below fail if the request
        // is not applied. They are reset in the second round too, so equal results cannot be
        // leftovers.
        setParam ("acidCut", 0.0f);
        setParam ("acidWave", 0.5f);
        engine().requests.soundRequest.store (4242);
        processor->pushEngineRequests();
        const float now[4] = { param ("acidCut"), param ("acidRes"), param ("acidEnv"), param ("acidWave") };
        EXPECT_GE (now[0], 0.15f); EXPECT_LE (now[0], 0.5f);
        EXPECT_GE (now[1], 0.55f); EXPECT_LE (now[1], 0.95f);
        EXPECT_GE (now[2], 0.4f);  EXPECT_LE (now[2], 0.9f);
        EXPECT_TRUE (now[3] == 0.0f || now[3] == 1.0f);
        if (round == 0)
            std::copy (now, now + 4, first);
        else
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ (first[i], now[i]) << "the same code gives the same sound";
    }

    // The draws follow the framework's generator seeded with code * 7919.
    juce::Random random ((juce::int64) 4242 * 7919);
    // Fixes the order of the draws as well: acidCut has to use the first number, scaled from 0..1
    // to 0.15..0.5. Drawing something else before it would change the sound a code stands for.
    EXPECT_NEAR (random.nextFloat() * 0.35f + 0.15f, first[0], 1e-6f);
}

TEST_F (TimerRequests, UnknownParameterIdsAreSkipped)
{
    processor->setParameterById ("noSuchParameter", 0.5f);
    // A known id after the unknown one shows that the call still works.
    processor->setParameterById ("key", 4.0f);
    EXPECT_EQ (4.0f, param ("key"));
}

TEST_F (TimerRequests, SummonProposesTheStyleSoundsItPicked)
{
    setParam ("styleA", 8.0f); // DARK ELECTRO alone
    setParam ("fusion", 0.0f);
    processor->pushEngineRequests(); // the first generation's request, out of the way
    block();
    engine().postCommand (CommandKind::Summon, 17);
    block();
    // Checked before the push, while the parameter has not yet received the style's mood, so the
    // engine must have set it during the generation.
    EXPECT_EQ (kStyles[8].moodIndex, engine().settings.mood) << "the generation used the style's mood at once";

    processor->pushEngineRequests();
    EXPECT_EQ ((float) kStyles[8].kitIndex, param ("kit"));
    EXPECT_EQ ((float) kStyles[8].bassModeIndex, param ("bassMode"));
    EXPECT_EQ ((float) kStyles[8].leadModeIndex, param ("leadMode"));
    EXPECT_EQ ((float) kStyles[8].moodIndex, param ("mood"));
    EXPECT_NEAR (kStyles[8].acidSound[1], param ("acidRes"), 1e-6f);

    // This block reads the mood from the parameter again. Had the push not written it there, the
    // engine would fall back to the old mood.
    block();
    EXPECT_EQ (kStyles[8].moodIndex, engine().settings.mood) << "from now on the parameter agrees";
}

TEST (TimerRequestsOnRestore, RestoredParametersOutliveTheFirstGeneration)
{
    // A host prepares a new instance, then restores a project into it before
    // the timer has run: the first pattern's style sounds must not overwrite it.
    KorvelleProcessor saved;
    saved.setParameterById ("kit", 2.0f);
    saved.setParameterById ("acidCut", 0.9f);
    saved.setParameterById ("leadMode", 6.0f);
    juce::MemoryBlock state;
    saved.getStateInformation (state);

    KorvelleProcessor restored;
    restored.prepareToPlay (48000.0, 256);
    // A request still waiting here would be applied by the push after the restore and replace the
    // project's kit, acid and lead sounds.
    EXPECT_EQ (0, restored.getEngine().requests.styleSoundPending.load()) << "its sounds were set at construction";
    restored.setStateInformation (state.getData(), (int) state.getSize());
    // Stands for the timer's first run, which comes after the restore.
    restored.pushEngineRequests();

    auto value = [&] (const char* id) { return restored.getParameterTree().getRawParameterValue (id)->load(); };
    EXPECT_EQ (2.0f, value ("kit"));
    EXPECT_NEAR (0.9f, value ("acidCut"), 1e-6f);
    EXPECT_EQ (6.0f, value ("leadMode"));
}
