#include "processor/ProcessorFixture.h"

#include "generate/StyleDef.h"

#include <gtest/gtest.h>

using namespace korvelle;
using korvelle::testing::ProcessorFixture;

namespace
{
    struct TimerRequests : ::testing::Test, ProcessorFixture
    {
        float param (const char* id) { return processor->getParameterTree().getRawParameterValue (id)->load(); }
    };

    StyleDef makeStyle (int mood, int kit, int bassMode, int leadMode, float swing, std::array<float, 5> acid)
    {
        StyleDef s {};
        s.shortName = "T";
        s.longName = "TEST";
        s.moodIndex = mood;
        s.kitIndex = kit;
        s.bassModeIndex = bassMode;
        s.leadModeIndex = leadMode;
        s.swingAmount = swing;
        for (int i = 0; i < 5; ++i)
            s.acidSound[i] = acid[(size_t) i];
        return s;
    }
}

TEST_F (TimerRequests, StyleSoundsGoToTheParametersOnce)
{
    const StyleDef a = makeStyle (6, 3, 2, 5, 0.22f, { 0.3f, 0.8f, 0.7f, 0.45f, 0.6f });
    const StyleDef b = makeStyle (0, 1, 4, 2, 0.0f, { 0.1f, 0.1f, 0.1f, 0.1f, 0.1f });
    engine().styleSoundA = &a;
    engine().styleSoundB = &b;
    engine().styleSoundPending.store (true);

    processor->pushEngineRequests();
    EXPECT_FALSE (engine().styleSoundPending.load());
    EXPECT_NEAR (0.3f, param ("acidCut"), 1e-6f);
    EXPECT_NEAR (0.8f, param ("acidRes"), 1e-6f);
    EXPECT_NEAR (0.7f, param ("acidEnv"), 1e-6f);
    EXPECT_NEAR (0.45f, param ("acidDec"), 1e-6f);
    EXPECT_NEAR (0.6f, param ("acidDrive"), 1e-6f);
    EXPECT_EQ (3.0f, param ("kit"));
    EXPECT_EQ (2.0f, param ("bassMode"));
    EXPECT_EQ (6.0f, param ("mood"));
    EXPECT_EQ (2.0f, param ("leadMode")) << "the lead sound comes from the second style";
    EXPECT_NEAR (0.22f, param ("swing"), 1e-6f);

    setParam ("kit", 0.0f);
    processor->pushEngineRequests();
    EXPECT_EQ (0.0f, param ("kit")) << "a request is applied exactly once";

    block();
    EXPECT_EQ (6, engine().settings.mood) << "reaches the engine at the next block";
}

TEST_F (TimerRequests, NewSoundCodesByRange)
{
    struct Case { int code; const char* id; float value; };
    for (const auto& c : { Case { 1, "kit", 0 }, Case { 5, "kit", 4 }, Case { 100, "bassMode", 0 },
                           Case { 103, "bassMode", 3 }, Case { 200, "leadMode", 0 }, Case { 206, "leadMode", 6 } })
    {
        engine().soundRequest.store (c.code);
        processor->pushEngineRequests();
        EXPECT_EQ (c.value, param (c.id)) << c.code;
        EXPECT_EQ (0, engine().soundRequest.load());
    }
}

TEST_F (TimerRequests, NewAcidSoundIsDrawnFromTheCode)
{
    float first[4] {};
    for (int round = 0; round < 2; ++round)
    {
        setParam ("acidCut", 0.0f);
        setParam ("acidWave", 0.5f);
        engine().soundRequest.store (4242);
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
    EXPECT_NEAR (random.nextFloat() * 0.35f + 0.15f, first[0], 1e-6f);
}

TEST_F (TimerRequests, UnknownParameterIdsAreSkipped)
{
    processor->setParameterById ("noSuchParameter", 0.5f);
    processor->setParameterById ("key", 4.0f);
    EXPECT_EQ (4.0f, param ("key"));
}
