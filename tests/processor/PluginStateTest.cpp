/*
 * Saves a processor's state, edits or damages the block, loads it back and checks what the engine
 * and parameters then hold. A good block passes through save, an optional edit of its XML and
 * load; hand-built byte blocks cover input that never becomes XML. Tests that expect a load to be
 * ignored copy the pattern first and compare it byte for byte afterwards. Most checks read the
 * engine directly after the load, without running an audio block in between, so they depend on the
 * load acting at once.
 */
#include "processor/ProcessorFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

using namespace korvelle;
using korvelle::testing::ProcessorFixture;

namespace
{
    // Deriving from the fixture as well gives each test its own newly prepared processor, and lets
    // the test bodies call engine(), setParam() and block() directly.
    struct PluginState : ::testing::Test, ProcessorFixture
    {
        // Gives the value in the parameter's own units, such as -7 for drumPitch, not the 0 to 1
        // value a host sees. The id must exist, as the pointer is not checked.
        float param (const char* id) { return processor->getParameterTree().getRawParameterValue (id)->load(); }

        juce::MemoryBlock save()
        {
            juce::MemoryBlock block;
            processor->getStateInformation (block);
            return block;
        }

        void load (const juce::MemoryBlock& block) { processor->setStateInformation (block.getData(), (int) block.getSize()); }

        // Reverses the wrapping that copyXmlToBinary puts around the XML text. The pointer is null
        // if the block cannot be read as XML.
        std::unique_ptr<juce::XmlElement> savedXml()
        {
            const auto block = save();
            return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        }

        // A state block built from the saved one with its root element edited.
        template <typename Edit>
        juce::MemoryBlock edited (Edit edit)
        {
            // The edit works on the processor's present state, so whatever a test sets in the
            // engine before calling this ends up in the block too. Whatever the edit leaves alone
            // stays valid.
            auto xml = savedXml();
            edit (*xml);
            juce::MemoryBlock block;
            juce::AudioProcessor::copyXmlToBinary (*xml, block);
            return block;
        }

        // Distinct content everywhere the state holds the engine.
        void scribble()
        {
            auto& e = engine();
            // Each scene gets its own mark in its own place: scene 5, for example, gets velocity
            // 15 on step 5 of track 1. Scenes swapped or shifted by a load would therefore show.
            for (int s = 0; s < kNumScenes; ++s)
                e.scenes.patterns[s].tracks[s % 4].steps[s].velocity = (uint8_t) (10 + s);
            // BlockLayout expects just these two flags, as the text 01000010, so changing them
            // here means changing that test.
            e.scenes.used[1] = e.scenes.used[6] = true;
            e.pattern.tracks[LeadTrack].steps[3].notes[2] = 77;
            e.pattern.moodSlot = 1234; // never read, but saved
        }

        void expectFiniteAudio()
        {
            engine().postCommand (CommandKind::PlayStop);
            for (int b = 0; b < 200; ++b)
            {
                block();
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < kBlock; ++i)
                        ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));
            }
        }
    };

    // Compares whole objects as bytes, so a field later added to Pattern is covered without any
    // change here.
    bool same (const void* a, const void* b, size_t n) { return std::memcmp (a, b, n) == 0; }

    // Appends the byte at each int's lowest address, which holds the value's low eight bits on a
    // little-endian machine. Each listed number thus becomes one byte.
    juce::MemoryBlock raw (std::initializer_list<int> bytes)
    {
        juce::MemoryBlock b;
        for (int x : bytes)
            b.append (&x, 1);
        return b;
    }
}

TEST_F (PluginState, RoundTripRestoresEverything)
{
    setParam ("drumPitch", -7.0f);
    setParam ("kit", 3.0f);
    setParam ("scaleLock", 0.0f);
    setParam ("echoTime", 0.75f);
    processor->setCurrentProgram (17);
    block();
    // The marks are written after the block has run, so nothing the callback does to the pattern
    // can overwrite them before the save.
    scribble();
    const auto state = save();

    KorvelleProcessor other;
    other.setStateInformation (state.getData(), (int) state.getSize());
    // Compared without tolerance, so the saved text must carry each float exactly.
    for (const auto& def : kParamDefs)
        EXPECT_EQ (param (def.id), other.getParameterTree().getRawParameterValue (def.id)->load()) << def.id;
    auto& a = engine();
    auto& b = other.getEngine();
    EXPECT_TRUE (same (&a.pattern, &b.pattern, sizeof (Pattern)));
    EXPECT_TRUE (same (a.scenes.patterns, b.scenes.patterns, sizeof a.scenes.patterns));
    for (int s = 0; s < kNumScenes; ++s)
        EXPECT_EQ (a.scenes.used[s], b.scenes.used[s]) << s;
    EXPECT_EQ (17, other.getCurrentProgram());
    EXPECT_TRUE (other.hasAppliedPreset());
    EXPECT_TRUE (b.generated) << "the loaded pattern counts as the first one";

    // A second save catches differences in anything the block holds that the checks above do not
    // look at.
    juce::MemoryBlock again;
    other.getStateInformation (again);
    EXPECT_EQ (state, again) << "saving the restored instance gives the same block";
}

