// Values that are no number, from a host, a saved state or a pattern, never
// reach the engine: the instrument keeps sounding.
#include "processor/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>

using namespace korvelle;
using korvelle::testing::ProcessorFixture;

namespace
{
    // Each test gets its own instrument, already playing, because gtest builds a new fixture
    // object for every TEST_F. The tests use the members of ProcessorFixture directly through the
    // second base.
    struct NonFiniteInput : ::testing::Test, ProcessorFixture
    {
        NonFiniteInput()
        {
            processor->pushEngineRequests();
            engine().postCommand (CommandKind::PlayStop);
            block();
            // With both effects half mixed in, what the echo and the reverb put out is part of the
            // samples that expectSounding checks.
            setParam ("echoMix", 0.5f);
            setParam ("revMix", 0.5f);
        }

        // Blocks of a playing pattern: every sample a number, and something heard.
        void expectSounding (const juce::String& what, int blocks = 40)
        {
            // The peak is taken over all blocks and both channels, so quiet stretches are fine as
            // long as one sample exceeds 0.001, about -60 dB. The finite check comes first in the
            // loop, so no NaN gets into the maximum.
            float loudest = 0.0f;
            for (int b = 0; b < blocks; ++b)
            {
                block();
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                    {
                        const float x = buffer.getSample (ch, i);
                        ASSERT_TRUE (std::isfinite (x)) << what;
                        loudest = std::max (loudest, std::abs (x));
                    }
            }
            EXPECT_GT (loudest, 0.001f) << what << ": silent";
        }

        // What a host does with automation: the value, then the listeners.
        void hostSets (juce::AudioProcessorParameter& p, float normalised)
        {
            // setValue alone tells no listener, so the message is sent separately. It carries the
            // raw number given here, which means that listeners are handed the NaN or infinity
            // even when the parameter itself has refused it.
            p.setValue (normalised);
            p.sendValueChangedMessageToListeners (normalised);
        }

        juce::MemoryBlock state()
        {
            juce::MemoryBlock block;
            processor->getStateInformation (block);
            return block;
        }

        void load (const juce::MemoryBlock& block) { processor->setStateInformation (block.getData(), (int) block.getSize()); }
    };
}

TEST_F (NonFiniteInput, AHostsNonNumberLeavesEveryParameterAsItWas)
{
    const float values[] = { std::numeric_limits<float>::quiet_NaN(), INFINITY, -INFINITY };
    const auto& params = processor->getParameters();
    for (int i = 0; i < kNumParams; ++i)
    {
        auto& p = *params[i];
        for (const float bad : values)
        {
            // Read again before each bad value, so a failure is reported for the value that caused
            // it and not for the ones after it.
            const float before = p.getValue();
            hostSets (p, bad);
            // NaN equals nothing, itself included, so this comparison also fails if the parameter
            // has become NaN.
            EXPECT_EQ (before, p.getValue()) << kParamDefs[i].id << " after " << bad;
            // The parameter tree keeps its own copy of the value in real units, which could go
            // wrong while the normalised one stays right.
            EXPECT_TRUE (std::isfinite (processor->getParameterTree().getRawParameterValue (kParamDefs[i].id)->load()))
                << kParamDefs[i].id;
        }
    }
    expectSounding ("after a non-number for every parameter");
}

TEST_F (NonFiniteInput, AStatesNonNumberKeepsThatParametersValue)
{
    setParam ("echoMix", 0.3f);
    setParam ("acidCut", 0.6f);
    auto xml = juce::AudioProcessor::getXmlFromBinary (state().getData(), (int) state().getSize());
    ASSERT_NE (nullptr, xml);
    // Three entries are changed in one state: nan over 0.3, a good 0.4 over 0.6, and inf over a
    // drive this test never set. The middle one shows that a bad neighbour does not make the load
    // drop the good entries.
    xml->getChildByAttribute ("id", "echoMix")->setAttribute ("value", "nan");
    xml->getChildByAttribute ("id", "acidCut")->setAttribute ("value", "0.4");
    xml->getChildByAttribute ("id", "drive")->setAttribute ("value", "inf");
    // Read before the load, because the expected result is whatever the instrument held at that
    // moment.
    const float driveBefore = processor->getParameterTree().getRawParameterValue ("drive")->load();
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);

    load (block);
    auto raw = [&] (const char* id) { return processor->getParameterTree().getRawParameterValue (id)->load(); };
    EXPECT_NEAR (0.3f, raw ("echoMix"), 1e-6f) << "kept";
    EXPECT_NEAR (0.4f, raw ("acidCut"), 1e-6f) << "the rest of the block loads";
    EXPECT_EQ (driveBefore, raw ("drive"));
    expectSounding ("after a state holding nan");
}

