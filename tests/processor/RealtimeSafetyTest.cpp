/*
 * Runs the audio callback inside an AllocationScope and expects a count of zero. MIDI, buffers and
 * the prepared processor are made first, because building them allocates; the scope opens just
 * before the callback runs. One test drives 600 busy blocks in three channel layouts, another
 * sends block sizes the processor was not prepared for. A small test of the counter itself gives
 * those zeros their meaning.
 */
#include "processor/ProcessorFixture.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

using namespace korvelle;

namespace
{
    // A busy stream of everything the audio callback handles: keys on every
    // target, pads, bend, wheel, all-notes-off.
    std::vector<juce::MidiBuffer> busyMidi (int blocks)
    {
        std::vector<juce::MidiBuffer> out ((size_t) blocks);
        // The fixed seed gives the same stream on every run and for each channel layout, so a
        // failure can be repeated.
        juce::Random random (7);
        for (int b = 0; b < blocks; ++b)
        {
            // Room is reserved now because the processor writes its own notes into this buffer,
            // and growing it during the callback would count as an allocation.
            auto& m = out[(size_t) b];
            // As a host prepares the buffer it hands the plug-in (the VST3 wrapper's size).
            m.ensureSize (2048);
            for (int e = 0; e < 6; ++e)
            {
                // Notes run from 24 to 103. The six events sit 37 samples apart, from 0 to 185, so
                // they all fall inside a 256-sample block.
                const int note = 24 + random.nextInt (80);
                switch (random.nextInt (7))
                {
                    case 0: m.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) (1 + random.nextInt (127))), e * 37); break;
                    case 1: m.addEvent (juce::MidiMessage::noteOff (1, note), e * 37); break;
                    case 2: m.addEvent (juce::MidiMessage::noteOn (10 + random.nextInt (2), 36 + random.nextInt (8), (juce::uint8) 100), e * 37); break;
                    case 3: m.addEvent (juce::MidiMessage::noteOff (10 + random.nextInt (2), 36 + random.nextInt (8)), e * 37); break;
                    case 4: m.addEvent (juce::MidiMessage::pitchWheel (1, random.nextInt (16384)), e * 37); break;
                    case 5: m.addEvent (juce::MidiMessage::controllerEvent (1, 1, random.nextInt (128)), e * 37); break;
                    default: m.addEvent (juce::MidiMessage::controllerEvent (1, random.nextBool() ? 120 : 123, 0), e * 37); break;
                }
            }
            // Twelve of the 600 blocks get a long message. JUCE keeps one of this size on the
            // heap, so a callback that copied it into a MidiMessage would be counted.
            if (b % 50 == 0)
            {
                const juce::uint8 sysex[40] {};
                m.addEvent (juce::MidiMessage::createSysExMessage (sysex, (int) sizeof sysex), 10);
            }
        }
        return out;
    }

    // Posts commands and runs one callback per MIDI buffer. Each buffer is processed in place and
    // afterwards holds what the processor sent, which the caller reads. The periods are different
    // primes, so the commands keep meeting in new combinations, and block 0 posts all of them.
    void exercise (KorvelleProcessor& processor, juce::AudioBuffer<float>& buffer, std::vector<juce::MidiBuffer>& midi)
    {
        auto& engine = processor.getEngine();
        for (size_t b = 0; b < midi.size(); ++b)
        {
            const int k = (int) b;
            engine.postCommand (CommandKind::EditStep, k % 4, k, k % 8);
            if (k % 7 == 0) engine.postCommand (CommandKind::QueueScene, k % 8);
            if (k % 11 == 0) engine.postCommand (CommandKind::StoreScene, k % 8);
            if (k % 5 == 0) engine.postCommand (CommandKind::Undo);
            if (k % 13 == 0) engine.postCommand (CommandKind::Redo);
            if (k % 17 == 0) engine.postCommand (CommandKind::PlayStop);
            if (k % 3 == 0) engine.postCommand (CommandKind::Pad, k % 8, k % 2);
            if (k % 19 == 0) engine.postCommand (CommandKind::Summon, k);
            // Every generation command, with the styles moving under it.
            engine.postCommand (static_cast<CommandKind> (2 + k % 7), k % 9);
            if (k % 29 == 0) processor.setParameterById ("styleA", (float) (k % 15));
            // Stored on every block: true on each 23rd and false on the rest, so the setting goes
            // on for a single block and off again.
            engine.settings.keysTranspose.store (k % 23 == 0);
            processor.processBlock (buffer, midi[b]);
        }
    }
}

TEST (RealtimeSafety, CounterSeesAllocations)
{
    korvelle::testing::AllocationScope scope;
    // Two allocations, one for the vector object and one for its ten ints. The delete must not add
    // to the count.
    auto* p = new std::vector<int> (10);
    delete p;
    EXPECT_EQ (2u, scope.count());
}

TEST (RealtimeSafety, AudioCallbackNeverAllocates)
{
    // Stereo, mono, and mono beside every part on a bus of its own.
    for (int channels : { 2, 1, 9 })
    {
        korvelle::testing::ProcessorFixture f;
        if (channels != 2)
        {
            // For one channel only the main bus changes, as the loop's condition stops it at once.
            // For nine, the four part buses become stereo as well: 1 + 4 * 2 = 9.
            auto layout = f.processor->getBusesLayout();
            layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
            for (int part = 1; part < layout.outputBuses.size() && channels > 1; ++part)
                layout.outputBuses.getReference (part) = juce::AudioChannelSet::stereo();
            ASSERT_TRUE (f.processor->setBusesLayout (layout));
            // Has to follow the layout change and come before the scope opens, since preparing may
            // allocate.
            f.processor->prepareToPlay (f.kRate, f.kBlock);
        }
        ASSERT_EQ (channels, f.processor->getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, f.kBlock);
        auto midi = busyMidi (600);

        korvelle::testing::AllocationScope scope;
        exercise (*f.processor, buffer, midi);
        EXPECT_EQ (0u, scope.count()) << channels << " channel(s)";

        // The pattern's notes went out too (no key comes in on channel 2).
        int acidNotesSent = 0;
        // Runs after the count has been read, so copying messages out of the buffers cannot spoil
        // the result. A callback that played nothing would also allocate nothing, so notes on
        // channel 2 prove that the pattern really ran.
        for (const auto& m : midi)
            for (const auto event : m)
                acidNotesSent += event.getMessage().isNoteOn() && event.getMessage().getChannel() == 2 ? 1 : 0;
        EXPECT_GT (acidNotesSent, 0);
    }
}

TEST (RealtimeSafety, OversizedAndEmptyBlocksNeverAllocate)
{
    korvelle::testing::ProcessorFixture f;
    auto layout = f.processor->getBusesLayout();
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    ASSERT_TRUE (f.processor->setBusesLayout (layout));
    // Prepared for 64 samples but then handed 20000, more than 312 times as many, so a callback
    // that enlarged its buffers to fit would be caught. The empty block follows on the same
    // processor.
    f.processor->prepareToPlay (f.kRate, 64);

    juce::AudioBuffer<float> big (1, 20000), empty (1, 0);
    juce::MidiBuffer midi;
    korvelle::testing::AllocationScope scope;
    f.processor->processBlock (big, midi);
    f.processor->processBlock (empty, midi);
    EXPECT_EQ (0u, scope.count());
}
