/*
 * Drives the processor one block at a time with MIDI events and parameter changes, then checks the
 * engine state, the audio and the MIDI that come out. A queued event has no effect until block()
 * runs, so the tests queue, run a block and then look. Keys go to drums, acid, bass or lead for
 * playTarget 0 to 3, while certain notes on channels 10 and 11 act as pads. Several tests change a
 * setting between a key's press and its release, since the release has to find the voice that the
 * press started.
 */
#include "processor/ProcessorFixture.h"

#include "processor/MidiIntake.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvelle;
using korvelle::testing::ProcessorFixture;

namespace
{
    struct AudioCallback : ::testing::Test, ProcessorFixture
    {
        // Voices in their release stage can still be sounding, so a key that was let go may count
        // here for some blocks.
        int activeLeadVoices()
        {
            int n = 0;
            for (const auto& v : engine().mix.lead.voices)
                n += engine().mix.lead.sounding (v) ? 1 : 0;
            return n;
        }

        // Looks from the highest slot down and returns the first sounding voice's note, or -1 when
        // all are quiet. That is the newest note only while new notes take higher slots than those
        // still sounding.
        float lastLeadNote()
        {
            for (int i = LeadPool::kVoices - 1; i >= 0; --i)
                if (engine().mix.lead.sounding (engine().mix.lead.voices[i]))
                    return engine().mix.lead.voices[i].note;
            return -1.0f;
        }
    };
}

TEST_F (AudioCallback, ModWheelRaisesCutoffWithoutAccumulating)
{
    setParam ("acidCut", 0.5f);
    controller (1, 127);
    block();
    EXPECT_FLOAT_EQ (1.0f, engine().settings.acid.acidCut) << "the wheel takes effect on its sample";
    block();
    EXPECT_FLOAT_EQ (1.0f, engine().settings.acid.acidCut) << "0.5 + 0.6 is capped";
    block();
    EXPECT_FLOAT_EQ (1.0f, engine().settings.acid.acidCut);
    EXPECT_FLOAT_EQ (0.5f, processor->getParameterTree().getRawParameterValue ("acidCut")->load());

    // At the cap a sum that grew from block to block would still read 1, so the wheel goes back to
    // 0 and the cutoff must return to exactly 0.5.
    controller (1, 0);
    block();
    block();
    EXPECT_FLOAT_EQ (0.5f, engine().settings.acid.acidCut);

    setParam ("acidCut", 0.2f);
    // 64 adds 0.6 * 64 / 127, about 0.302, which gives 0.502. Added once more in the second block
    // it would reach about 0.805, still below the cap, so a build-up would show here.
    controller (1, 64);
    block();
    block();
    EXPECT_NEAR (0.2f + 0.6f * 64.0f / 127.0f, engine().settings.acid.acidCut, 1e-6f);
}

TEST_F (AudioCallback, PitchBendRange)
{
    // The bend is (value - 8192) / 8192, so 4096 gives -0.5. The top value 16383 stops just short
    // of 1, because there is one step less above the centre than below it.
    struct Case { int value14; float bend; };
    for (const auto& c : { Case { 0, -1.0f }, Case { 8192, 0.0f }, Case { 16383, 8191.0f / 8192.0f }, Case { 4096, -0.5f } })
    {
        midi.addEvent (juce::MidiMessage::pitchWheel (1, c.value14), 0);
        block();
        EXPECT_FLOAT_EQ (c.bend, engine().settings.lead.pitchBend) << c.value14;
        EXPECT_FLOAT_EQ (c.bend, engine().lastPitchBend);
        block();
        EXPECT_FLOAT_EQ (c.bend, engine().settings.lead.pitchBend) << "kept across blocks";
    }
}

TEST_F (AudioCallback, PadsListenOnChannelsTenAndElevenOnly)
{
    noteOn (10, 38, 100);
    block();
    // The pad index is the note minus 36, so 38 reaches pad 2. Each press flips the mute and a
    // release leaves it alone, which is why the second press below clears it.
    EXPECT_TRUE (engine().pads.muted[2]);
    EXPECT_EQ (0, activeLeadVoices()) << "a pad does not sound";
    EXPECT_EQ (0, engine().keys.held);

    noteOff (10, 38);
    noteOn (11, 38, 1);
    block();
    EXPECT_FALSE (engine().pads.muted[2]) << "velocity is ignored, channel 11 works too";

    noteOn (11, 40, 100);
    block();
    EXPECT_TRUE (engine().pads.fillActive);
    EXPECT_TRUE (engine().pads.padHeld[4]);
    midi.addEvent (juce::MidiMessage::noteOn (11, 40, (juce::uint8) 0), 0); // note-on with velocity 0 releases
    block();
    EXPECT_FALSE (engine().pads.fillActive);

    // Note 38 on channel 1 is a plain key, so mute 2 stays off. With note 44 on channel 10 it
    // makes the two lead voices.
    noteOn (1, 38, 100);
    noteOn (10, 44, 100); // outside the pad notes: a key
    block();
    EXPECT_FALSE (engine().pads.muted[2]);
    EXPECT_EQ (2, activeLeadVoices());
}