// Fixes the bytes a host keeps in its projects: four of magic, four of length, the XML text and a
// closing zero. A change that fails here also changes what is written for blocks saved from now
// on.
TEST_F (PluginState, BlockLayout)
{
    scribble();
    const auto block = save();
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    // Guards the fixed indexes below, which read the eight header bytes and the last byte.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (0x56, bytes[0]); // "VC2!" little-endian magic 0x21324356
    EXPECT_EQ (0x43, bytes[1]);
    EXPECT_EQ (0x32, bytes[2]);
    EXPECT_EQ (0x21, bytes[3]);
    // The length is stored lowest byte first: bytes 2C 01 00 00 give 0x2C + 0x100 = 300. It counts
    // the text alone, so such a block would be 300 + 9 = 309 bytes long.
    const uint32_t length = (uint32_t) bytes[4] | ((uint32_t) bytes[5] << 8) | ((uint32_t) bytes[6] << 16) | ((uint32_t) bytes[7] << 24);
    EXPECT_EQ (block.getSize() - 9, length);
    EXPECT_EQ (0, bytes[block.getSize() - 1]);

    const juce::String text (juce::CharPointer_UTF8 ((const char*) bytes + 8), (size_t) length);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <KORVELLE"));
    EXPECT_FALSE (text.containsChar ('\n'));

    auto xml = savedXml();
    ASSERT_NE (nullptr, xml);
    EXPECT_EQ (kNumParams, xml->getNumChildElements());
    EXPECT_EQ (juce::String ("drumPitch"), xml->getChildElement (paramIndex ("drumPitch"))->getStringAttribute ("id"));
    // The order is checked from the end, so other attributes may stand ahead of these six, but
    // none may follow them.
    const int n = xml->getNumAttributes();
    ASSERT_GE (n, 6);
    const char* order[6] = { "pattern", "scenes", "scenesUsed", "preset", "version", "presetApplied" };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (juce::String (order[i]), xml->getAttributeName (n - 6 + i));
    EXPECT_EQ (juce::String ("00000000").length(), xml->getStringAttribute ("scenesUsed").length());
    EXPECT_EQ (juce::String ("01000010"), xml->getStringAttribute ("scenesUsed"));
    EXPECT_EQ (juce::String ("2"), xml->getStringAttribute ("version"));
    EXPECT_EQ (juce::String ("0"), xml->getStringAttribute ("presetApplied")) << "no preset was applied here";
    // JUCE's Base64 text opens with the byte count and a dot. A pattern is 4128 bytes, and the
    // eight scenes make 8 * 4128 = 33024.
    EXPECT_TRUE (xml->getStringAttribute ("pattern").startsWith ("4128."));
    EXPECT_TRUE (xml->getStringAttribute ("scenes").startsWith ("33024."));
}

TEST_F (PluginState, ScenesUsedFlagsLoadAsFarAsTheTextGoes)
{
    // Scenes 0 to 2 start unused and 3 to 7 used. The three letters of 101 set the first three
    // flags to true, false, true, and the other five must keep their old value instead of being
    // cleared.
    for (int s = 0; s < kNumScenes; ++s)
        engine().scenes.used[s] = s >= 3;
    load (edited ([] (juce::XmlElement& x) { x.setAttribute ("scenesUsed", "101"); }));
    const bool expected[8] = { true, false, true, true, true, true, true, true };
    for (int s = 0; s < kNumScenes; ++s)
        EXPECT_EQ (expected[s], engine().scenes.used[s]) << s;
}

