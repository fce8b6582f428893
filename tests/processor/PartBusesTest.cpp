// The parts' own outputs as a host's mixer sees them: which layouts the
// processor takes, and what each enabled bus carries.
#include "processor/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace korvelle::testing
{

namespace
{
    using Set = juce::AudioChannelSet;

    // The main bus goes in first, then the parts in the order given, so a layout has 1 +
    // parts.size() output buses and no input. A list of three or five parts gives the wrong bus
    // count on purpose in the cases below.
    juce::AudioProcessor::BusesLayout layoutOf (Set main, std::vector<Set> parts)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (main);
        for (const auto& part : parts)
            layout.outputBuses.add (part);
        return layout;
    }

    double rmsOf (const juce::AudioBuffer<float>& b, int channel)
    {
        return b.getRMSLevel (channel, 0, b.getNumSamples());
    }
}

TEST (PartBuses, TheMainOutputThenOneDisabledStereoBusPerPart)
{
    KorvelleProcessor processor;
    ASSERT_EQ (5, processor.getBusCount (false));
    EXPECT_EQ (0, processor.getBusCount (true));
    const char* names[] = { "Output", "Drums", "Acid", "Bass", "Lead" };
    for (int b = 0; b < 5; ++b)
    {
        const auto* bus = processor.getBus (false, b);
        EXPECT_EQ (juce::String (names[b]), bus->getName());
        EXPECT_EQ (b == 0, bus->isEnabledByDefault()) << names[b];
        EXPECT_EQ (b == 0, bus->isEnabled()) << names[b];
        EXPECT_EQ (Set::stereo(), bus->getDefaultLayout()) << names[b];
    }
    // Disabled buses add no channels to the total, so the stereo main alone makes up these two.
    EXPECT_EQ (2, processor.getTotalNumOutputChannels());
}

TEST (PartBuses, LayoutsAcceptedAndRefused)
{
    const Set off = Set::disabled(), st = Set::stereo(), mono = Set::mono();
    struct Case
    {
        const char* what;
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
    } cases[] = {
        { "stereo main alone", layoutOf (st, { off, off, off, off }), true },
        { "mono main alone", layoutOf (mono, { off, off, off, off }), true },
        { "stereo main, every part", layoutOf (st, { st, st, st, st }), true },
        { "mono main, acid and lead", layoutOf (mono, { off, st, off, st }), true },
        { "main disabled", layoutOf (off, { st, st, st, st }), false },
        { "main in four channels", layoutOf (Set::quadraphonic(), { off, off, off, off }), false },
        { "a mono part", layoutOf (st, { off, off, mono, off }), false },
        { "a part in six channels", layoutOf (st, { Set::create5point1(), off, off, off }), false },
        { "a part missing", layoutOf (st, { st, st, st }), false },
        { "a bus too many", layoutOf (st, { off, off, off, off, st }), false },
    };
    KorvelleProcessor processor;
    for (const auto& c : cases)
        EXPECT_EQ (c.accepted, processor.isBusesLayoutSupported (c.layout)) << c.what;

    // Same outputs as the first accepted row, so the added input bus is the only thing that can
    // cause the refusal.
    auto withInput = layoutOf (st, { off, off, off, off });
    withInput.inputBuses.add (st);
    EXPECT_FALSE (processor.isBusesLayoutSupported (withInput));
}

