// A host saves the instrument's state with its project and gives it to a new
// instance when the project opens: the same in every plug-in format.
#include "host/HostTesting.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <memory>

using namespace korvelle::testing;

namespace
{
    struct StateRoundTrip : HostFixture, ::testing::WithParamInterface<Format>
    {
        void SetUp() override { find (GetParam()); }
    };

    // Every value as the host sees it is the same in both (LV2 hosts list the
    // parameters in an order of their own, so they are paired by name).
    bool sameValues (juce::AudioPluginInstance& a, juce::AudioPluginInstance& b)
    {
        for (const char* name : kParamNames)
        {
            const auto* x = byName (a, name);
            const auto* y = byName (b, name);
            if (x == nullptr || y == nullptr || std::abs (x->getValue() - y->getValue()) > 1e-6f)
                return false;
        }
        return true;
    }
}

TEST_P (StateRoundTrip, ThroughASecondInstance)
{
    auto first = load();
    ASSERT_NE (nullptr, first);
    playOnProgram (*first, 9);
    parameterById (*first, "filter").setValueNotifyingHost (0.25f);
    parameterById (*first, "kit").setValueNotifyingHost (1.0f); // the last kit
    parameterById (*first, "key").setValueNotifyingHost (0.0f); // C
    runBlocks (*first, 1); // hosts hand values over with the next block
    juce::MemoryBlock state;
    first->getStateInformation (state);
    ASSERT_GT (state.getSize(), 8u);

    // Another rate and block size: nothing of the state depends on them.
    auto second = load (44100.0, 256);
    ASSERT_NE (nullptr, second);
    second->prepareToPlay (44100.0, 256);
    second->setStateInformation (state.getData(), (int) state.getSize());
    // The host's view of the restored values comes with the blocks and the
    // message loop after the restore.
    EXPECT_TRUE (waitFor ([&] { runBlocks (*second, 1); return sameValues (*first, *second); }, 10000));
    for (const char* name : kParamNames)
    {
        ASSERT_NE (nullptr, byName (*first, name)) << name;
        ASSERT_NE (nullptr, byName (*second, name)) << name;
        EXPECT_NEAR (byName (*first, name)->getValue(), byName (*second, name)->getValue(), 1e-6f) << name;
    }
    juce::MemoryBlock again;
    second->getStateInformation (again);
    EXPECT_EQ (state, again) << "pattern, scenes and preset came back whole";
}

INSTANTIATE_TEST_SUITE_P (EveryFormat, StateRoundTrip, ::testing::Values (Format::vst3, Format::lv2),
                          [] (const ::testing::TestParamInfo<Format>& info) { return info.param == Format::vst3 ? "Vst3" : "Lv2"; });