TEST_F (AudioCallback, KeysTransposeSetsTransposeAndSoundsNothing)
{
    engine().settings.keysTranspose.store (true);
    noteOn (1, 67, 100);
    block();
    EXPECT_EQ (7, engine().keys.transpose);
    EXPECT_EQ (0, activeLeadVoices());
    EXPECT_EQ (0, engine().keys.held);

    engine().settings.keysTranspose.store (false);
    block();
    EXPECT_EQ (7, engine().keys.transpose) << "kept after the toggle is off";
    noteOn (1, 60, 100);
    block();
    EXPECT_EQ (7, engine().keys.transpose) << "only transpose mode changes it";
}

TEST_F (AudioCallback, ScaleLockSnapsPlayedKeys)
{
    // Key A, mood ACID: A C D E G.
    struct Case { int played; bool lock; int sounding; };
    // The snap goes to the nearest scale note and, at equal distance, to the lower one: 61 is one
    // away from both 60 and 62 and gives 60, while 71 is one from 72 but two from 69.
    const Case cases[] = {
        { 68, true, 67 }, // G# ties between G and A: the lower wins
        { 71, true, 72 }, // B goes to C
        { 69, true, 69 },
        { 61, true, 60 },
        { 68, false, 68 },
    };
    for (const auto& c : cases)
    {
        setParam ("scaleLock", c.lock ? 1.0f : 0.0f);
        block();
        noteOn (1, c.played, 100);
        block();
        EXPECT_EQ ((float) c.sounding, lastLeadNote()) << c.played;
        // The table is indexed by the key as played and holds the note it sounds. A release brings
        // only the played number, such as 68 for a sounding 67.
        EXPECT_EQ (c.sounding, engine().keys.note[c.played]);
        noteOff (1, c.played);
        block();
    }
    EXPECT_EQ (67, snapToScale (68, 9, 1));
}

TEST_F (AudioCallback, DrumKeysPlayTheirVoiceAtTheKeyVelocity)
{
    setParam ("playTarget", 0.0f);
    block();
    noteOn (1, 49, 90); // 49 mod 8 = 1: the snare, whatever the scale lock says
    block();
    const auto& snare = engine().mix.drums.voices[Snare];
    EXPECT_TRUE (snare.active);
    EXPECT_FLOAT_EQ (90.0f / 127.0f, snare.velocity);
    EXPECT_EQ (0, activeLeadVoices());
    float peak = 0.0f;
    for (int i = 0; i < kBlock; ++i)
        peak = std::max (peak, std::abs (buffer.getSample (0, i)));
    EXPECT_GT (peak, 0.01f) << "the hit is audible";
}

TEST_F (AudioCallback, EveryKeyTargetSounds)
{
    setParam ("scaleLock", 0.0f);
    for (int target = 0; target < 4; ++target)
    {
        setParam ("playTarget", (float) target);
        for (int i = 0; i < 40; ++i)
            block(); // let the previous target's note die away
        noteOn (1, target == 0 ? 38 : 57, 110);
        double energy = 0.0;
        for (int b = 0; b < 8; ++b)
        {
            block();
            for (int i = 0; i < kBlock; ++i)
                energy += (double) buffer.getSample (0, i) * buffer.getSample (0, i);
        }
        EXPECT_GT (std::sqrt (energy / (8.0 * kBlock)), 0.01) << "target " << target;
        noteOff (1, target == 0 ? 38 : 57);
        block();
    }
}