TEST_F (NonFiniteInput, APatternsTempoThatIsNoNumberPlaysAndIsKept)
{
    // Two tempos are no finite number, and two are finite but far out of range. All four must give
    // a transport tempo from 30 to 999, but only the first two have a fixed outcome, 128.
    for (const float tempo : { std::numeric_limits<float>::quiet_NaN(), INFINITY, -300.0f, 1.0e30f })
    {
        // A saved pattern and a scene, both with the tempo, loaded as a state.
        Pattern bad = engine().pattern;
        // Only the tempo is spoiled; the notes stay those of the playing pattern, so there is
        // still something to hear.
        bad.tempo = tempo;
        auto xml = juce::AudioProcessor::getXmlFromBinary (state().getData(), (int) state().getSize());
        juce::MemoryBlock bytes (&bad, sizeof (Pattern));
        xml->setAttribute ("pattern", bytes.toBase64Encoding());
        juce::MemoryBlock scenes (sizeof (Pattern) * 8);
        // Eight patterns lie one after another, scene s starting at s times the size of a Pattern.
        // All get the bad tempo, and the eight ones in scenesUsed mark every slot as filled.
        for (int s = 0; s < 8; ++s)
            scenes.copyFrom (&bad, s * (int) sizeof (Pattern), sizeof (Pattern));
        xml->setAttribute ("scenes", scenes.toBase64Encoding());
        xml->setAttribute ("scenesUsed", "11111111");
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
        load (block);
        // The tempo now has two ways in: the loaded pattern, and scene 3 when it is taken up
        // during play.
        engine().postCommand (CommandKind::QueueScene, 3);

        expectSounding ("tempo " + juce::String (tempo));
        EXPECT_TRUE (std::isfinite (engine().transport.tempo));
        EXPECT_GE (engine().transport.tempo, 30.0f);
        EXPECT_LE (engine().transport.tempo, 999.0f);
        // Correction belongs to the transport, not to the stored data: the scene must still match
        // the spoiled pattern byte for byte, bad tempo included.
        EXPECT_EQ (0, std::memcmp (bytes.getData(), &engine().scenes.patterns[3], sizeof (Pattern))) << "the scene keeps its bytes";
        if (! std::isfinite (tempo))
        {
            EXPECT_EQ (128.0f, engine().transport.tempo);
        }
    }
}

TEST_F (NonFiniteInput, AHostTempoThatIsNoNumberPlaysAtTheDefault)
{
    // A host that says it is playing but gives NaN as its tempo, so the position is present and
    // only one field in it is bad.
    struct Head : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (std::numeric_limits<double>::quiet_NaN());
            info.setIsPlaying (true);
            return info;
        }
    } head;
    processor->setPlayHead (&head);
    expectSounding ("host tempo nan");
    EXPECT_EQ (128.0f, engine().transport.tempo);
    // The play head is a local object and the processor belongs to the fixture, which outlives the
    // test body, so the pointer has to be cleared before the head goes.
    processor->setPlayHead (nullptr);
}

TEST_F (NonFiniteInput, EveryParameterReadsBackWhatTheStateHolds)
{
    // Scale Lock stored as 1; the host leaves the toggle at 0.59 before loading.
    setParam ("scaleLock", 1.0f);
    setParam ("kit", 2.0f);
    const auto saved = state();
    // The expected values are the normalised ones read straight after saving, so the comparison at
    // the end can be exact.
    std::vector<float> expected;
    for (auto* p : processor->getParameters())
        expected.push_back (p->getValue());

    // Random values move the parameters away from the saved state, so a load that skipped one
    // would show up.
    juce::Random random (1214);
    for (auto* p : processor->getParameters())
        hostSets (*p, random.nextFloat());
    // 0.59 counts as on, just like the saved 1. A load that compared only on and off would see no
    // difference and leave 0.59 in place, and the exact comparison below would fail.
    hostSets (*processor->getParameters()[paramIndex ("scaleLock")], 0.59f);
    load (saved);
    for (int i = 0; i < kNumParams; ++i)
        EXPECT_EQ (expected[(size_t) i], processor->getParameters()[i]->getValue()) << kParamDefs[i].id;
}

namespace
{
    // A host as the framework's wrappers make it: what the instrument
    // announces while the host's own change is being delivered is dropped.
    struct HostThatDropsInnerAnnouncements : juce::AudioProcessorListener
    {
        // Set by the test around hostSets, to mark the time in which announcements are lost.
        bool insideOwnChange = false;
        // The last value announced outside the host's own change, by parameter index.
        std::map<int, float> shown;

        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            if (! insideOwnChange)
                shown[index] = value;
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    };
}

TEST_F (NonFiniteInput, TheHostLearnsTheCorrectedValueAfterItsChange)
{
    HostThatDropsInnerAnnouncements host;
    processor->addListener (&host);
    const auto& params = processor->getParameters();
    for (int i = 0; i < kNumParams; ++i)
    {
        auto& p = *params[i];
        const float good = p.getValue();
        // NaN stands for nothing announced yet. It equals no value, so the check below passes only
        // if the instrument has sent the good value after the host's change ended.
        host.shown[i] = std::numeric_limits<float>::quiet_NaN();
        host.insideOwnChange = true;
        hostSets (p, INFINITY);
        host.insideOwnChange = false;
        processor->pushEngineRequests(); // the timer's next tick
        ASSERT_EQ (1u, host.shown.count (i));
        EXPECT_EQ (good, host.shown[i]) << kParamDefs[i].id << ": the host shows what the instrument holds";
    }
    // The listener is a local object and would be gone before the processor, so it is taken off
    // first.
    processor->removeListener (&host);
}

TEST_F (NonFiniteInput, ValueTextsNameValuesTheInstrumentCanHold)
{
    for (const auto& def : kParamDefs)
        for (const float bad : { std::numeric_limits<float>::quiet_NaN(), INFINITY, -INFINITY, 1.0e30f, -1.0e30f })
        {
            // The huge finite values matter as much as NaN: printed digit by digit, 1e30 would run
            // to 31 characters. The limit of 16 leaves room for a long genuine text such as
            // HIGH-PASS 100%, which has 14.
            const auto text = paramValueToText (def.id, def.min, def.max, bad);
            EXPECT_EQ (std::string::npos, text.find ("nan")) << def.id;
            EXPECT_EQ (std::string::npos, text.find ("inf")) << def.id;
            EXPECT_LE (text.size(), 16u) << def.id << ": " << text;
        }
}