TEST_F (PluginState, WrongSizedPatternIsIgnored)
{
    const auto state = edited ([] (juce::XmlElement& x) {
        // One byte short of the 4128 a pattern needs, so a near miss is refused as well. The
        // scenes in the same block have the right size, which shows that the two attributes are
        // judged separately.
        juce::MemoryBlock shortPattern (4127, true);
        x.setAttribute ("pattern", shortPattern.toBase64Encoding());
        juce::MemoryBlock scenes (sizeof (Pattern) * kNumScenes, true);
        static_cast<char*> (scenes.getData())[5] = 9;
        x.setAttribute ("scenes", scenes.toBase64Encoding());
    });
    // Changed after the state was built, so the engine differs from anything in the block and even
    // a partial load would show up in the comparison.
    engine().pattern.tracks[0].steps[0].velocity = 33;
    const Pattern before = engine().pattern;
    const uint32_t counter = engine().commandCounter;
    load (state);
    EXPECT_TRUE (same (&before, &engine().pattern, sizeof (Pattern)));
    EXPECT_EQ (counter, engine().commandCounter);
    EXPECT_EQ (9, engine().scenes.patterns[0].tracks[0].steps[0].notes[0]) << "the scenes still load";
}

TEST_F (PluginState, LoadedPatternAdvancesTheCommandCounterBySeven)
{
    const auto state = save();
    // Read just before the load, so the difference of seven comes from the load alone.
    const uint32_t counter = engine().commandCounter;
    load (state);
    EXPECT_EQ (counter + 7, engine().commandCounter);
}

TEST_F (PluginState, PresetNumberIsClamped)
{
    struct Case { const char* text; int expected; };
    for (const auto& c : { Case { "57", 42 }, Case { "-3", 0 }, Case { nullptr, 0 }, Case { "12", 12 }, Case { "7abc", 7 } })
    {
        // Starts from 5 each time, so an expected 0 must come from the load and not from a number
        // left over or never set. Numbers above the range stop at 42, negative ones at 0, and 7abc
        // counts as 7 by its leading digits.
        processor->setCurrentProgram (5);
        load (edited ([&] (juce::XmlElement& x) {
            if (c.text == nullptr)
                x.removeAttribute ("preset");
            else
                x.setAttribute ("preset", c.text);
        }));
        EXPECT_EQ (c.expected, processor->getCurrentProgram()) << (c.text ? c.text : "missing");
    }
}

TEST_F (PluginState, AnotherInstrumentsStateChangesNothing)
{
    processor->pushEngineRequests();
    setParam ("acidRes", 0.2f);
    const Pattern before = engine().pattern;
    // Only the root tag marks the block as foreign. All values are moved to 0.99 so that a load
    // that overlooked the tag would pull acidRes away from 0.2.
    auto foreign = edited ([] (juce::XmlElement& x) {
        x.setTagName ("OTHERSYNTH");
        for (auto* child : x.getChildIterator())
            child->setAttribute ("value", 0.99);
    });
    load (foreign);
    EXPECT_NEAR (0.2f, param ("acidRes"), 1e-6f);
    EXPECT_TRUE (same (&before, &engine().pattern, sizeof (Pattern)));
}