// Through the audio callback, with MIDI splitting the block so every piece
// lands at its own place: an enabled part's bus carries that part on both
// sides, and the main output is exactly the mix without it.
TEST (PartBuses, EachPartAloneOnItsBus)
{
    // Renders 200 blocks from a new processor into out. separate is the part given its own stereo
    // bus and silenced the part whose level is set to zero; -1 means none. The result comes back
    // through out because ASSERT_TRUE needs a function returning void, and a failure there leaves
    // only the lambda.
    const auto play = [] (int separate, int silenced, bool split, juce::AudioBuffer<float>& out) {
        ProcessorFixture f;
        std::vector<Set> parts (kNumTracks, Set::disabled());
        if (separate >= 0)
            parts[(size_t) separate] = Set::stereo();
        ASSERT_TRUE (f.processor->setBusesLayout (layoutOf (Set::stereo(), parts)));
        // The fixture was already prepared with its default layout, so the processor is prepared
        // again once the buses have changed.
        f.processor->prepareToPlay (f.kRate, f.kBlock);
        // The effects' returns off: what a part sends them never reaches the main output.
        f.setParam ("echoMix", 0.0f);
        f.setParam ("revMix", 0.0f);
        const char* levels[] = { "drumVol", "acidVol", "bassVol", "leadVol" };
        if (silenced >= 0)
            f.setParam (levels[silenced], 0.0f);
        f.engine().postCommand (CommandKind::PlayStop);

        // Two channels with every part disabled, four with one enabled. Disabled buses take none,
        // so whichever part is separate lands on channels 2 and 3, after the main pair.
        const int channels = f.processor->getTotalNumOutputChannels();
        juce::AudioBuffer<float> block (channels, f.kBlock);
        out.setSize (channels, f.kBlock * 200);
        for (int b = 0; b < 200; ++b)
        {
            // The middle event moves from sample 37 to 136 as b advances, so the cut falls at
            // changing places. It stays between the events at 1 and 200, and all three lie inside
            // the 256-sample block.
            juce::MidiBuffer midi;
            // Events the instrument ignores split the block: each piece must
            // land in its place on every bus.
            if (split)
                for (int at : { 1, 37 + b % 100, 200 })
                    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 64), at);
            // The buffer is reused, so without this each call would be handed the previous block's
            // output.
            block.clear();
            f.processor->processBlock (block, midi);
            for (int c = 0; c < channels; ++c)
                out.copyFrom (c, b * f.kBlock, block, c, 0, f.kBlock);
        }
    };

    for (int t = 0; t < kNumTracks; ++t)
    {
        SCOPED_TRACE (t);
        // Three renders of the same music: part t on its own bus with split blocks, the same with
        // whole blocks, and part t silenced with no part bus enabled.
        juce::AudioBuffer<float> apart, unsplit, without;
        play (t, -1, true, apart);
        play (t, -1, false, unsplit);
        play (-1, t, true, without);
        // If play gave up early its buffer has no channels, and this stops the test before the
        // loop reads samples from it.
        ASSERT_EQ (4, apart.getNumChannels());
        ASSERT_EQ (2, without.getNumChannels());
        // Two silent channels would also compare equal below, so the part must first be shown to
        // sound.
        EXPECT_GT (rmsOf (apart, 2), 1e-3);
        // Mismatches are counted and checked once at the end, since a failing expectation per
        // sample could print many thousands of lines. The comparison is exact, with no tolerance
        // for rounding.
        int differing = 0;
        for (int i = 0; i < apart.getNumSamples(); ++i)
        {
            differing += apart.getSample (2, i) != apart.getSample (3, i) ? 1 : 0;
            differing += apart.getSample (2, i) != unsplit.getSample (2, i) ? 1 : 0;
            for (int c = 0; c < 2; ++c)
                differing += apart.getSample (c, i) != without.getSample (c, i) ? 1 : 0;
        }
        EXPECT_EQ (0, differing);
    }
}

TEST (PartBuses, AMonoMainKeepsItsAverageBesideThePartBuses)
{
    ProcessorFixture f;
    const Set st = Set::stereo();
    ASSERT_TRUE (f.processor->setBusesLayout (layoutOf (Set::mono(), { st, st, st, st })));
    f.processor->prepareToPlay (f.kRate, f.kBlock);
    f.engine().postCommand (CommandKind::PlayStop);
    // One mono main channel plus four stereo parts: 1 + 4 * 2 = 9. Channel 0 is the main output
    // and 1 to 8 are the parts.
    ASSERT_EQ (9, f.processor->getTotalNumOutputChannels());
    juce::AudioBuffer<float> block (9, f.kBlock);
    double parts = 0.0, mainLevel = 0.0;
    for (int b = 0; b < 200; ++b)
    {
        juce::MidiBuffer midi;
        f.processor->processBlock (block, midi);
        for (int c = 1; c < 9; ++c)
            parts += rmsOf (block, c);
        mainLevel += rmsOf (block, 0);
        for (int i = 0; i < f.kBlock; ++i)
            ASSERT_TRUE (std::isfinite (block.getSample (0, i)));
    }
    // These are sums over the run, not levels. parts adds 200 * 8 = 1600 RMS values, so 0.1 asks
    // for an average of only about 0.00006; mainLevel adds 200.
    EXPECT_GT (parts, 0.1);
    EXPECT_GT (mainLevel, 1e-4); // the echo and the reverb stay on the main output
}

} // namespace korvelle::testing