TEST_F (AudioCallback, AcidKeysAccentAndLegato)
{
    setParam ("playTarget", 1.0f);
    setParam ("scaleLock", 0.0f);
    block();

    noteOn (1, 57, 108); // 108/127 is just above 0.85
    block();
    const auto& acid = engine().mix.acid;
    EXPECT_EQ (1.0f, acid.gateOpen);
    EXPECT_FLOAT_EQ (engine().settings.acid.acidAcc, acid.accentAmount);
    EXPECT_EQ (0, acid.sliding) << "first key is a fresh note";

    // 107/127 is about 0.843, under the 0.85 accent limit, so this key brings the accent amount to
    // 0 although the key before it was accented.
    noteOn (1, 60, 107);
    block();
    EXPECT_EQ (0.0f, acid.accentAmount);
    EXPECT_EQ (1, acid.sliding) << "a second held key glides";
    EXPECT_EQ (2, engine().keys.held);

    // The gate follows the number of held keys, so it stays open here and closes only when 60 goes
    // up too.
    noteOff (1, 57);
    block();
    EXPECT_EQ (1.0f, acid.gateOpen) << "one key still held";
    noteOff (1, 60);
    block();
    EXPECT_EQ (0.0f, acid.gateOpen);
    EXPECT_EQ (0, engine().keys.held);
}

TEST_F (AudioCallback, BassKeysLegatoKeepsTheGlide)
{
    setParam ("playTarget", 2.0f);
    setParam ("scaleLock", 0.0f);
    block();
    noteOn (1, 40, 127);
    block();
    auto& bass = engine().mix.bass;
    EXPECT_EQ (1, bass.gateOpen);
    // Placing the pitch by hand gives the glide a known start. One block later it must have risen
    // above 50 yet be more than a tenth short of its target, which a note starting afresh at its
    // own pitch would not be.
    bass.freq = 50.0f; // mid-glide
    noteOn (1, 43, 64);
    block();
    EXPECT_GT (bass.freq, 50.0f);
    EXPECT_LT (bass.freq, 0.9f * bass.targetFreq) << "legato over a held gate glides from where it was";
    noteOff (1, 40);
    noteOff (1, 43);
    block();
    EXPECT_EQ (0, bass.gateOpen);
}

TEST_F (AudioCallback, AllNotesOffReleasesEveryHeldLeadKey)
{
    // 123 is MIDI's All Notes Off and 120 its All Sound Off. Both are held to the same result: a
    // voice is either silent or in its release stage.
    for (int controllerNumber : { 123, 120 })
    {
        for (int n : { 60, 64, 67, 71 })
            noteOn (1, n, 100);
        block();
        EXPECT_EQ (4, engine().keys.held);
        controller (controllerNumber, 0);
        block();
        EXPECT_EQ (0, engine().keys.held) << controllerNumber;
        for (const auto& v : engine().mix.lead.voices)
            EXPECT_TRUE (! engine().mix.lead.sounding (v) || engine().mix.lead.stage (v) == LeadStage::Release) << controllerNumber;
    }
}

// The release has to go by what each key started when it was struck. Working it out again from the
// present target, scale lock or transpose mode would miss voices still held on the lead.
TEST_F (AudioCallback, AllNotesOffSilencesKeysOfEveryTargetWhateverChangedSince)
{
    struct Case
    {
        const char* what;
        void (*between) (AudioCallback&); // what changes while the keys are held
    };
    const Case cases[] = {
        { "Keys Play moved from LEAD to ACID", [] (AudioCallback& t) { t.setParam ("playTarget", 1.0f); } },
        { "Keys Play moved from LEAD to DRUMS", [] (AudioCallback& t) { t.setParam ("playTarget", 0.0f); } },
        { "scale lock switched off", [] (AudioCallback& t) { t.setParam ("scaleLock", 0.0f); } },
        { "KEYS TRANSPOSE switched on", [] (AudioCallback& t) { t.engine().settings.keysTranspose.store (true); } },
    };
    for (const auto& c : cases)
    {
        for (int controllerNumber : { 123, 120 })
        {
            // A fresh processor starts with no voices sounding, so the count of eight below comes
            // from this case's keys alone and no earlier setting carries over.
            processor = std::make_unique<KorvelleProcessor>();
            processor->prepareToPlay (kRate, kBlock);
            setParam ("playTarget", 3.0f);
            setParam ("scaleLock", 1.0f);
            // With the lock on, keys 60 to 67 snap to 60, 60, 62, 62, 64, 64, 67, 67. The eight
            // keys share four pitches but hold eight voices, and the controller must release every
            // one, not one for each pitch.
            for (int n = 60; n < 68; ++n)
                noteOn (1, n, 100);
            block();
            ASSERT_EQ (8, activeLeadVoices()) << c.what;
            c.between (*this);
            block();
            controller (controllerNumber, 0);
            block();
            for (const auto& v : engine().mix.lead.voices)
                EXPECT_TRUE (! engine().mix.lead.sounding (v) || engine().mix.lead.stage (v) == LeadStage::Release) << c.what << ", controller " << controllerNumber;
            EXPECT_EQ (0, engine().keys.held) << c.what;
        }
    }
}