TEST_F (PluginState, MalformedBlocksLoadSafely)
{
    const auto good = save();
    // Rewrites only the four length bytes, lowest first, and leaves the text as it was: 40 becomes
    // 28 00 00 00. The header then disagrees with the real size of the block.
    auto withLength = [&] (uint32_t length) {
        juce::MemoryBlock b (good);
        auto* bytes = static_cast<uint8_t*> (b.getData());
        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = (uint8_t) (length >> (8 * i));
        return b;
    };
    // Builds a block whose size and encoding are right but whose contents are out of range, so it
    // passes the size check and the engine has to cope with the values. Lengths go to the tracks
    // in order; the note count, gate, ratchet and drum mask go to every step of every track.
    auto withPatternLengths = [&] (std::initializer_list<int> lengths, int noteCount) {
        return edited ([&] (juce::XmlElement& x) {
            Pattern p = engine().pattern;
            int t = 0;
            for (int length : lengths)
                p.tracks[t++ % kNumTracks].length = length;
            for (auto& track : p.tracks)
                for (auto& step : track.steps)
                {
                    step.noteCount = (uint8_t) noteCount;
                    step.gate = Note;
                    step.ratchet = 200;
                    step.drumMask = 0xffff;
                }
            juce::MemoryBlock block (&p, sizeof p);
            x.setAttribute ("pattern", block.toBase64Encoding());
        });
    };

    // changesPattern says whether the engine's pattern should differ after the load. The blocks
    // with odd lengths do load; they test playing such a pattern, not refusing it. Of those
    // lengths, -715827883 times three is -2147483649, one below the smallest 32-bit integer.
    struct Case { const char* what; juce::MemoryBlock block; bool changesPattern; };
    const Case cases[] = {
        { "empty", {}, false },
        { "eight bytes", raw ({ 0x56, 0x43, 0x32, 0x21, 1, 0, 0, 0 }), false },
        { "wrong magic", raw ({ 0x57, 0x43, 0x32, 0x21, 1, 0, 0, 0, '<', 0 }), false },
        { "length beyond the block", withLength (0x7fffffff), false },
        { "length cut short", withLength (40), false },
        { "not XML", raw ({ 0x56, 0x43, 0x32, 0x21, 5, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 0 }), false },
        { "junk attributes", edited ([] (juce::XmlElement& x) {
              // The declared size is the right one, so the text itself has to be checked too.
              x.setAttribute ("pattern", "4128.%%%%");
              x.setAttribute ("scenes", "-5.abc");
              x.setAttribute ("scenesUsed", "");
              x.setAttribute ("preset", "many");
          }), false },
        { "pattern text with letters outside the alphabet", edited ([&] (juce::XmlElement& x) {
              auto text = x.getStringAttribute ("pattern");
              // Position 10 lies past the five characters of the size prefix, so the bad letter
              // falls inside the encoded data and the declared size stays correct.
              x.setAttribute ("pattern", text.replaceSection (10, 1, "%"));
          }), false },
        { "pattern text one letter short", edited ([&] (juce::XmlElement& x) {
              x.setAttribute ("pattern", x.getStringAttribute ("pattern").dropLastCharacters (1));
          }), false },
        { "huge declared pattern size", edited ([] (juce::XmlElement& x) { x.setAttribute ("pattern", "999999999999.AAAA"); }), false },
        { "lengths 0, -5, 1000, note count 255", withPatternLengths ({ 0, -5, 1000, 64 }, 255), true },
        // Step indexes and products of the length once overflowed here.
        { "lead length INT32_MIN", withPatternLengths ({ 16, 32, 32, INT32_MIN }, 1), true },
        { "lead length -715827883", withPatternLengths ({ 16, 32, 32, -715827883 }, 1), true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new processor for each case, so one damaged block cannot influence the next.
        ProcessorFixture fresh;
        const Pattern before = fresh.engine().pattern;
        fresh.processor->setStateInformation (c.block.getData(), (int) c.block.getSize());
        // Checked before any command is posted, since the generating commands below may change the
        // pattern themselves.
        EXPECT_EQ (c.changesPattern, ! same (&before, &fresh.engine().pattern, sizeof (Pattern)));
        fresh.engine().postCommand (CommandKind::PlayStop);
        for (auto kind : { CommandKind::NextPhrases, CommandKind::DiceDrums, CommandKind::DiceAcid, CommandKind::KeepPhrase })
            fresh.engine().postCommand (kind);
        fresh.engine().postCommand (CommandKind::Pad, NextPhrasePad, 1); // NEXT PHRASE
        fresh.engine().postCommand (CommandKind::Pad, NextPhrasePad, 0);
        // 200 blocks of 256 samples at 48 kHz are about 1.07 seconds, during which the loaded
        // pattern and the posted commands are put through the real callback.
        for (int b = 0; b < 200; ++b)
        {
            fresh.block();
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < fresh.kBlock; ++i)
                    ASSERT_TRUE (std::isfinite (fresh.buffer.getSample (ch, i))) << b;
        }
    }
}

TEST_F (PluginState, StateRestoredBeforePrepareSurvivesIt)
{
    scribble();
    const auto state = save();
    const Pattern saved = engine().pattern;

    KorvelleProcessor restoredFirst;
    // The load comes before the first prepareToPlay, so a prepare that reset the pattern or made a
    // new one would fail the comparison.
    restoredFirst.setStateInformation (state.getData(), (int) state.getSize());
    restoredFirst.prepareToPlay (48000.0, 256);
    EXPECT_TRUE (same (&saved, &restoredFirst.getEngine().pattern, sizeof (Pattern)));
}

TEST_F (PluginState, ALoadedPatternShowsInTheEditorWithoutAudio)
{
    // A host that restores a project while it processes nothing yet.
    KorvelleProcessor other;
    // A second processor makes the pattern, because running a block on the fixture's own one would
    // defeat the test: that one must process nothing.
    other.prepareToPlay (kRate, kBlock);
    other.getEngine().postCommand (CommandKind::Summon, 4711);
    juce::AudioBuffer<float> b (2, kBlock);
    juce::MidiBuffer m;
    other.processBlock (b, m);
    juce::MemoryBlock state;
    other.getStateInformation (state);

    auto port = processor->makeEditorPort();
    EditorSnapshot before;
    // Takes up the state from before the load, so that the refresh after it has something to
    // differ from.
    port.refresh (before);
    processor->setStateInformation (state.getData(), (int) state.getSize());
    EditorSnapshot after;
    EXPECT_TRUE (port.refresh (after));
    EXPECT_EQ (0, std::memcmp (&other.getEngine().pattern, &after.pattern, sizeof (Pattern)));
}