TEST_F (AudioCallback, AKeyStruckTwiceLetsGoOfBothItsNotes)
{
    // Scale lock snaps key 61 to another note; struck again with the lock off
    // it plays 61 itself. Its one release must end both.
    setParam ("playTarget", 3.0f);
    setParam ("scaleLock", 1.0f);
    noteOn (1, 61, 100);
    block();
    const float snapped = lastLeadNote();
    ASSERT_NE (61.0f, snapped) << "the test needs a key the scale moves";
    setParam ("scaleLock", 0.0f);
    noteOn (1, 61, 100);
    block();
    // A key sends one release here though it was struck twice, so the voices on 60 and 61 both end
    // and the held count drops straight to 0.
    noteOff (1, 61);
    block();
    for (const auto& v : engine().mix.lead.voices)
        EXPECT_TRUE (! engine().mix.lead.sounding (v) || engine().mix.lead.stage (v) == LeadStage::Release) << "note " << v.note << " still held";
    EXPECT_EQ (0, engine().keys.held);
}

TEST_F (AudioCallback, AReleaseReachesTheVoiceItsKeyPlayed)
{
    setParam ("playTarget", 3.0f);
    noteOn (1, 64, 100);
    block();
    // Both the new target and the release are in place before the next block runs, so the engine
    // already has ACID as its target when it handles the release.
    setParam ("playTarget", 1.0f); // ACID now
    noteOff (1, 64);
    block();
    for (const auto& v : engine().mix.lead.voices)
        EXPECT_TRUE (! engine().mix.lead.sounding (v) || engine().mix.lead.stage (v) == LeadStage::Release);
}

TEST_F (AudioCallback, MidiIsConsumedButKeysPassOn)
{
    noteOn (1, 60, 100);
    noteOn (10, 36, 100); // a pad
    controller (1, 64);
    block();
    ASSERT_EQ (1, sent.getNumEvents());
    const auto passed = (*sent.begin()).getMessage();
    EXPECT_TRUE (passed.isNoteOn());
    EXPECT_EQ (60, passed.getNoteNumber());
    EXPECT_EQ (1, passed.getChannel());
}

TEST_F (AudioCallback, MonoOutputIsTheAverageOfBothSides)
{
    auto mono = std::make_unique<KorvelleProcessor>();
    auto layout = mono->getBusesLayout();
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
    ASSERT_TRUE (mono->setBusesLayout (layout));
    mono->prepareToPlay (kRate, kBlock);
    // Drums give a signal whose two sides differ (the echo's tapes cross).
    setParam ("playTarget", 0.0f);
    auto* target = mono->getParameterTree().getParameter ("playTarget");
    target->setValueNotifyingHost (target->convertTo0to1 (0.0f));

    juce::AudioBuffer<float> monoBuffer (1, kBlock);
    float loudest = 0.0f;
    for (int b = 0; b < 20; ++b)
    {
        // processBlock changes the MIDI buffer it is given, so each processor gets its own copy of
        // the same events.
        juce::MidiBuffer m1, m2;
        if (b == 0)
        {
            processor->getEngine().postCommand (CommandKind::PlayStop);
            mono->getEngine().postCommand (CommandKind::PlayStop);
            for (int n : { 36, 40, 45 })
            {
                m1.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 120), 0);
                m2.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 120), 0);
            }
        }
        processor->processBlock (buffer, m1);
        mono->processBlock (monoBuffer, m2);
        for (int i = 0; i < kBlock; ++i)
        {
            const float expected = (buffer.getSample (0, i) + buffer.getSample (1, i)) * 0.5f;
            ASSERT_FLOAT_EQ (expected, monoBuffer.getSample (0, i)) << b << ":" << i;
            loudest = std::max (loudest, std::abs (expected));
        }
    }
    EXPECT_GT (loudest, 0.01f) << "the comparison ran on a real signal";
}

TEST_F (AudioCallback, HostWithoutTempoLeavesHostTempoAlone)
{
    block();
    // 0 means that no host tempo is known, and the transport then runs at the pattern's tempo.
    EXPECT_EQ (0.0, processor->getHostTempo());
    EXPECT_EQ (engine().pattern.tempo, engine().transport.tempo) << "no play head: the pattern's own tempo";
}
